// The desktop's colour scheme: the one reader, for the `system_theme` command and the window shell.
#pragma once

#include <optional>
#include <string>

namespace uvak::platform {

// GTK's appearance settings as a running toolkit holds them; they follow the desktop's live changes,
// which GTK's files on disk may not show.
struct ToolkitTheme {
    bool prefer_dark = false;
    std::string theme_name;
};

// "dark" or "light" when the desktop says so quickly; nothing when it cannot be told (always nothing on
// macOS, where the page asks the webview instead). In order: the desktop portal's colour scheme, the
// GTK_THEME variable, then GTK's settings: `toolkit` when given, else GTK 3's "settings.ini". May block
// briefly (a D-Bus call of at most 300 ms when a session bus is announced).
std::optional<std::string> system_theme(const std::optional<ToolkitTheme>& toolkit = std::nullopt);

} // namespace uvak::platform
