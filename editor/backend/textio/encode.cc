#include "editor/backend/textio/encode.hh"

#include "editor/backend/textio/whatwg/encoding.hh"
#include "editor/backend/textio/whatwg/utf8.hh"

namespace uvak::textio {

namespace {

// True ISO-8859-1: U+0000 to U+00FF, one byte each.
std::optional<std::size_t> encode_latin1(std::string_view text, std::string& out)
{
    for (std::size_t at = 0; at < text.size();) {
        const whatwg::Scalar scalar = whatwg::read_scalar(text, at);
        if (scalar.length == 0 || scalar.code_point > 0xFF)
            return at;
        out += char(scalar.code_point);
        at += scalar.length;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::size_t> encode_with(const Codec& codec, std::string_view text, std::string& out)
{
    switch (codec.kind) {
    case Codec::Kind::Utf8: out.append(text); return std::nullopt;
    case Codec::Kind::Utf16Le:
    case Codec::Kind::Utf16Be:
        // Two bytes per byte of UTF-8 at worst (ASCII): reserved once instead of growing.
        out.reserve(out.size() + 2 * text.size());
        return whatwg::encode(codec.kind == Codec::Kind::Utf16Le ? whatwg::utf_16le() : whatwg::utf_16be(), text, out);
    case Codec::Kind::Latin1: return encode_latin1(text, out);
    case Codec::Kind::Other: break;
    }
    return whatwg::encode(*codec.other, text, out);
}

} // namespace uvak::textio
