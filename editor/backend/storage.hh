// Per-user storage: the per-user directory, its JSON files, recent files and preferences.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/failure.hh"
#include "editor/backend/textio/json_file.hh"

namespace uvak::storage {

using Json = nlohmann::ordered_json;

// The application identifier: names the per-user directory.
inline constexpr std::string_view identifier = "ca.evrane.uvaktext";

// The per-user directory; never fails and creates nothing.
std::filesystem::path user_dir(std::string_view id = identifier);

// The stored files are read as one JSON document each (json_file.hh).
using textio::json_depth_limit;
using textio::parse_json;
using textio::read_json;

// The stored form: two-space indentation, keys in ascending byte order, "{}" and "[]" for empty
// containers, no final newline.
std::string file_text(const Json& value);

// Creates the missing folders and replaces the file atomically.
base::Failure write_json(const std::filesystem::path& path, const Json& value);

inline constexpr std::size_t recent_limit = 15;

// "preferences.json" of `dir`, or an empty object when nothing could be read.
Json prefs_load(const std::filesystem::path& dir);

// Stores the preferences as "preferences.json" of `dir`.
base::Failure prefs_save(const std::filesystem::path& dir, const Json& prefs);

struct RecentChange {
    std::optional<std::string> add;
    std::optional<std::string> remove;
    bool clear = false;
};

struct RecentFiles {
    std::vector<std::string> list;
    bool changed = false;
};

// The recent list stored as `value`: the empty list unless it is an array of strings.
std::vector<std::string> stored_recent(const std::optional<Json>& value);

// The list after `change`: cleared, then `remove` taken out, then `add` moved to the front, then cut
// to recent_limit.
std::vector<std::string> changed_recent(std::vector<std::string> list, const RecentChange& change);

// Applies the change to "recent.json" of `dir` and answers the list after it. When the list changed,
// stores it (a failure is ignored).
RecentFiles recent_files(const std::filesystem::path& dir, const RecentChange& change);

} // namespace uvak::storage
