/*
 * Builds the settings path from environment variables alone, without looking at the disk, so the
 * file may not exist.
 */
#include "editor/backend/platform/checker_settings.hh"

#include <cstdlib>

namespace uvak::platform {

namespace {

std::filesystem::path checker_home()
{
    for (const char* name : {"HOME", "USERPROFILE"})
        if (const char* value = std::getenv(name))
            return value;
    return {};
}

} // namespace

std::filesystem::path checker_settings_path()
{
#ifdef __APPLE__
    return checker_home() / "Library/Application Support" / "Evrane" / "uvakcorrect.json";
#else
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute value counts: "conf" is passed over for ".config" under the home folder.
    std::filesystem::path root = xdg && xdg[0] == '/' ? std::filesystem::path(xdg) : checker_home() / ".config";
    return root / "Evrane" / "uvakcorrect.json";
#endif
}

} // namespace uvak::platform
