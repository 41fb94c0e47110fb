// The standard's index tables, generated into index_tables.cc by tools/whatwg/generate.mjs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace uvak::whatwg::index {

inline constexpr std::size_t single_byte_count = 27;
inline constexpr std::size_t gb18030_range_count = 207;
inline constexpr std::size_t gb18030_private_use_count = 18;

// A two-byte index keeps only the pointers from its first to its last entry; code point 0
// stands for "no entry" (no index maps a pointer to U+0000). Big5 alone holds code points of
// plane 2, stored as their low 16 bits with one bit per entry in `plane2`.
struct Index {
    std::uint32_t first;
    std::uint32_t count;
    const std::uint16_t* code_points;
    const std::uint8_t* plane2;

    // §5 index code point: the code point for `pointer`, or 0 when the index has none.
    char32_t code_point(std::uint32_t pointer) const
    {
        std::uint32_t i = pointer - first; // wraps for pointers below `first`
        if (i >= count)
            return 0;
        char32_t cp = code_points[i];
        if (plane2 && (plane2[i >> 3] >> (i & 7) & 1))
            cp += 0x20000;
        return cp;
    }
};

// Bytes 0x80 to 0xFF of each single-byte encoding, in the standard's order (ibm866 ...
// x-mac-cyrillic, without ISO-8859-8-I); 0 where the index has no entry.
extern const std::uint16_t single_byte[single_byte_count][128];

extern const Index jis0208;
extern const Index jis0212;
extern const Index euc_kr;
extern const Index gb18030;
extern const Index big5;

// §5 index gb18030 ranges: {pointer, code point}, ascending.
extern const std::uint32_t gb18030_ranges[gb18030_range_count][2];
// §5 index ISO-2022-JP katakana: the full-width form of U+FF61 + i.
extern const std::uint16_t iso_2022_jp_katakana[63];
// Private-use code points that GB18030-2022 moved out of the index; they still encode to
// their former pointer. {code point, pointer}, ascending by code point.
extern const std::uint16_t gb18030_private_use[gb18030_private_use_count][2];

} // namespace uvak::whatwg::index
