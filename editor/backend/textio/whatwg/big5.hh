// Big5 (§11).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "editor/backend/textio/whatwg/byte_sink.hh"

namespace uvak::whatwg {

// Decoding returns true once malformed bytes became U+FFFD; encoding returns the offset where it
// stopped.
bool decode_big5(std::string_view bytes, ByteSink& out);
std::optional<std::size_t> encode_big5(std::string_view text, ByteSink& out);

} // namespace uvak::whatwg
