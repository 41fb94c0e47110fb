/*
 * Flushes a descriptor until the call succeeds or fails with something other than EINTR, and uses
 * that flush on both sides of a rename.
 */
#include "base/full_sync.hh"

#include "base/unique_fd.hh"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace uvak::base {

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

int rename_durably(int fd, const std::string& from, const std::string& to, const std::string& directory)
{
    // Flushed before the rename, or a crash could leave `to` naming a file whose bytes never
    // reached the disk.
    if (int number = full_sync(fd))
        return number;
    if (::rename(from.c_str(), to.c_str()) != 0)
        return errno;
    // An empty `directory` stands for the current one.
    UniqueFd dir(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir)
        full_sync(dir.get());
    return 0;
}

} // namespace uvak::base
