/*
 * Turns bytes into UTF-8 text according to the codec's kind and reports whether anything was lost
 * on the way. Valid UTF-8 passes through by move. UTF-16 and Latin-1 are decoded here, one unit at
 * a time, into a sink over the result. Damaged UTF-8 and the remaining encodings go to the WHATWG
 * decoder, whose return value becomes the lossy flag.
 */
#include "editor/backend/textio/decode.hh"

#include "base/utf8.hh"
#include "editor/backend/textio/whatwg/byte_sink.hh"
#include "editor/backend/textio/whatwg/encoding.hh"

#include <cstdint>

namespace uvak::textio {

namespace {

Decoded decode_utf16(std::string_view bytes, bool little_endian)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i])); };
    const std::size_t n = bytes.size();
    const auto unit = [&](std::size_t i) -> std::uint16_t {
        // A final odd byte is completed with a zero byte as its missing half.
        const std::uint16_t first = byte(i), second = i + 1 < n ? byte(i + 1) : 0;
        return little_endian ? std::uint16_t(first | (second << 8)) : std::uint16_t((first << 8) | second);
    };
    Decoded out;
    out.lossy = n % 2 != 0;
    out.text.reserve(n + 1);
    whatwg::ByteSink sink(out.text);
    for (std::size_t i = 0; i < n; i += 2) {
        const std::uint16_t u = unit(i);
        char32_t cp = u;
        // A high surrogate in the last unit has no partner to read, so it falls through to the
        // replacement below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 2 < n) {
            const std::uint16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The result lies past
                // the surrogate range, so the check below leaves a joined pair alone.
                cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
            out.lossy = true;
        }
        sink.code_point(cp);
    }
    sink.flush();
    return out;
}

Decoded decode_latin1(std::string_view bytes)
{
    Decoded out;
    // Bytes from 0x80 up take two bytes in UTF-8 and the others one, so twice the input is enough.
    out.text.reserve(bytes.size() * 2);
    whatwg::ByteSink sink(out.text);
    for (unsigned char b : bytes)
        sink.code_point(b);
    sink.flush();
    return out;
}

Decoded decode_whatwg(const whatwg::Encoding& encoding, std::string_view bytes)
{
    Decoded out;
    // Enough for a Western text; a larger one grows once.
    out.text.reserve(bytes.size() + bytes.size() / 2);
    out.lossy = whatwg::decode(encoding, bytes, out.text);
    return out;
}

} // namespace

Decoded decode_with(const Codec& codec, std::string bytes)
{
    switch (codec.kind) {
    case Codec::Kind::Utf8:
        if (base::is_valid_utf8(bytes))
            return {std::move(bytes), false};
        return decode_whatwg(whatwg::utf_8(), bytes);
    case Codec::Kind::Utf16Le: return decode_utf16(bytes, true);
    case Codec::Kind::Utf16Be: return decode_utf16(bytes, false);
    case Codec::Kind::Latin1: return decode_latin1(bytes);
    case Codec::Kind::Other: break;
    }
    return decode_whatwg(*codec.other, bytes);
}

} // namespace uvak::textio
