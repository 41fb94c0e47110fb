// JSON lines that carry a whole document: the document's string is written straight from its buffer
// and read back in place, never through a JSON tree, whose string handling is several times slower
// than reading the file and holds a second copy.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "editor/backend/router.hh"

namespace uvak {

// Receives the output a piece at a time.
using TextSink = std::function<void(std::string_view)>;

// `text` as a JSON string, quotes included, escaped as nlohmann's dump escapes (UTF-8 kept as it is).
void write_json_string(std::string_view text, const TextSink& write);

// `record`, an object, with its `text_key` member taken from `text` when given.
void write_record(const Json& record, const std::optional<std::string>& text, const TextSink& write);

// A request line split in two: the JSON without the text, and the text. `broken` when the text's string
// is not valid JSON (a bad escape, a lone surrogate, a raw control character, no end): the request is
// then refused, its JSON still naming its id.
struct SplitLine {
    std::string json;
    std::optional<std::string> text;
    bool broken = false;
};

// Takes the string member `text_key` out of the "args" object of the request `line` when the line is
// at least `min_size` bytes long; the member's value becomes null. The text is decoded straight into its
// own buffer, in one pass over the line.
SplitLine split_line(std::string_view line, std::size_t min_size = std::size_t(1) << 20);

} // namespace uvak
