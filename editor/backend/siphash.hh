// SipHash with c compression and d finalisation rounds, 64-bit output (Aumasson and Bernstein).
#pragma once

#include <cstdint>
#include <span>

namespace uvak {

struct SipKey {
    std::uint64_t k0 = 0; // the key's first 8 bytes, little-endian
    std::uint64_t k1 = 0;
};

std::uint64_t siphash(int c_rounds, int d_rounds, SipKey key, std::span<const std::uint8_t> message);

inline std::uint64_t siphash13(SipKey key, std::span<const std::uint8_t> message)
{
    return siphash(1, 3, key, message);
}

} // namespace uvak
