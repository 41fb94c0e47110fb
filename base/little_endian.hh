// Unsigned words stored little-endian in bytes, whatever the processor's order: the engine's frame
// headers, the recovery journal's lengths and checksums, the checksum's message words.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>

namespace uvak::base {

// The word in the first `count` bytes at `bytes` (all of the word's bytes by default), the rest zero.
template <std::unsigned_integral Word> Word load_le(const void* bytes, std::size_t count = sizeof(Word))
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    Word value = 0;
    for (std::size_t i = 0; i < count && i < sizeof(Word); ++i)
        value |= Word(p[i]) << (8 * i);
    return value;
}

template <std::unsigned_integral Word> void store_le(void* bytes, Word value)
{
    auto* p = static_cast<std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < sizeof(Word); ++i)
        p[i] = std::uint8_t(value >> (8 * i));
}

template <std::unsigned_integral Word> void append_le(std::string& out, Word value)
{
    for (std::size_t i = 0; i < sizeof(Word); ++i)
        out.push_back(char(std::uint8_t(value >> (8 * i))));
}

} // namespace uvak::base
