// Temporary folders of the tests and benchmarks: one under TMPDIR (or /tmp), named after its user.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace uvak::test_support {

// A new empty folder NAME-XXXXXX under TMPDIR, or /tmp when TMPDIR is unset or empty; left to the
// caller. Throws when it cannot be made.
inline std::filesystem::path make_temp_dir(std::string_view name)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + std::string(name) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder " + pattern);
    return pattern;
}

// Removes a folder and all it holds, read-only folders and files a test left behind included.
inline void remove_tree(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
}

// A new empty folder, removed with all it holds by the destructor.
class TempDir {
public:
    explicit TempDir(std::string_view name) : path_(make_temp_dir(name)) {}
    ~TempDir() { remove_tree(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace uvak::test_support
