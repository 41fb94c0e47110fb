#include "editor/backend/textio/atomic_write.hh"

#include "base/full_sync.hh"
#include "base/unique_fd.hh"
#include "editor/backend/platform/page_cache.hh"
#include "editor/backend/textio/in_place.hh"
#include "editor/backend/textio/save_files.hh"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace uvak::textio {

namespace {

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

struct Target {
    std::string path;
    bool exists = false;
    struct stat st {};
};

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

std::optional<SysError> write_atomic(const std::string& path, std::string_view bytes, std::optional<mode_t> mode)
{
    WholePiece whole(bytes);
    return write_atomic(path, whole, mode);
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

} // namespace uvak::textio
