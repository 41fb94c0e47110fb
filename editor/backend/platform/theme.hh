// The desktop's colour scheme, for the `system_theme` command.
#pragma once

#include <optional>
#include <string>

namespace uvak::platform {

// "dark" or "light" when the desktop says so quickly; nothing when it cannot be told (always nothing on
// macOS, where the page asks the webview instead). May block briefly: call it on a worker thread.
std::optional<std::string> system_theme();

} // namespace uvak::platform
