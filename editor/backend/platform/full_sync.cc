/*
 * Flushes a descriptor, repeating the call only after EINTR; another error number goes back to the
 * caller at once.
 */
#include "editor/backend/platform/full_sync.hh"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace uvak::platform {

int full_sync(int fd)
{
    for (;;) {
#ifdef __APPLE__
        int rc = ::fcntl(fd, F_FULLFSYNC);
#else
        int rc = ::fsync(fd);
#endif
        if (rc == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

} // namespace uvak::platform
