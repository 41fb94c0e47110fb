// LibreOffice paints premultiplied pixels, BGRA or RGBA by tile mode; the parent wants straight
// RGBA.
#pragma once

#include <cstddef>
#include <cstdint>

namespace uvak::engine {

// Converts floor(length / 4) pixels in place: swaps red and blue when `bgra`, then divides the
// colour of every partly transparent pixel by its alpha (rounded, clamped to 255).
void to_straight_rgba(std::uint8_t* buffer, std::size_t length, bool bgra);

} // namespace uvak::engine
