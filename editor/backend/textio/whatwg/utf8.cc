#include "editor/backend/textio/whatwg/utf8.hh"

#include "editor/backend/textio/whatwg/encoding.hh"

namespace uvak::whatwg {

namespace {

// Checks the sequence that starts at the non-ASCII byte p[i] (§8.1.1: lead byte ranges and the
// lower and upper boundaries of the second byte). Returns its length when it is complete and
// valid; otherwise 0, with `consumed` set to the bytes the standard's decoder turns into one
// U+FFFD (the lead and the continuation bytes accepted before the fault, or all that is left
// when the input ends inside the sequence).
unsigned sequence_at(const unsigned char* p, std::size_t i, std::size_t n, unsigned& consumed)
{
    unsigned char lead = p[i];
    unsigned needed;
    unsigned char lower = 0x80, upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0)
            lower = 0xA0;
        if (lead == 0xED)
            upper = 0x9F;
        needed = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0)
            lower = 0x90;
        if (lead == 0xF4)
            upper = 0x8F;
        needed = 3;
    } else {
        consumed = 1;
        return 0;
    }
    for (unsigned seen = 1; seen <= needed; ++seen) {
        if (i + seen >= n) {
            consumed = static_cast<unsigned>(n - i);
            return 0;
        }
        unsigned char byte = p[i + seen];
        if (byte < lower || byte > upper) {
            consumed = seen;
            return 0;
        }
        lower = 0x80;
        upper = 0xBF;
    }
    return needed + 1;
}

} // namespace

std::size_t valid_utf8_prefix(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Mostly-ASCII text: test 32 bytes per step.
        while (i + 32 <= n) {
            std::uint64_t a, b, c, d;
            std::memcpy(&a, p + i, 8);
            std::memcpy(&b, p + i + 8, 8);
            std::memcpy(&c, p + i + 16, 8);
            std::memcpy(&d, p + i + 24, 8);
            if ((a | b | c | d) & 0x8080808080808080u)
                break;
            i += 32;
        }
        i += ascii_prefix(bytes.data() + i, n - i);
        // Runs of letters outside ASCII: the common two- and three-byte forms inline.
        while (i < n && p[i] >= 0x80) {
            unsigned char lead = p[i];
            if (lead >= 0xC2 && lead <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
                i += 2;
            } else if (lead >= 0xE1 && lead <= 0xEC && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 &&
                (p[i + 2] & 0xC0) == 0x80) {
                i += 3;
            } else {
                unsigned consumed;
                unsigned length = sequence_at(p, i, n, consumed);
                if (length == 0)
                    return i;
                i += length;
            }
        }
    }
    return n;
}

bool is_valid_utf8(std::string_view bytes)
{
    return valid_utf8_prefix(bytes) == bytes.size();
}

Scalar read_scalar(std::string_view text, std::size_t i)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    unsigned char lead = p[i];
    if (lead < 0x80)
        return {lead, 1};
    unsigned consumed;
    unsigned length = sequence_at(p, i, text.size(), consumed);
    if (length == 0)
        return {0, 0};
    char32_t cp = lead & (0x7F >> length);
    for (unsigned k = 1; k < length; ++k)
        cp = cp << 6 | (p[i + k] & 0x3F);
    return {cp, length};
}

bool decode_utf8(std::string_view bytes, ByteSink& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    bool errors = false;
    std::size_t i = 0;
    while (i < n) {
        std::size_t valid = valid_utf8_prefix(bytes.substr(i));
        out.bytes(bytes.data() + i, valid);
        i += valid;
        if (i == n)
            break;
        unsigned consumed;
        sequence_at(p, i, n, consumed);
        out.replacement();
        errors = true;
        i += consumed;
    }
    return errors;
}

std::optional<std::size_t> encode_utf8(std::string_view text, ByteSink& out)
{
    std::size_t valid = valid_utf8_prefix(text);
    out.bytes(text.data(), valid);
    if (valid < text.size())
        return valid;
    return std::nullopt;
}

} // namespace uvak::whatwg
