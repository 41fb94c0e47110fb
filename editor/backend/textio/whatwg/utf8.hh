// UTF-8: validation, the standard's decoder and encoder, and the reading of code points that
// every encoder starts from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "editor/backend/textio/whatwg/byte_sink.hh"

namespace uvak::whatwg {

// The number of leading bytes of [p, p + n) below 0x80, eight at a time.
inline std::size_t ascii_prefix(const char* p, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080u)
            break;
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80)
        ++i;
    return i;
}

// Length of the longest prefix of `bytes` that is valid UTF-8 and ends on a character boundary.
std::size_t valid_utf8_prefix(std::string_view bytes);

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
