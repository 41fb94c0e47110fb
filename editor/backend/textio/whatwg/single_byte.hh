// The single-byte encodings (§9) and x-user-defined (§14.5).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "editor/backend/textio/whatwg/byte_sink.hh"

namespace uvak::whatwg {

// `table` is a position in index::single_byte. These write straight into `out`, sized ahead.
bool decode_single_byte(std::size_t table, std::string_view bytes, std::string& out);
std::optional<std::size_t> encode_single_byte(std::size_t table, std::string_view text, std::string& out);

bool decode_x_user_defined(std::string_view bytes, ByteSink& out);
std::optional<std::size_t> encode_x_user_defined(std::string_view text, ByteSink& out);

} // namespace uvak::whatwg
