#include "editor/backend/textio/in_place.hh"

#include "base/fd_io.hh"
#include "base/full_sync.hh"
#include "base/unique_fd.hh"
#include "editor/backend/platform/reserve_space.hh"
#include "editor/backend/textio/path_text.hh"
#include "editor/backend/textio/save_files.hh"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace uvak::textio {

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

std::optional<SysError> write_in_place(const std::string& path, std::string_view bytes, std::optional<mode_t> mode)
{
    WholePiece whole(bytes);
    return write_in_place(path, whole, mode);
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
