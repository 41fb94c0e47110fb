// The loops that the multi-byte codecs (gb18030, Big5, EUC-JP, Shift_JIS, EUC-KR) share: runs
// of ASCII pass through as they are, and each family handles the rest one sequence at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/utf8.hh"
#include "editor/backend/textio/whatwg/byte_sink.hh"
#include "editor/backend/textio/whatwg/utf8.hh"

namespace uvak::whatwg {

inline bool in(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

// What a decoder did with the bytes at one position.
struct Step {
    std::size_t used; // bytes consumed, at least 1
    bool error;       // a U+FFFD was written
};

// `decode_at(p, i, n)` decodes the sequence that starts with the byte p[i] (>= 0x80) and
// writes its code points or one U+FFFD. Returns whether any error was written.
template <class DecodeAt> bool decode_multi_byte(std::string_view bytes, ByteSink& out, DecodeAt decode_at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    bool errors = false;
    std::size_t i = 0;
    while (i < n) {
        std::size_t ascii = base::ascii_prefix(bytes.data() + i, n - i);
        out.bytes(bytes.data() + i, ascii);
        i += ascii;
        if (i == n)
            break;
        Step step = decode_at(p, i, n);
        errors |= step.error;
        i += step.used;
    }
    return errors;
}

// The end of a two-byte sequence whose lead was valid: `cp` is the code point found for the
// pair (0 for none). Without one, the lead is an error and an ASCII trail byte is read again.
inline Step finish_pair(ByteSink& out, char32_t cp, unsigned char trail)
{
    if (cp != 0) {
        out.code_point(cp);
        return {2, false};
    }
    out.replacement();
    return {trail < 0x80 ? 1u : 2u, true};
}

// A lead byte that is not one, or one at the end of the input: one U+FFFD for `used` bytes.
inline Step fail(ByteSink& out, std::size_t used)
{
    out.replacement();
    return {used, true};
}

// `encode_one(cp)` writes the bytes of a code point outside ASCII, or returns false when the
// encoding has none. Returns the offset of the first character that could not be encoded.
template <class EncodeOne>
std::optional<std::size_t> encode_multi_byte(std::string_view text, ByteSink& out, EncodeOne encode_one)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t ascii = base::ascii_prefix(text.data() + i, n - i);
        out.bytes(text.data() + i, ascii);
        i += ascii;
        if (i == n)
            break;
        Scalar s = read_scalar(text, i);
        if (s.length == 0 || !encode_one(s.code_point))
            return i;
        i += s.length;
    }
    return std::nullopt;
}

} // namespace uvak::whatwg
