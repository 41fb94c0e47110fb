#include "editor/backend/textio/atomic_write.hh"

#include "base/fd_io.hh"
#include "base/full_sync.hh"
#include "base/result.hh"
#include "base/unique_fd.hh"
#include "editor/backend/platform/page_cache.hh"
#include "editor/backend/platform/reserve_space.hh"
#include "editor/backend/textio/path_text.hh"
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

constexpr int attempts = 100;

std::optional<SysError> last_error()
{
    return SysError::from_errno(errno);
}

std::optional<SysError> write_all(int fd, std::string_view bytes)
{
    const int number = base::write_all(fd, bytes);
    if (number == base::wrote_nothing)
        return SysError::message("failed to write whole buffer");
    if (number != 0)
        return SysError::from_errno(number);
    return std::nullopt;
}

// Everything `bytes` gives, written to `fd`; how many bytes that was.
base::Result<std::uint64_t, SysError> drain(int fd, Pieces& bytes)
{
    std::uint64_t total = 0;
    while (const std::optional<std::string_view> piece = bytes.next()) {
        if (auto failed = write_all(fd, *piece))
            return *failed;
        total += piece->size();
    }
    if (auto why = bytes.failure())
        return SysError::message(std::move(why).text());
    return total;
}

// The bytes of the file open as `fd`, from its start: what a save wrote once and writes again elsewhere.
class FileBytes final : public Pieces {
public:
    explicit FileBytes(int fd) : fd_(fd), buffer_(piece_bytes, '\0') {}

    std::optional<std::string_view> next() override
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
    base::Failure failure() const override { return failure_; }

private:
    static constexpr std::size_t piece_bytes = std::size_t(4) << 20;
    int fd_;
    std::string buffer_;
    off_t offset_ = 0;
    base::Failure failure_;
};

std::optional<SysError> sync(int fd)
{
    if (int number = base::full_sync(fd))
        return SysError::from_errno(number);
    return std::nullopt;
}

// All symbolic links resolved, absolute; the path itself when that cannot be computed.
std::string resolve(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string out(real);
    std::free(real);
    return out;
}

// The directory and the final component of a path, as path components see them: "." components
// are ignored, a final ".." or a root has no name.
struct Split {
    std::string directory;
    std::optional<std::string> name;
};

Split split(const std::string& path)
{
    std::string_view rest = path;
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
    if (last.empty() || last == "..")
        return {".", std::nullopt};
    std::string_view parent = slash == std::string_view::npos ? std::string_view{} : rest.substr(0, slash);
    while (parent.size() > 1 && parent.back() == '/')
        parent.remove_suffix(1);
    if (parent.empty())
        parent = slash == 0 ? "/" : ".";
    return {std::string(parent), std::string(last)};
}

// `name` in the directory of `parts`.
std::string beside(const Split& parts, std::string_view name)
{
    return (parts.directory == "/" ? "/" : parts.directory + "/") + std::string(name);
}

// The creation mask may have narrowed `mode`: the bits are set exactly.
std::optional<SysError> set_mode(int fd, std::optional<mode_t> mode)
{
    if (mode && ::fchmod(fd, *mode) != 0)
        return last_error();
    return std::nullopt;
}

// A file that did not exist: one whose bytes could not all be made is removed again.
std::optional<SysError> create_and_write(const std::string& path, Pieces& bytes, std::optional<mode_t> mode)
{
    base::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode.value_or(0666)));
    if (!file)
        return last_error();
    if (auto failed = set_mode(file.get(), mode))
        return failed;
    auto written = drain(file.get(), bytes);
    if (written)
        return std::nullopt;
    file.reset();
    ::unlink(path.c_str());
    return std::move(written).error();
}

// The file opened for writing, only when it is a regular file: a pipe or device swapped in after the
// metadata was read fails the open (a pipe without a reader) or is refused, instead of blocking.
base::Result<base::UniqueFd, SysError> open_regular_for_writing(const std::string& path)
{
    base::UniqueFd file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file)
        return *last_error();
    struct stat st;
    if (::fstat(file.get(), &st) != 0)
        return *last_error();
    if (!S_ISREG(st.st_mode))
        return SysError::not_regular();
    return file;
}

struct Target {
    std::string path;
    bool exists = false;
    struct stat st {};
};

struct Temporary {
    std::string path;
    base::UniqueFd file;
};

// ".{name}.uvaktext-": what every temporary file of `name` begins with.
std::string temporary_prefix(std::string_view name)
{
    std::string out = ".";
    whatwg::decode(whatwg::utf_8(), name, out);
    out += ".uvaktext-";
    return out;
}

// The process id in "{pid}-{attempt}.tmp", when `rest` is exactly that.
std::optional<long> temporary_owner(std::string_view rest)
{
    long pid = 0;
    int attempt = 0;
    auto [after_pid, pid_error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (pid_error != std::errc{} || pid <= 0 || after_pid == rest.data() + rest.size() || *after_pid != '-')
        return std::nullopt;
    const char* end = rest.data() + rest.size();
    auto [after_attempt, attempt_error] = std::from_chars(after_pid + 1, end, attempt);
    if (attempt_error != std::errc{} || attempt < 0 || std::string_view(after_attempt, end) != ".tmp")
        return std::nullopt;
    return pid;
}

// A save killed between making its temporary file and renaming it leaves that file behind; the next
// save of the same file removes those whose process no longer runs. A process id in use again by
// another process keeps its file: nothing is removed that may still be written.
void remove_stale_temporaries(const Split& parts)
{
    base::UniqueFd dir_fd(::open(parts.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir_fd)
        return;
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
        if (!pid || *pid == long(::getpid()) || ::kill(pid_t(*pid), 0) == 0 || errno != ESRCH)
            continue;
        struct stat st;
        if (::fstatat(dir_fd.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            stale.emplace_back(entry_name);
    }
    ::closedir(dir);
    for (const auto& name : stale)
        ::unlinkat(dir_fd.get(), name.c_str(), 0);
}

// Exclusive creation, moving on to the next attempt number while the name is taken.
std::optional<Temporary> create_temporary(const Split& parts, std::optional<mode_t> mode)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string path = beside(parts, temporary_name(*parts.name, long(::getpid()), attempt));
        // Readable too: a save that cannot rename it copies its bytes into the file instead.
        base::UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode.value_or(0666)));
        if (file)
            return Temporary{std::move(path), std::move(file)};
        if (errno != EEXIST)
            break;
    }
    return std::nullopt;
}

// Fills and synchronises the temporary file, gives it the target's owner and group and the
// permission bits asked for (else the target's), and renames it over the target. The temporary file never outlives a
// failure.
std::optional<SysError> replace_through(
    const Target& target, const std::string& directory, Temporary temporary, Pieces& bytes, std::optional<mode_t> mode)
{
    const auto discard = [&] {
        temporary.file.reset();
        ::unlink(temporary.path.c_str());
    };
    const auto fail = [&](std::optional<SysError> why) {
        discard();
        return why;
    };
    const int fd = temporary.file.get();
    if (auto written = drain(fd, bytes); !written)
        return fail(std::move(written).error());

    if (target.exists) {
        struct stat own;
        if (::fstat(fd, &own) != 0)
            return fail(last_error());
        // A file owned by another user keeps its owner: only an in-place write can do that.
        if (own.st_uid != target.st.st_uid ||
            (own.st_gid != target.st.st_gid && ::fchown(fd, uid_t(-1), target.st.st_gid) != 0)) {
            FileBytes written(fd);
            auto failed = write_in_place(target.path, written, mode);
            discard();
            return failed;
        }
    }
    // After the change of group, which clears the set-user-ID and set-group-ID bits.
    if (target.exists && !mode)
        mode = target.st.st_mode & 07777;
    if (auto failed = set_mode(fd, mode))
        return fail(failed);
    if (int number = base::rename_durably(fd, temporary.path, target.path, directory))
        return fail(SysError::from_errno(number));
    temporary.file.reset();
    return std::nullopt;
}

} // namespace

std::string temporary_name(std::string_view name, long pid, int attempt)
{
    return temporary_prefix(name) + std::to_string(pid) + "-" + std::to_string(attempt) + ".tmp";
}

std::optional<SysError> write_atomic(const std::string& path, std::string_view bytes, std::optional<mode_t> mode)
{
    WholePiece whole(bytes);
    return write_atomic(path, whole, mode);
}

std::optional<SysError> write_in_place(const std::string& path, std::string_view bytes, std::optional<mode_t> mode)
{
    WholePiece whole(bytes);
    return write_in_place(path, whole, mode);
}

std::optional<SysError> write_atomic(const std::string& path, Pieces& bytes, std::optional<mode_t> mode)
{
    Target target;
    target.path = resolve(path);
    target.exists = ::stat(target.path.c_str(), &target.st) == 0;
    if (target.exists) {
        if (S_ISDIR(target.st.st_mode))
            return SysError::message("c'est un dossier");
        if (!S_ISREG(target.st.st_mode))
            return SysError::not_regular();
        // A file that cannot be opened for writing is not saved, even where a rename would work.
        base::Result<base::UniqueFd, SysError> old = open_regular_for_writing(target.path);
        if (!old)
            return std::move(old).error();
        // Its content is about to be replaced: the memory caching it goes to the new content.
        if (bytes.old_pages() == OldPages::forget)
            platform::forget_cached(old.value().get());
        if (target.st.st_nlink >= 2)
            return write_in_place(target.path, bytes, mode);
    }

    const Split parts = split(target.path);
    if (parts.name)
        remove_stale_temporaries(parts);
    if (parts.name)
        if (std::optional<Temporary> temporary = create_temporary(parts, mode))
            return replace_through(target, parts.directory, std::move(*temporary), bytes, mode);

    // No temporary file possible.
    if (target.exists)
        return write_in_place(target.path, bytes, mode);
    return create_and_write(target.path, bytes, mode);
}

void (*in_place_reached)(InPlaceStep) = [](InPlaceStep) {};

std::string leftover_name(std::string_view name)
{
    return temporary_prefix(name) + "recovery";
}

std::optional<std::string> leftover_path(const std::string& path)
{
    const Split parts = split(resolve(path));
    if (!parts.name)
        return std::nullopt;
    std::string leftover = beside(parts, leftover_name(*parts.name));
    struct stat st;
    if (::lstat(leftover.c_str(), &st) != 0)
        return std::nullopt;
    return leftover;
}

namespace {

// The whole regular file, not following a final symbolic link; none when it cannot be read.
std::optional<std::string> whole_file(const std::string& path, std::uint64_t size)
{
    base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd)
        return std::nullopt;
    auto read = base::read_all(fd.get(), std::size_t(size), std::size_t(size));
    if (read.error != 0 || read.over_limit || read.bytes.size() != size)
        return std::nullopt;
    return std::move(read.bytes);
}

} // namespace

bool settle_leftover(const std::string& path)
{
    const auto copy = leftover_path(path);
    if (!copy)
        return false;
    struct stat of_copy, of_file;
    if (::lstat(copy->c_str(), &of_copy) != 0 || !S_ISREG(of_copy.st_mode) || ::stat(path.c_str(), &of_file) != 0 ||
        !S_ISREG(of_file.st_mode) || of_copy.st_size != of_file.st_size)
        return true;
    const auto size = std::uint64_t(of_copy.st_size);
    const auto a = whole_file(*copy, size);
    if (!a)
        return true;
    const auto b = whole_file(resolve(path), size);
    if (!b || *a != *b)
        return true;
    if (::unlink(copy->c_str()) != 0)
        return true;
    const Split parts = split(*copy);
    base::UniqueFd dir(::open(parts.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir)
        base::full_sync(dir.get());
    return false;
}

std::optional<SysError> remove_leftover(const std::string& path)
{
    const auto copy = leftover_path(path);
    if (!copy)
        return std::nullopt;
    if (::unlink(copy->c_str()) != 0)
        return SysError::from_errno(errno);
    return std::nullopt;
}

std::optional<SysError> write_in_place(const std::string& path, Pieces& bytes, std::optional<mode_t> mode)
{
    // The new bytes are first made durable beside the file: a kill or a full disk while the file is
    // truncated and rewritten then never leaves the only copy of the text cut short. The copy is made
    // under a temporary name and takes its own only once whole and synchronised, replacing at once any
    // copy a save cut short left: a copy under that name is always whole, so at every moment the file
    // or the copy holds a whole version. The file is then rewritten from the copy, so that bytes made
    // as they are written are made once.
    const Split parts = split(path);
    std::string leftover;
    bool had_copy = false;
    base::UniqueFd copy;
    std::string held;
    std::optional<FileBytes> from_copy;
    std::optional<WholePiece> from_held;
    std::uint64_t size = 0;
    if (parts.name) {
        leftover = beside(parts, leftover_name(*parts.name));
        struct stat st;
        had_copy = ::lstat(leftover.c_str(), &st) == 0;
        remove_stale_temporaries(parts);
        // Private: the file's own permission bits are not known to be narrower.
        if (std::optional<Temporary> temporary = create_temporary(parts, mode_t(0600))) {
            auto written = drain(temporary->file.get(), bytes);
            std::optional<SysError> failed = std::nullopt;
            if (!written) {
                failed = std::move(written).error();
            } else {
                in_place_reached(InPlaceStep::copy_written);
                const int fd = temporary->file.get();
                if (int number = base::rename_durably(fd, temporary->path, leftover, parts.directory))
                    failed = SysError::from_errno(number);
            }
            if (failed) {
                temporary->file.reset();
                ::unlink(temporary->path.c_str());
                return failed;
            }
            size = written.value();
            copy = std::move(temporary->file);
            from_copy.emplace(copy.get());
        } else {
            // A folder that takes no new file: the file is rewritten without a copy, as before, from
            // bytes all made before it is touched.
            leftover.clear();
        }
    }
    if (!from_copy) {
        while (const std::optional<std::string_view> piece = bytes.next())
            held.append(*piece);
        if (auto why = bytes.failure())
            return SysError::message(std::move(why).text());
        size = held.size();
        from_held.emplace(held);
    }
    Pieces& source = from_copy ? static_cast<Pieces&>(*from_copy) : *from_held;
    const auto kept = [&](SysError why) -> std::optional<SysError> {
        if (leftover.empty())
            return why;
        return SysError::message(why.text() + " ; le texte enregistré est dans " + path_text(leftover));
    };
    // The copy it replaced may have been the only whole version of a file torn before.
    const auto untouched = [&](SysError why) -> std::optional<SysError> {
        if (!leftover.empty() && !had_copy)
            ::unlink(leftover.c_str());
        return why;
    };
    if (!leftover.empty())
        in_place_reached(InPlaceStep::copy_named);
    base::Result<base::UniqueFd, SysError> opened = open_regular_for_writing(path);
    if (!opened)
        return untouched(std::move(opened).error());
    base::UniqueFd file = std::move(opened).value();
    if (auto failed = set_mode(file.get(), mode))
        return untouched(*failed);
    // The blocks the new bytes need are taken before the old bytes are touched, so that a disk too
    // full for them leaves the file as it was; the file is then overwritten and cut, not truncated
    // first, since a truncation would give those blocks back.
    if (int number = platform::reserve_space(file.get(), size))
        return untouched(SysError::from_errno(number));
    if (auto written = drain(file.get(), source); !written)
        return kept(std::move(written).error());
    if (::ftruncate(file.get(), off_t(size)) != 0)
        return kept(*last_error());
    if (auto failed = sync(file.get()))
        return kept(*failed);
    file.reset();
    if (!leftover.empty())
        ::unlink(leftover.c_str());
    return std::nullopt;
}

} // namespace uvak::textio
