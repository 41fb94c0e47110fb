// EUC-JP, ISO-2022-JP and Shift_JIS (§12).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "editor/backend/textio/whatwg/byte_sink.hh"

namespace uvak::whatwg {

enum class Japanese { EucJp, Iso2022Jp, ShiftJis };

// True if any U+FFFD was written; decoding still runs to the end.
bool decode_japanese(Japanese variant, std::string_view bytes, ByteSink& out);
// Offset in `text` of the first unencodable character, or nullopt.
std::optional<std::size_t> encode_japanese(Japanese variant, std::string_view text, ByteSink& out);

} // namespace uvak::whatwg
