/*
 * Rounds a range inward to whole pages, so that pages shared with neighbouring data are left
 * alone, and tells the kernel it may reclaim them.
 */
#include "editor/backend/platform/unused_pages.hh"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace uvak::platform {

void give_back(const void* data, std::size_t size)
{
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // With 4096-byte pages, start 5000 and size 10000 give first 8192 and last 12288: one page.
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t last = (start + size) / page * page;
    if (last <= first)
        return;
#ifdef __APPLE__
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_FREE);
#else
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#endif
}

} // namespace uvak::platform
