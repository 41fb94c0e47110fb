// For the backend's tests: a fresh folder of real files, removed afterwards, and a way to run a piece
// of code as an unprivileged user, since the tests usually run as root and root ignores permission
// bits.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fd_io.hh"
#include "base/unique_fd.hh"
#include "tests/support/temp_dir.hh"

namespace uvak::test_support {

inline constexpr uid_t nobody_uid = 65534;
inline constexpr gid_t nobody_gid = 65534;

class ScratchDir {
public:
    explicit ScratchDir(std::string_view name = "uvak-textio") : dir_(name), root_(dir_.path().string())
    {
        ::chmod(root_.c_str(), 0755); // reachable by the unprivileged user of as_nobody
    }

    const std::string& root() const { return root_; }
    std::string path(std::string_view name) const { return root_ + "/" + std::string(name); }

    std::string write(std::string_view name, std::string_view bytes) const
    {
        const std::string file = path(name);
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
        return file;
    }

    static std::string read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        std::string bytes(in ? std::size_t(in.tellg()) : 0, '\0');
        in.seekg(0);
        in.read(bytes.data(), std::streamsize(bytes.size()));
        bytes.resize(std::size_t(in.gcount()));
        return bytes;
    }

    // A named pipe that nobody writes to.
    std::string fifo(std::string_view name) const
    {
        const std::string file = path(name);
        if (::mkfifo(file.c_str(), 0644) != 0)
            std::abort();
        return file;
    }

    // The file a Unix socket is bound to; the socket is closed again, the file stays.
    std::string socket(std::string_view name) const
    {
        const std::string file = path(name);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (file.size() >= sizeof address.sun_path)
            std::abort();
        file.copy(address.sun_path, file.size());
        base::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
        if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            std::abort();
        return file;
    }

    // Names in the directory, sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(root_))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    TempDir dir_;
    std::string root_;
};

// Runs `body` in a child process once `enter` has prepared it (false: the child gives up), and returns
// the text it produced: "child failed" when the child did not end normally, none when it had not ended
// after `bound_ms` (the child is then killed; -1 waits for ever).
inline std::optional<std::string> in_child(
    const std::function<std::string()>& body, const std::function<bool()>& enter, int bound_ms)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return "pipe failed";
    base::UniqueFd from_child(pipe_fds[0]), to_parent(pipe_fds[1]);
    const pid_t child = ::fork();
    if (child == 0) {
        from_child.reset();
        if (!enter())
            ::_exit(3);
        ::_exit(base::write_all(to_parent.get(), body()) == 0 ? 0 : 4);
    }
    to_parent.reset();
    pollfd ready{from_child.get(), POLLIN, 0};
    int polled;
    do
        polled = ::poll(&ready, 1, bound_ms);
    while (polled < 0 && errno == EINTR);
    if (polled == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return std::nullopt;
    }
    std::string out = base::read_all(from_child.get()).bytes;
    from_child.reset();
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return out;
}

// Runs `body` in a child process as user and group "nobody" (when started as root) and returns the
// text it produced, or "child failed" when the child did not end normally.
inline std::string as_nobody(const std::function<std::string()>& body)
{
    const auto become_nobody = [] {
        return ::geteuid() != 0 ||
            (::setgroups(0, nullptr) == 0 && ::setgid(nobody_gid) == 0 && ::setuid(nobody_uid) == 0);
    };
    return in_child(body, become_nobody, -1).value_or("child failed");
}

// Runs `body` in a child process and returns the text it produced; none when it had not ended after a
// bound far above any normal run (the child is then killed), so that a call that blocks fails the test
// instead of hanging it.
inline std::optional<std::string> within_bound(const std::function<std::string()>& body)
{
    return in_child(
        body, [] { return true; }, 60000);
}

} // namespace uvak::test_support
