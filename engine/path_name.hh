// The last component of a path and its extension, read the way file names are read everywhere in
// the engine: trailing separators and "." components do not count, and ".." or "/" name nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace uvak::engine {

std::optional<std::string> file_name(std::string_view path);

// The directory part before the file name ("" for a bare name, "/" for a name under the root).
std::string parent_dir(std::string_view path);

// The text after the last dot of the file name; none when there is no dot or the only dot is the
// name's first character.
std::optional<std::string> extension(std::string_view path);

} // namespace uvak::engine
