/*
 * Asks the system for the running program's path: the dynamic loader on macOS, the /proc link
 * elsewhere.
 */
#include "editor/backend/platform/own_executable.hh"

#include <system_error>
#ifdef __APPLE__
#include <cstdint>
#include <mach-o/dyld.h>
#include <vector>
#endif

namespace uvak::platform {

std::optional<std::filesystem::path> own_executable()
{
#ifdef __APPLE__
    std::uint32_t size = 0;
    // With a size of 0 this call fails on purpose and stores the size needed.
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1);
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
        return std::nullopt;
    return std::filesystem::path(buffer.data());
#else
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return path;
#endif
}

} // namespace uvak::platform
