/*
 * Computes a keyed 64-bit hash of a byte string. The key seeds four words of state, each 8-byte
 * little-endian block is mixed in by `compress`, and further rounds finish the state before its
 * words are folded into one.
 */
#include "editor/backend/siphash.hh"

#include <bit>

#include "base/little_endian.hh"

namespace uvak {

namespace {

struct State {
    std::uint64_t v0, v1, v2, v3;

    void round()
    {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void compress(std::uint64_t m, int rounds)
    {
        v3 ^= m;
        for (int i = 0; i < rounds; ++i)
            round();
        v0 ^= m;
    }
};

} // namespace

std::uint64_t siphash(int c_rounds, int d_rounds, SipKey key, std::span<const std::uint8_t> message)
{
    State s{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL, key.k0 ^ 0x6c7967656e657261ULL,
        key.k1 ^ 0x7465646279746573ULL};
    // With 13 bytes, `full` is 8: one whole block, then a last one with 5 bytes and the length 13
    // in its top byte. At most 7 bytes remain, so that byte is free; a multiple of 8 still gets a
    // last block.
    const std::size_t full = message.size() / 8 * 8;
    for (std::size_t i = 0; i < full; i += 8)
        s.compress(base::load_le<std::uint64_t>(message.data() + i), c_rounds);
    // The last block holds the remaining bytes and the message length's low byte on top.
    std::uint64_t last = base::load_le<std::uint64_t>(message.data() + full, message.size() - full) |
        (std::uint64_t(message.size() & 0xff) << 56);
    s.compress(last, c_rounds);
    s.v2 ^= 0xff;
    for (int i = 0; i < d_rounds; ++i)
        s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

} // namespace uvak
