// UTF-8: the standard's decoder and encoder, and the reading of code points that every encoder starts
// from. Validity itself is checked in base/utf8.hh.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "editor/backend/textio/whatwg/byte_sink.hh"

namespace uvak::whatwg {

// One Unicode scalar value read from UTF-8; `length` 0 when the bytes there are not valid UTF-8.
struct Scalar {
    char32_t code_point;
    unsigned length;
};
Scalar read_scalar(std::string_view text, std::size_t i);

// §8.1.1 UTF-8 decoder, every maximal invalid subpart becoming one U+FFFD. True on errors.
bool decode_utf8(std::string_view bytes, ByteSink& out);
// §8.1.2 UTF-8 encoder: copies valid text, stops where the text is not UTF-8.
std::optional<std::size_t> encode_utf8(std::string_view text, ByteSink& out);

} // namespace uvak::whatwg
