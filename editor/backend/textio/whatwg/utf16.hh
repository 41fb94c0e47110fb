// UTF-16LE and UTF-16BE.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "editor/backend/textio/whatwg/byte_sink.hh"

namespace uvak::whatwg {

enum class Utf16 { Le, Be };

// §14.2.1 shared UTF-16 decoder, without byte-order-mark handling. True on errors.
bool decode_utf16(Utf16 variant, std::string_view bytes, ByteSink& out);
// Code units in the variant's byte order (the standard keeps no UTF-16 encoder).
std::optional<std::size_t> encode_utf16(Utf16 variant, std::string_view text, ByteSink& out);

} // namespace uvak::whatwg
