// Lengths and positions in UTF-16 code units, the page's unit for text (a line break counts one), kept
// apart from byte counts; and the one count of UTF-16 units in UTF-8 text.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace uvak::base {

struct OffsetUtf16 {
    std::uint64_t units = 0;

    friend auto operator<=>(const OffsetUtf16&, const OffsetUtf16&) = default;
    OffsetUtf16& operator+=(OffsetUtf16 other)
    {
        units += other.units;
        return *this;
    }
    OffsetUtf16& operator-=(OffsetUtf16 other)
    {
        units -= other.units;
        return *this;
    }
};

// The UTF-16 units of the character whose UTF-8 form starts with `lead`: two for the four-byte ones,
// which lie above U+FFFF.
inline OffsetUtf16 utf16_width(unsigned char lead)
{
    return {lead >= 0xF0 ? 2u : 1u};
}

// The UTF-16 length of UTF-8 text whose characters are whole: one unit per lead byte, one more for each
// four-byte character. Branch-free, so that the compiler can vectorise it.
inline OffsetUtf16 utf16_length(std::string_view text)
{
    std::uint64_t count = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        count += std::uint64_t((b & 0xC0) != 0x80) + std::uint64_t(b >= 0xF0);
    }
    return {count};
}

} // namespace uvak::base
