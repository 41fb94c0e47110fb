/*
 * Carries path bytes of any content through UTF-8 text and back without loss. path_text copies
 * valid UTF-8 and turns each other byte into one private-use character, which path_bytes folds
 * back into that byte.
 */
#include "editor/backend/textio/path_text.hh"

#include "base/utf8.hh"
#include "editor/backend/textio/whatwg/utf8.hh"

namespace uvak::textio {

namespace {

constexpr char32_t escape_base = 0xF700;
constexpr char32_t first_escape = escape_base + 0x80;
constexpr char32_t last_escape = escape_base + 0xFF;

// U+F780 to U+F7FF in UTF-8: EF 9E 80 to EF 9F BF.
void append_escape(std::string& out, unsigned char byte)
{
    base::append_utf8(out, escape_base + byte);
}

} // namespace

std::string path_text(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t ascii = base::ascii_prefix(bytes.data() + i, bytes.size() - i);
        out.append(bytes.substr(i, ascii));
        i += ascii;
        if (i == bytes.size())
            break;
        const whatwg::Scalar scalar = whatwg::read_scalar(bytes, i);
        // Characters already in the escape range are escaped byte by byte too, or path_bytes would
        // shrink them to one byte: EF 9E 80 becomes U+F7EF U+F79E U+F780, which gives the same
        // three bytes back.
        if (scalar.length == 0 || (scalar.code_point >= first_escape && scalar.code_point <= last_escape)) {
            // Malformed input gives up one byte at a time, so decoding resumes at the very next
            // byte.
            const std::size_t n = scalar.length == 0 ? 1 : scalar.length;
            for (std::size_t k = 0; k < n; ++k)
                append_escape(out, static_cast<unsigned char>(bytes[i + k]));
            i += n;
        } else {
            out.append(bytes.substr(i, scalar.length));
            i += scalar.length;
        }
    }
    return out;
}

// The reverse trip need not hold: U+F7C3 U+F7A9 becomes C3 A9, which path_text reads as é.
std::string path_bytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const whatwg::Scalar scalar = whatwg::read_scalar(text, i);
        if (scalar.length == 3 && scalar.code_point >= first_escape && scalar.code_point <= last_escape) {
            // U+F7E9 gives the byte E9, so the result may not be UTF-8.
            out += char(scalar.code_point - escape_base);
            i += 3;
        } else {
            // Text is UTF-8 when it comes through the command layer; stray bytes are copied all the same.
            const std::size_t n = scalar.length == 0 ? 1 : scalar.length;
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

} // namespace uvak::textio
