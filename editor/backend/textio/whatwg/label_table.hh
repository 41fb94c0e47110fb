// The standard's encodings and labels, generated into label_table.cc by tools/whatwg/generate.mjs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace uvak::whatwg::labels {

inline constexpr std::size_t encoding_count = 40;
inline constexpr std::size_t label_count = 228;

// An encoding is its position in `names`, which follows the standard's order.
struct Label {
    std::string_view label; // lower case, as the standard lists it
    std::uint8_t encoding;
};

extern const std::string_view names[encoding_count];
extern const Label table[label_count]; // sorted by label bytes

} // namespace uvak::whatwg::labels
