#include "pixels.hh"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace uvak::engine {

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

namespace {

// unpremultiply[a][c] = min(255, (c × 255 + a / 2) / a) for 0 < a < 255.
struct Table {
  std::array<std::array<std::uint8_t, 256>, 256> value{};
  Table() {
    for (unsigned a = 1; a < 255; ++a) {
      for (unsigned c = 0; c < 256; ++c) value[a][c] = std::uint8_t(std::min(255u, (c * 255 + a / 2) / a));
    }
  }
};

const Table& unpremultiply() {
  static const Table table;
  return table;
}

// Alpha is the top byte of a little-endian word; colour bytes 0 and 2 swap places for BGRA.
inline std::uint32_t swap_red_blue(std::uint32_t p) {
  return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
}

// A block of pixels is handled as whole words when none of them is partly transparent; this is the
// common case (opaque page, transparent margins) and the compiler vectorises both loops.
constexpr std::size_t block = 16;

inline bool block_is_plain(const std::uint32_t* words, std::size_t n) {
  std::uint32_t partial = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t next = ((words[i] >> 24) + 1) & 0xFFu;  // 0 for alpha 255, 1 for alpha 0
    partial |= next > 1;
  }
  return partial == 0;
}

}  // namespace

void to_straight_rgba(std::uint8_t* buffer, std::size_t length, bool bgra) {
  const std::size_t pixels = length / 4;
  const auto& table = unpremultiply().value;
  std::uint32_t words[block];
  for (std::size_t start = 0; start < pixels; start += block) {
    std::size_t n = std::min(block, pixels - start);
    std::uint8_t* bytes = buffer + start * 4;
    std::memcpy(words, bytes, n * 4);
    bool plain = block_is_plain(words, n);
    if (plain && !bgra) continue;
    if (bgra) {
      for (std::size_t i = 0; i < n; ++i) words[i] = swap_red_blue(words[i]);
    }
    if (!plain) {
      for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t p = words[i];
        std::uint32_t a = p >> 24;
        if (a == 0 || a == 255) continue;
        const auto& row = table[a];
        words[i] = (a << 24) | std::uint32_t(row[(p >> 16) & 0xFF]) << 16 | std::uint32_t(row[(p >> 8) & 0xFF]) << 8 |
                   row[p & 0xFF];
      }
    }
    std::memcpy(bytes, words, n * 4);
  }
}

}  // namespace uvak::engine
