// Where the grammar checker keeps its settings file.
#pragma once

#include <filesystem>

namespace uvak::platform {

// macOS: HOME (else USERPROFILE, else nothing: relative) / "Library/Application Support/Evrane/uvakcorrect.json".
// Linux: XDG_CONFIG_HOME (else that home / ".config") / "Evrane/uvakcorrect.json" when it exists, else
// the first existing "Evrane/uvakcorrect.json" in the folders of XDG_CONFIG_DIRS (default /etc/xdg),
// else the user's path (which then reads as no file).
std::filesystem::path checker_settings_path();

} // namespace uvak::platform
