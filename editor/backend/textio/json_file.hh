// A JSON document read whole from a file or a text, as the editor's own files and the grammar checker's
// settings are read.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string_view>

namespace uvak::textio {

inline constexpr int json_depth_limit = 512;

// The whole text as one JSON document; nothing when it is not valid JSON or nests arrays and objects
// deeper than json_depth_limit.
std::optional<nlohmann::ordered_json> parse_json(std::string_view text);

// The whole file as one JSON document (parse_json); nothing when it cannot be read or is not valid.
std::optional<nlohmann::ordered_json> read_json(const std::filesystem::path& path);

} // namespace uvak::textio
