#include "editor/backend/platform/checker_settings.hh"

#include <cstdlib>
#include <string_view>

namespace uvak::platform {

namespace {

std::filesystem::path checker_home()
{
    for (const char* name : {"HOME", "USERPROFILE"})
        if (const char* value = std::getenv(name))
            return value;
    return {};
}

#ifndef __APPLE__
const std::filesystem::path relative_path = std::filesystem::path("Evrane") / "uvakcorrect.json";

// Any file there counts, even an unreadable or invalid one: the user's file hides the system's, as
// the XDG directories have it, rather than being skipped for a mistake in it.
bool present(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::filesystem::path system_settings()
{
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string_view list = dirs && dirs[0] ? dirs : "/etc/xdg";
    while (!list.empty()) {
        auto colon = list.find(':');
        std::string_view dir = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
        // Relative entries are ignored, as the XDG base directories say.
        if (dir.empty() || dir.front() != '/')
            continue;
        auto candidate = std::filesystem::path(dir) / relative_path;
        if (present(candidate))
            return candidate;
    }
    return {};
}
#endif

} // namespace

std::filesystem::path checker_settings_path()
{
#ifdef __APPLE__
    return checker_home() / "Library/Application Support" / "Evrane" / "uvakcorrect.json";
#else
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path root = xdg && xdg[0] == '/' ? std::filesystem::path(xdg) : checker_home() / ".config";
    auto user = root / relative_path;
    if (present(user))
        return user;
    auto system = system_settings();
    return system.empty() ? user : system;
#endif
}

} // namespace uvak::platform
