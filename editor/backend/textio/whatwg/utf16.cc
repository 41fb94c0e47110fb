#include "editor/backend/textio/whatwg/utf16.hh"

#include "editor/backend/textio/whatwg/utf8.hh"

namespace uvak::whatwg {

bool decode_utf16(Utf16 variant, std::string_view bytes, ByteSink& out)
{
    // §14.2.1 shared UTF-16 decoder. The units are read in pairs; "prepend the bytes of code
    // unit" after a lead surrogate without its trail means: read that unit again as a new one.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t units = bytes.size() / 2;
    const bool big_endian = variant == Utf16::Be;
    auto unit_at = [&](std::size_t u) -> char16_t {
        unsigned char a = p[2 * u], b = p[2 * u + 1];
        return static_cast<char16_t>(big_endian ? (a << 8 | b) : (b << 8 | a));
    };
    bool errors = false;
    std::size_t u = 0;
    while (u < units) {
        char16_t code_unit = unit_at(u);
        if (code_unit < 0xD800 || code_unit > 0xDFFF) {
            out.code_point(code_unit);
            ++u;
        } else if (code_unit >= 0xDC00) {
            out.replacement(); // a trail surrogate without its lead
            errors = true;
            ++u;
        } else if (u + 1 < units && unit_at(u + 1) >= 0xDC00 && unit_at(u + 1) <= 0xDFFF) {
            char16_t trail = unit_at(u + 1);
            out.code_point(0x10000 + ((code_unit - 0xD800) << 10) + (trail - 0xDC00));
            u += 2;
        } else if (u + 1 < units) {
            out.replacement(); // lead surrogate followed by a unit that is no trail
            errors = true;
            ++u;
        } else {
            // The last unit is a lead surrogate: one error at the end of the stream, which
            // also covers an odd byte after it.
            out.replacement();
            return true;
        }
    }
    if (bytes.size() % 2) {
        out.replacement(); // a lone lead byte at the end of the stream
        errors = true;
    }
    return errors;
}

std::optional<std::size_t> encode_utf16(Utf16 variant, std::string_view text, ByteSink& out)
{
    const bool big_endian = variant == Utf16::Be;
    auto unit = [&](char32_t cu) {
        auto hi = static_cast<unsigned char>(cu >> 8), lo = static_cast<unsigned char>(cu & 0xFF);
        if (big_endian)
            out.put2(hi, lo);
        else
            out.put2(lo, hi);
    };
    for (std::size_t i = 0; i < text.size();) {
        Scalar s = read_scalar(text, i);
        if (s.length == 0)
            return i;
        if (s.code_point < 0x10000) {
            unit(s.code_point);
        } else {
            char32_t v = s.code_point - 0x10000;
            unit(0xD800 | v >> 10);
            unit(0xDC00 | (v & 0x3FF));
        }
        i += s.length;
    }
    return std::nullopt;
}

} // namespace uvak::whatwg
