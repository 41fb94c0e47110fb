// Where per-user files live on this system.
#pragma once

#include <filesystem>

namespace uvak::platform {

// HOME; else USERPROFILE; else TMPDIR; else the system's temporary directory.
std::filesystem::path home_dir();

// The folder that holds applications' per-user settings: "Library/Application Support" in the home
// directory on macOS; XDG_CONFIG_HOME, else ".config" in the home directory, elsewhere.
std::filesystem::path settings_root();

} // namespace uvak::platform
