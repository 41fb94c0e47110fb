// UTF-8 validity (no surrogates, no overlong forms, nothing above U+10FFFF): the check both programs
// make before they take bytes from files, pipes, the environment or another program as text; and the
// code-point encoder both use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace uvak::base {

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

// The sequence that starts at byte `i` of `bytes`.
struct Utf8Sequence {
    enum Kind : unsigned char { whole, cut, invalid } kind;
    // whole: the character's bytes. cut (the end of `bytes` came inside the sequence) and invalid: the
    // bytes the Encoding Standard's decoder turns into one U+FFFD, at least 1.
    unsigned length;
};

// §8.1.1 of the Encoding Standard: the lead byte's ranges, and the lower and upper boundaries of the
// byte after it.
inline Utf8Sequence utf8_sequence(std::string_view bytes, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80)
        return {Utf8Sequence::whole, 1};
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
        return {Utf8Sequence::invalid, 1};
    }
    for (unsigned seen = 1; seen <= needed; ++seen) {
        if (i + seen >= bytes.size())
            return {Utf8Sequence::cut, static_cast<unsigned>(bytes.size() - i)};
        const auto byte = static_cast<unsigned char>(bytes[i + seen]);
        if (byte < lower || byte > upper)
            return {Utf8Sequence::invalid, seen};
        lower = 0x80;
        upper = 0xBF;
    }
    return {Utf8Sequence::whole, needed + 1};
}

// Length of the longest prefix of `bytes` that is valid UTF-8 and ends on a character boundary. Runs of
// ASCII are checked several bytes at a time, and 32 bytes a step on processors with AVX2.
std::size_t valid_utf8_prefix(std::string_view bytes);

inline bool is_valid_utf8(std::string_view bytes)
{
    return valid_utf8_prefix(bytes) == bytes.size();
}

// Walks `bytes` as a decoder that replaces faults does: `valid(run)` for each run of valid UTF-8, and
// `invalid()` for each maximal invalid subpart, in order. Answers whether there was any fault.
template <class Valid, class Invalid> bool for_each_utf8_run(std::string_view bytes, Valid valid, Invalid invalid)
{
    bool faults = false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t run = valid_utf8_prefix(bytes.substr(i));
        if (run > 0)
            valid(bytes.substr(i, run));
        i += run;
        if (i == bytes.size())
            break;
        invalid();
        faults = true;
        i += utf8_sequence(bytes, i).length;
    }
    return faults;
}

// The characters of UTF-8 text whose characters are whole: one for each byte that is not a continuation.
inline std::size_t code_points(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// A Unicode scalar value as UTF-8 at `out`, which has room for 4 bytes; answers how many it took.
template <class Byte> inline std::size_t encode_utf8(char32_t cp, Byte* out)
{
    static_assert(sizeof(Byte) == 1);
    if (cp < 0x80) {
        out[0] = static_cast<Byte>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<Byte>(0xC0 | (cp >> 6));
        out[1] = static_cast<Byte>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<Byte>(0xE0 | (cp >> 12));
        out[1] = static_cast<Byte>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<Byte>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<Byte>(0xF0 | (cp >> 18));
    out[1] = static_cast<Byte>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<Byte>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<Byte>(0x80 | (cp & 0x3F));
    return 4;
}

inline void append_utf8(std::string& out, char32_t cp)
{
    char bytes[4];
    out.append(bytes, encode_utf8(cp, bytes));
}

} // namespace uvak::base
