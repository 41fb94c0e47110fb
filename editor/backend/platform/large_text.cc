#include "editor/backend/platform/large_text.hh"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace uvak::platform {

void reserve_large(std::string& text, std::size_t capacity)
{
    text.reserve(capacity);
#if defined(__linux__)
    if (text.capacity() < large_text_size)
        return;
    // Only whole huge pages inside the buffer can be backed by one; the advice is a hint, so a refusal
    // (a kernel without them) changes nothing.
    constexpr std::uintptr_t huge_page = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t first = (begin + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t last = (begin + text.capacity()) & ~(huge_page - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

} // namespace uvak::platform
