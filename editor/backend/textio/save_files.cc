/*
 * Carries out the file steps of a save through system calls and hands failures back as values. A
 * path is split into directory and name, leftovers of dead processes are removed from that
 * directory, and a temporary file is created there under a name holding the process id and an
 * attempt number. Pieces are then written to a descriptor until their source ends or fails. The
 * cleanup recognises files by parsing that same name, so the code building it and the code reading
 * it must change together.
 */
#include "editor/backend/textio/save_files.hh"

#include "base/fd_io.hh"
#include "base/full_sync.hh"
#include "editor/backend/textio/whatwg/encoding.hh"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace uvak::textio {

namespace {

// The attempt numbers tried are 0 to 99; after that no temporary file is made.
constexpr int attempts = 100;

std::optional<SysError> write_all(int fd, std::string_view bytes)
{
    const int number = base::write_all(fd, bytes);
    // This value is not an errno, so it must be told apart before the number is turned into a
    // system error.
    if (number == base::wrote_nothing)
        return SysError::message("failed to write whole buffer");
    if (number != 0)
        return SysError::from_errno(number);
    return std::nullopt;
}

// The process id in "{pid}-{attempt}.tmp", when `rest` is exactly that.
std::optional<long> temporary_owner(std::string_view rest)
{
    long pid = 0;
    int attempt = 0;
    auto [after_pid, pid_error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    // Zero and negative ids are refused because `kill` takes them to mean process groups. The end
    // is tested before the dash is read, so "4242" alone does not read past the view. "4242-0.tmp"
    // gives 4242.
    if (pid_error != std::errc{} || pid <= 0 || after_pid == rest.data() + rest.size() || *after_pid != '-')
        return std::nullopt;
    const char* end = rest.data() + rest.size();
    auto [after_attempt, attempt_error] = std::from_chars(after_pid + 1, end, attempt);
    if (attempt_error != std::errc{} || attempt < 0 || std::string_view(after_attempt, end) != ".tmp")
        return std::nullopt;
    return pid;
}

} // namespace

// Always holds a value, so callers may dereference it directly. It must come straight after the
// failed call, before anything else can change errno.
std::optional<SysError> last_error()
{
    return SysError::from_errno(errno);
}

base::Result<std::uint64_t, SysError> drain(int fd, Pieces& bytes)
{
    std::uint64_t total = 0;
    while (const std::optional<std::string_view> piece = bytes.next()) {
        if (auto failed = write_all(fd, *piece))
            return *failed;
        total += piece->size();
    }
    // `next` returns none both at the end and on a failure, so only this question tells a complete
    // copy from a cut one. The pieces already written stay in the file.
    if (auto why = bytes.failure())
        return SysError::message(std::move(why).text());
    return total;
}

FileBytes::FileBytes(int fd) : fd_(fd), buffer_(piece_bytes, '\0') {}

// The view points into the one buffer and is overwritten by the next call. `pread` keeps its own
// offset, so the descriptor's position does not matter and is not moved. A short read is a smaller
// piece, not the end.
std::optional<std::string_view> FileBytes::next()
{
    for (;;) {
        const ssize_t got = ::pread(fd_, buffer_.data(), buffer_.size(), offset_);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failure_ = base::Failure(SysError::from_errno(errno).text());
        if (got <= 0)
            return std::nullopt;
        offset_ += got;
        return std::string_view(buffer_.data(), std::size_t(got));
    }
}

std::optional<SysError> sync(int fd)
{
    if (int number = base::full_sync(fd))
        return SysError::from_errno(number);
    return std::nullopt;
}

std::string resolve(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    // `realpath` fails for a file that does not exist yet, so a new file keeps the path as given.
    if (real == nullptr)
        return path;
    std::string out(real);
    std::free(real);
    return out;
}

Split split(const std::string& path)
{
    std::string_view rest = path;
    // Removing one ending can uncover another, hence the loop: "d/a/./" becomes "d/a/.", then
    // "d/a".
    for (;;) {
        while (rest.size() > 1 && rest.back() == '/')
            rest.remove_suffix(1);
        if (rest == ".")
            rest = {};
        else if (rest.ends_with("/."))
            rest.remove_suffix(2);
        else
            break;
    }
    const std::size_t slash = rest.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    // Without a name the directory is only a placeholder; callers must check `name` before they
    // use it.
    if (last.empty() || last == "..")
        return {".", std::nullopt};
    std::string_view parent = slash == std::string_view::npos ? std::string_view{} : rest.substr(0, slash);
    while (parent.size() > 1 && parent.back() == '/')
        parent.remove_suffix(1);
    // "/a" has its slash at 0 and belongs to "/", while "a" has no slash and belongs to ".".
    if (parent.empty())
        parent = slash == 0 ? "/" : ".";
    return {std::string(parent), std::string(last)};
}

std::string beside(const Split& parts, std::string_view name)
{
    return (parts.directory == "/" ? "/" : parts.directory + "/") + std::string(name);
}

std::optional<SysError> set_mode(int fd, std::optional<mode_t> mode)
{
    if (mode && ::fchmod(fd, *mode) != 0)
        return last_error();
    return std::nullopt;
}
base::Result<base::UniqueFd, SysError> open_regular_for_writing(const std::string& path)
{
    // Neither O_CREAT nor O_TRUNC: a missing file is an error, and the old contents remain after
    // the open.
    base::UniqueFd file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file)
        return *last_error();
    struct stat st;
    // The check is made on the descriptor, so it concerns the very file opened, whatever the path
    // names by now.
    if (::fstat(file.get(), &st) != 0)
        return *last_error();
    if (!S_ISREG(st.st_mode))
        return SysError::not_regular();
    return file;
}

std::string temporary_prefix(std::string_view name)
{
    std::string out = ".";
    whatwg::decode(whatwg::utf_8(), name, out);
    out += ".uvaktext-";
    return out;
}

// Needs a `name`. It is best effort: a directory that cannot be opened or a file that cannot be
// removed is passed over in silence.
void remove_stale_temporaries(const Split& parts)
{
    base::UniqueFd dir_fd(::open(parts.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir_fd)
        return;
    // `closedir` closes the descriptor it was given, so it gets a duplicate; the original is still
    // needed for the removals.
    DIR* dir = ::fdopendir(::dup(dir_fd.get()));
    if (dir == nullptr)
        return;
    const std::string prefix = temporary_prefix(*parts.name);
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view entry_name = entry->d_name;
        if (!entry_name.starts_with(prefix))
            continue;
        auto pid = temporary_owner(entry_name.substr(prefix.size()));
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone proves it
        // gone; EPERM means it runs under another user. This process's own files are kept, as
        // another save may be using them.
        if (!pid || *pid == long(::getpid()) || ::kill(pid_t(*pid), 0) == 0 || errno != ESRCH)
            continue;
        struct stat st;
        if (::fstatat(dir_fd.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            stale.emplace_back(entry_name);
    }
    ::closedir(dir);
    // Removal waits until the listing is over, so the directory does not change while it is read.
    for (const auto& name : stale)
        ::unlinkat(dir_fd.get(), name.c_str(), 0);
}

std::optional<Temporary> create_temporary(const Split& parts, std::optional<mode_t> mode)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string path = beside(parts, temporary_name(*parts.name, long(::getpid()), attempt));
        // Readable too: a save that cannot rename it copies its bytes into the file instead.
        base::UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode.value_or(0666)));
        if (file)
            return Temporary{std::move(path), std::move(file)};
        // Only a taken name is worth another number; a missing directory or a refused permission
        // would fail the same way each time.
        if (errno != EEXIST)
            break;
    }
    return std::nullopt;
}
std::string temporary_name(std::string_view name, long pid, int attempt)
{
    // For "a.txt", process 4242 and attempt 0 this gives ".a.txt.uvaktext-4242-0.tmp".
    return temporary_prefix(name) + std::to_string(pid) + "-" + std::to_string(attempt) + ".tmp";
}

} // namespace uvak::textio
