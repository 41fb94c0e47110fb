/*
 * Gives peak memory in bytes on both systems: 2048 on Linux becomes 2,097,152.
 */
#include "editor/backend/platform/peak_memory.hh"

namespace uvak::platform {

std::uint64_t peak_rss_bytes(const struct rusage& usage)
{
#ifdef __APPLE__
    return std::uint64_t(usage.ru_maxrss);
#else
    return std::uint64_t(usage.ru_maxrss) * 1024;
#endif
}

} // namespace uvak::platform
