#include "engine/pixels.hh"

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
    Table()
    {
        for (unsigned a = 1; a < 255; ++a) {
            for (unsigned c = 0; c < 256; ++c)
                value[a][c] = std::uint8_t(std::min(255u, (c * 255 + a / 2) / a));
        }
    }
};

const Table& unpremultiply()
{
    static const Table table;
    return table;
}

// Alpha is the top byte of a little-endian word; colour bytes 0 and 2 swap places for BGRA.
inline std::uint32_t swap_red_blue(std::uint32_t p)
{
    return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
}

inline std::uint32_t load(const std::uint8_t* p)
{
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

inline void store(std::uint8_t* p, std::uint32_t w)
{
    std::memcpy(p, &w, 4);
}

// Non-zero when alpha is neither 0 nor 255.
inline std::uint32_t partly_transparent(std::uint32_t p)
{
    return (((p >> 24) + 1) & 0xFFu) >> 1;
}

void unpremultiply_pixels(std::uint8_t* bytes, std::size_t n)
{
    const auto& table = unpremultiply().value;
    for (std::size_t i = 0; i < n; ++i, bytes += 4) {
        unsigned a = bytes[3];
        if (a == 0 || a == 255)
            continue;
        const auto& row = table[a];
        bytes[0] = row[bytes[0]];
        bytes[1] = row[bytes[1]];
        bytes[2] = row[bytes[2]];
    }
}

// Pixels go in blocks: one branch-free pass swaps and notes whether any pixel of the block is
// partly transparent (the compiler vectorises it); only such blocks are looked at pixel by pixel.
// Opaque pages and transparent margins, the common content, never leave the first pass.
constexpr std::size_t block = 32;

template <bool Bgra> void convert(std::uint8_t* buffer, std::size_t pixels)
{
    std::size_t start = 0;
    for (; start + block <= pixels; start += block) {
        std::uint8_t* bytes = buffer + start * 4;
        std::uint32_t partial = 0;
        for (std::size_t i = 0; i < block; ++i) {
            std::uint32_t p = load(bytes + i * 4);
            partial |= partly_transparent(p);
            if constexpr (Bgra)
                store(bytes + i * 4, swap_red_blue(p));
        }
        if (partial)
            unpremultiply_pixels(bytes, block);
    }
    std::uint8_t* bytes = buffer + start * 4;
    std::size_t rest = pixels - start;
    if constexpr (Bgra) {
        for (std::size_t i = 0; i < rest; ++i)
            store(bytes + i * 4, swap_red_blue(load(bytes + i * 4)));
    }
    unpremultiply_pixels(bytes, rest);
}

} // namespace

void to_straight_rgba(std::uint8_t* buffer, std::size_t length, bool bgra)
{
    if (bgra)
        convert<true>(buffer, length / 4);
    else
        convert<false>(buffer, length / 4);
}

} // namespace uvak::engine
