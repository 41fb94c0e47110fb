// UTF-8 text to bytes with one codec, without replacement.
#pragma once

#include "editor/backend/textio/records.hh"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace uvak::textio {

// Appends the encoded `text` to `out`. Returns nothing on success, or the byte offset in `text`
// of the first character the codec cannot represent (`out` then holds what came before it).
std::optional<std::size_t> encode_with(const Codec& codec, std::string_view text, std::string& out);

} // namespace uvak::textio
