/*
 * Lists the folders that hold bundles and starts a bundle through launch_detached, with the system
 * chosen at compile time. Off macOS the list is empty, so a loop over it finds nothing.
 */
#include "editor/backend/platform/app_bundles.hh"

#include <cstdlib>

#include "editor/backend/platform/child_process.hh"

namespace uvak::platform {

std::vector<std::filesystem::path> bundle_folders()
{
#ifdef __APPLE__
    std::vector<std::filesystem::path> folders;
    if (const char* home = std::getenv("HOME"))
        folders.push_back(std::filesystem::path(home) / "Applications");
    folders.emplace_back("/Applications");
    return folders;
#else
    return {};
#endif
}

int launch_bundle(const std::filesystem::path& bundle, const std::vector<std::string>& args)
{
#ifdef __APPLE__
    std::vector<std::string> argv{"open", "-a", bundle.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // The true lets "open" be found in PATH; the bundle itself is only an argument.
    return launch_detached(argv, true);
#else
    std::vector<std::string> argv{bundle.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return launch_detached(argv);
#endif
}

} // namespace uvak::platform
