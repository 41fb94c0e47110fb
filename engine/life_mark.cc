#include "engine/life_mark.hh"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/unique_fd.hh"

namespace uvak::engine {

namespace {

std::string mark_path(const std::string& dir)
{
    return dir + (dir.empty() || dir.back() != '/' ? "/" : "") + ".uvak-engine-vivant";
}

} // namespace

bool hold(const std::string& dir)
{
    // Locked before it takes its name, so that no one finds the mark unheld while it is being made.
    std::string mark = mark_path(dir);
    std::string fresh = mark + "." + std::to_string(::getpid());
    // Never closed: closing would release the lock before the process ends.
    int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || (!left_by_dead_engine(dir) && ::access(mark.c_str(), F_OK) == 0) ||
        ::rename(fresh.c_str(), mark.c_str()) != 0) {
        ::unlink(fresh.c_str());
        ::close(fd);
        return false;
    }
    return true;
}

bool left_by_dead_engine(const std::string& dir)
{
    base::UniqueFd fd(::open(mark_path(dir).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd)
        return false;
    // Taken, then dropped with the descriptor: nobody holds the mark any more.
    return ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

} // namespace uvak::engine
