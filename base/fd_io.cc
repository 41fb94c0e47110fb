#include "base/fd_io.hh"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace uvak::base {

int write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return wrote_nothing;
        bytes.remove_prefix(std::size_t(n));
    }
    return 0;
}

ReadAll read_all(int fd, std::size_t expected, std::size_t limit)
{
    ReadAll content;
    std::string& buffer = content.bytes;
    // One byte more than expected, so that the end of the stream shows without growing the buffer.
    // Ordinary pages, not huge ones: a virtual machine that hands freed memory back to its host does so
    // in blocks of a huge page's size, so every huge page would be a fresh one from the host, and a
    // 50 MiB buffer took ten times longer to come than one of pages the system had just freed.
    buffer.resize(std::min(expected, limit) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == buffer.size()) {
            if (used > limit) {
                content.over_limit = true;
                break;
            }
            const std::size_t grown = std::min(std::max<std::size_t>(used * 2, 1 << 16), limit + 1);
            buffer.resize(grown);
        }
        const ssize_t n = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            content.error = errno;
            break;
        }
        used += std::size_t(n);
    }
    buffer.resize(used);
    return content;
}

} // namespace uvak::base
