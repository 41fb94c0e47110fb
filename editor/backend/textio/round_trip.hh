// Whether a file read through a legacy encoding is saved back to its own bytes. Some encodings decode
// several byte sequences to one character (Big5's Hong Kong codes, Shift_JIS's duplicate rows) and
// their encoders write only one of them: saving such a file unedited changes it.
#pragma once

#include "editor/backend/textio/records.hh"

#include <cstdint>
#include <string_view>

namespace uvak::textio {

// How many characters of `text`, decoded without a fault from `bytes` with `codec`, the codec's encoder
// writes with other bytes than those they were read from (or cannot write at all). One encode of the
// text when it writes back the same bytes; a walk of the lines that differ otherwise.
std::uint64_t rewritten_characters(const Codec& codec, std::string_view bytes, std::string_view text);

} // namespace uvak::textio
