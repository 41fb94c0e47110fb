// Allocation of the engine's byte buffers. Tiles and frames reach 64 MiB and more, allocated afresh
// for each request; mapping them in huge pages where the system offers them turns some 16,000 page
// faults per tile into a few dozen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace uvak::engine {

// Buffers of at least this size get their own mapping.
inline constexpr std::size_t large_buffer_threshold = 1u << 20;

void* allocate_large(std::size_t bytes);
void deallocate_large(void* p, std::size_t bytes) noexcept;

template <class T> struct LargeBufferAllocator {
    using value_type = T;
    LargeBufferAllocator() = default;
    template <class U> LargeBufferAllocator(const LargeBufferAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        std::size_t bytes = n * sizeof(T);
        if (bytes < large_buffer_threshold)
            return static_cast<T*>(::operator new(bytes));
        return static_cast<T*>(allocate_large(bytes));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        std::size_t bytes = n * sizeof(T);
        if (bytes < large_buffer_threshold)
            ::operator delete(p);
        else
            deallocate_large(p, bytes);
    }
    template <class U> bool operator==(const LargeBufferAllocator<U>&) const noexcept { return true; }
};

} // namespace uvak::engine
