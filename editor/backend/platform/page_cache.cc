#include "editor/backend/platform/page_cache.hh"

#include <fcntl.h>

namespace uvak::platform {

void forget_cached(int fd)
{
#ifdef __APPLE__
    // No call drops a file's cached pages; the system's cache manages alone.
    (void)fd;
#else
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
#endif
}

} // namespace uvak::platform
