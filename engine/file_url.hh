// "file" URLs for absolute paths, percent-encoded so that any byte of a file name survives the trip
// through LibreOffice.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace uvak::engine {

// The URL of an absolute path; none for a relative or empty path.
std::optional<std::string> file_url(std::string_view absolute_path);

// The same with a trailing slash, for a directory.
std::optional<std::string> directory_file_url(std::string_view absolute_path);

// The path a local "file" URL names, percent-decoded; none for another scheme or host, or a URL
// that names no absolute path.
std::optional<std::string> file_url_path(std::string_view url);

// The directory's URL after resolving links and dots when the directory exists; the empty string
// when no URL can be formed.
std::string canonical_directory_url(const std::string& path);

} // namespace uvak::engine
