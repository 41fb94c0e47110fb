#include "engine/utf8.hh"

namespace uvak::engine {

namespace {

// One UTF-8 sequence at the start of `s`: a whole character, or the maximal subpart of an invalid
// one, cut by the end of `s` or by a byte that cannot follow.
struct Sequence {
    enum Kind { whole, cut, bad } kind;
    std::size_t length; // at least 1
};

Sequence sequence_at(std::string_view s)
{
    auto b = static_cast<unsigned char>(s[0]);
    if (b < 0x80)
        return {Sequence::whole, 1};
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte (no overlongs, surrogates)
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0)
            lo = 0xA0;
        if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0)
            lo = 0x90;
        if (b == 0xF4)
            hi = 0x8F;
    } else {
        return {Sequence::bad, 1};
    }
    for (std::size_t k = 1; k < len; ++k) {
        if (k == s.size())
            return {Sequence::cut, k};
        auto c = static_cast<unsigned char>(s[k]);
        if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF))
            return {Sequence::bad, k};
    }
    return {Sequence::whole, len};
}

} // namespace

Utf8Check check_utf8(std::string_view bytes, std::size_t& valid_len)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto seq = sequence_at(bytes.substr(i));
        if (seq.kind == Sequence::bad)
            return Utf8Check::invalid;
        if (seq.kind == Sequence::cut) {
            valid_len = i;
            return Utf8Check::cut_at_end;
        }
        i += seq.length;
    }
    valid_len = bytes.size();
    return Utf8Check::valid;
}

std::string utf8_lossy(std::string_view bytes)
{
    if (valid_utf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 16);
    for (std::size_t i = 0; i < bytes.size();) {
        auto seq = sequence_at(bytes.substr(i));
        if (seq.kind == Sequence::whole)
            out.append(bytes.substr(i, seq.length));
        else
            out.append("\xEF\xBF\xBD");
        i += seq.length;
    }
    return out;
}

bool valid_utf8(std::string_view bytes)
{
    std::size_t len = 0;
    return check_utf8(bytes, len) == Utf8Check::valid;
}

void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace uvak::engine
