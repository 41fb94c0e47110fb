// Per-user storage: the per-user directory, its JSON files, recent files and preferences.
#pragma once

#include <filesystem>
#include <string_view>

namespace uvak::storage {

// The application identifier: names the per-user directory.
inline constexpr std::string_view identifier = "ca.evrane.uvaktext";

// The per-user directory; never fails and creates nothing.
std::filesystem::path user_dir(std::string_view id = identifier);

} // namespace uvak::storage
