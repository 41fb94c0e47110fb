/*
 * Holds a saved copy in a private directory for as long as its Staging object lives, and moves the
 * finished copy over its target. The move in replace_file goes through a temporary beside the
 * target: bytes first, then the mode, then base::rename_durably, and the first error stops the
 * later steps. has_room and is_full share one free-space query but read its failure in opposite
 * ways.
 */
#include "engine/staging.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/fd_io.hh"
#include "base/full_sync.hh"
#include "engine/path_name.hh"

namespace uvak::engine {

namespace fs = std::filesystem;

std::optional<Staging> Staging::create()
{
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    std::string dir = (base / "uvak-engine-XXXXXX").string();
    // mkdtemp writes the real name over the six X in place, so dir names the new directory
    // afterwards.
    if (::mkdtemp(dir.data()) == nullptr)
        return std::nullopt;
    return Staging(std::move(dir));
}

Staging::Staging(Staging&& other) noexcept : dir_(std::move(other.dir_))
{
    // A moved-from string need not be empty; a name left here would let the old object's
    // destructor delete the new owner's directory.
    other.dir_.clear();
}

Staging::~Staging()
{
    if (dir_.empty())
        return;
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

std::optional<std::uintmax_t> file_size(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // Holes left by failed writes take no blocks: the larger of the two is what a sound copy needs.
    auto on_disk = static_cast<std::uintmax_t>(st.st_blocks) * 512u;
    // With 10000 bytes in 24 blocks of 512 the answer is 12288; with 10000 bytes and no block it
    // is 10000.
    return std::max(on_disk, static_cast<std::uintmax_t>(st.st_size));
}

namespace {

std::optional<std::uintmax_t> free_bytes(const std::string& dir)
{
    struct statvfs st {};
    if (::statvfs(dir.empty() ? "." : dir.c_str(), &st) != 0)
        return std::nullopt;
    // Root may also use the blocks kept in reserve.
    auto blocks = ::geteuid() == 0 ? st.f_bfree : st.f_bavail;
    return static_cast<std::uintmax_t>(blocks) * st.f_frsize;
}

// The mode a new file gets from the process's umask, read without changing it.
mode_t new_file_mode()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // A mask of 0027 is read as octal and gives 0666 & ~0027 = 0640.
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 0644;
}

int copy_into(int from, int to)
{
    std::vector<char> buffer(1u << 20);
    for (;;) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        const int error = base::write_all(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        // This result is not an errno value, so callers get EIO instead.
        if (error == base::wrote_nothing)
            return EIO;
        if (error != 0)
            return error;
    }
}

} // namespace

bool has_room(const std::string& dir, std::uintmax_t bytes)
{
    auto available = free_bytes(dir);
    // An unknown amount of space counts as enough here, while is_full takes it as not full.
    return !available || *available >= bytes;
}

bool is_full(const std::string& dir)
{
    auto available = free_bytes(dir);
    return available && *available == 0;
}

int replace_file(const std::string& from, const std::string& to)
{
    auto name = file_name(to);
    if (!name)
        return EISDIR;
    std::string dir = parent_dir(to);
    // The temporary sits in the target's directory because a rename cannot cross file systems. For
    // "/x/a.odt" the pattern is "/x/.a.odt-XXXXXX".
    std::string temp = (dir.empty() ? std::string{} : dir + (dir.back() == '/' ? "" : "/")) + "." + *name + "-XXXXXX";
    int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return errno;
    int target = ::mkostemp(temp.data(), O_CLOEXEC);
    if (target < 0) {
        int error = errno;
        ::close(source);
        return error;
    }
    struct stat old {};
    // mkostemp creates the file as 0600, so the old target's mode is carried over explicitly.
    mode_t mode = ::stat(to.c_str(), &old) == 0 ? (old.st_mode & 07777) : new_file_mode();
    int error = copy_into(source, target);
    ::close(source);
    if (!error && ::fchmod(target, mode) != 0)
        error = errno;
    if (!error)
        error = base::rename_durably(target, temp, to, dir);
    // The bytes were synchronised before the rename: closing can report nothing they still need.
    ::close(target);
    if (error) {
        ::unlink(temp.c_str());
        return error;
    }
    return 0;
}

} // namespace uvak::engine
