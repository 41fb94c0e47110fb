#include "editor/backend/platform/page_cache.hh"

#include <fcntl.h>

namespace uvak::platform {

void forget_cached(int fd)
{
    forget_cached(fd, 0, 0);
}

void forget_cached(int fd, long long offset, long long length)
{
#ifdef __APPLE__
    // No call drops a file's cached pages; the system's cache manages alone.
    (void)fd;
    (void)offset;
    (void)length;
#else
    ::posix_fadvise(fd, off_t(offset), off_t(length), POSIX_FADV_DONTNEED);
#endif
}

} // namespace uvak::platform
