/*
 * Names the system, as chosen by __APPLE__ at compile time.
 */
#include "editor/backend/platform/platform.hh"

namespace uvak::platform {

std::string_view name()
{
#ifdef __APPLE__
    return "macos";
#else
    return "linux";
#endif
}

} // namespace uvak::platform
