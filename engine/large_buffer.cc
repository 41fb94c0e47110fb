#include "engine/large_buffer.hh"

#include <sys/mman.h>

namespace uvak::engine {

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

namespace {

constexpr std::size_t page = 4096;
constexpr std::size_t huge_page = 2u << 20;

std::size_t round_up(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

} // namespace

// A mapping aligned on a huge page, so that the kernel can back it with huge pages from the first
// touch; the unaligned head and tail of the over-sized mapping are given back at once.
void* allocate_large(std::size_t bytes)
{
    std::size_t length = round_up(bytes, page);
    std::size_t mapped = length + huge_page;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    auto base = reinterpret_cast<std::uintptr_t>(raw);
    auto aligned = round_up(base, huge_page);
    if (aligned > base)
        munmap(raw, aligned - base);
    std::size_t tail = base + mapped - (aligned + length);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void deallocate_large(void* p, std::size_t bytes) noexcept
{
    munmap(p, round_up(bytes, page));
}

#else

// Sanitizer builds keep the ordinary heap, where they watch every access.
void* allocate_large(std::size_t bytes)
{
    return ::operator new(bytes);
}
void deallocate_large(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

#endif

} // namespace uvak::engine
