/*
 * Finds per-user folders from environment variables, with fallbacks so that a path comes back even
 * when none is set; neither function creates the folder.
 */
#include "editor/backend/platform/user_dirs.hh"

#include <cstdlib>
#include <system_error>

namespace uvak::platform {

namespace {

const char* env(const char* name)
{
    // An empty variable counts as unset.
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

} // namespace

std::filesystem::path home_dir()
{
    for (const char* name : {"HOME", "USERPROFILE", "TMPDIR"})
        if (const char* value = env(name))
            return value;
    std::error_code error;
    auto temp = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : temp;
}

std::filesystem::path settings_root()
{
#ifdef __APPLE__
    return home_dir() / "Library" / "Application Support";
#else
    // A relative value is passed over, as its meaning would depend on the current directory.
    if (const char* xdg = env("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return xdg;
    return home_dir() / ".config";
#endif
}

} // namespace uvak::platform
