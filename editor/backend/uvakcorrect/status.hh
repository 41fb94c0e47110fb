// What the grammar checker's settings file says: installed, enabled for this editor, where its
// programs are.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace uvak::uvakcorrect {

struct Status {
    std::optional<std::string> version;
    std::optional<std::filesystem::path> cli; // an existing regular file
    std::optional<std::filesystem::path> app; // an existing file or folder
    bool installed = false;                   // the settings were read and parsed
    bool enabled = false;                     // switched on for this editor, and cli is present
    bool has_app = false;
    friend bool operator==(const Status&, const Status&) = default;
};

// The settings file the checker writes (its location depends on the platform).
std::filesystem::path settings_path();

// Never fails: an unreadable or invalid file gives the empty status.
Status read_status(const std::filesystem::path& path);

// {"installed", "enabled", "version", "hasApp"}, in this order.
nlohmann::ordered_json status_json(const Status& status);

} // namespace uvak::uvakcorrect
