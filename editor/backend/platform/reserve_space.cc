#include "editor/backend/platform/reserve_space.hh"

#include <cerrno>
#include <fcntl.h>
#include <sys/types.h>

namespace uvak::platform {

int reserve_space(int fd, std::uint64_t size)
{
#ifdef __APPLE__
    // F_PREALLOCATE counts from the physical end of the file, not from its start: no reservation.
    (void)fd;
    (void)size;
    return 0;
#else
    if (size == 0)
        return 0;
    for (;;) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0)
            return 0;
        if (errno == EOPNOTSUPP || errno == ENOSYS)
            return 0;
        if (errno != EINTR)
            return errno;
    }
#endif
}

} // namespace uvak::platform
