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

} // namespace uvak::textio
