// Where a saved copy waits before it reaches its target. Some of LibreOffice's export filters
// (plain text, the old binary word-processor format) ignore write errors: on a full disk they leave
// a copy cut short (or full of holes) in place of the old file and report success. A copy written
// first into a private directory, then moved into place with every write checked, cannot do that.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace uvak::engine {

class Staging {
public:
    // A fresh private directory under the system's temporary directory; none if it cannot be made.
    static std::optional<Staging> create();
    Staging(Staging&& other) noexcept;
    Staging& operator=(Staging&&) = delete;
    Staging(const Staging&) = delete;
    ~Staging(); // removes the directory and what it holds

    // A path inside the directory with the given file name.
    std::string path_for(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

private:
    explicit Staging(std::string dir) : dir_(std::move(dir)) {}
    std::string dir_;
};

// The size a file takes on disk, or none when it cannot be read.
std::optional<std::uintmax_t> file_size(const std::string& path);

// Whether the file system holding `dir` has at least `bytes` free for this process.
bool has_room(const std::string& dir, std::uintmax_t bytes);

// Whether the file system holding `dir` has no block left: a write there may have been cut short.
bool is_full(const std::string& dir);

// Copies `from` over `to` through a temporary file beside `to`, fully synchronised and renamed, so
// that `to` holds either its old content or all of the new. On failure the temporary is removed and
// the system's error number is returned; 0 on success.
int replace_file(const std::string& from, const std::string& to);

} // namespace uvak::engine
