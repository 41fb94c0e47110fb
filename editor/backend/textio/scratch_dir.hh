// For the codec's tests: a fresh directory of real files, removed afterwards, and a way to run a
// piece of code as an unprivileged user, since the tests usually run as root and root ignores
// permission bits.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <string>
#include <string_view>
#include <vector>

#include "editor/backend/platform/fd_io.hh"
#include "editor/backend/platform/unique_fd.hh"

namespace uvak::textio {

inline constexpr uid_t nobody_uid = 65534;
inline constexpr gid_t nobody_gid = 65534;

class ScratchDir {
public:
    ScratchDir()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/uvak-textio-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root_ = pattern;
        ::chmod(root_.c_str(), 0755); // reachable by the unprivileged user of as_nobody
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& root() const { return root_; }
    std::string path(std::string_view name) const { return root_ + "/" + std::string(name); }

    std::string write(std::string_view name, std::string_view bytes) const
    {
        const std::string file = path(name);
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
        return file;
    }

    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        std::string bytes(in ? std::size_t(in.tellg()) : 0, '\0');
        in.seekg(0);
        in.read(bytes.data(), std::streamsize(bytes.size()));
        bytes.resize(std::size_t(in.gcount()));
        return bytes;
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
    std::string root_;
};

// Runs `body` in a child process as user and group "nobody" (when started as root) and returns the
// text it produced, or "child failed" when the child did not end normally.
inline std::string as_nobody(const std::function<std::string()>& body)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return "pipe failed";
    platform::UniqueFd from_child(pipe_fds[0]), to_parent(pipe_fds[1]);
    const pid_t child = ::fork();
    if (child == 0) {
        from_child.reset();
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody_gid) != 0 || ::setuid(nobody_uid) != 0))
            ::_exit(3);
        if (platform::write_all(to_parent.get(), body()) != 0)
            ::_exit(4);
        ::_exit(0);
    }
    to_parent.reset();
    std::string out = platform::read_all(from_child.get()).bytes;
    from_child.reset();
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return out;
}

} // namespace uvak::textio
