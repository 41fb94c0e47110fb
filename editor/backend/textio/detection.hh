// Telling what a file holds from its bytes alone, before any decoding: binary content and UTF-16
// written without a byte-order mark. Both look at a bounded prefix only.
#pragma once

#include "editor/backend/textio/records.hh"

#include <optional>
#include <string_view>

namespace uvak::textio {

// A NUL, or more than 10 % of control bytes other than backspace to carriage return and escape,
// in the first 8192 bytes.
bool looks_binary(std::string_view bytes);

// UTF-16 recognised by where the zero bytes of the first 4096 bytes fall; for inputs of 4 bytes
// or more. Codec::utf16le(), Codec::utf16be() or none.
std::optional<Codec> utf16_without_bom(std::string_view bytes);

// UTF-16 without a byte-order mark whose text is in one non-Latin script (Cyrillic, Greek, Armenian,
// Hebrew, Arabic, Thai, CJK, Hangul): its zero bytes are too few for utf16_without_bom, and binary by
// looks_binary. Recognised only when the whole input decodes without an unpaired surrogate or a
// control character and its first 4096 bytes are overwhelmingly letters of that script, with
// digits, spaces and punctuation.
std::optional<Codec> utf16_of_one_script(std::string_view bytes);

// Seven-bit text made of ISO-2022-JP's escape sequences (ESC $ B … ESC ( B): valid UTF-8 too, but
// showing the escapes. At least one designation of a double-byte set, and no decoding error.
bool looks_iso_2022_jp(std::string_view bytes);

} // namespace uvak::textio
