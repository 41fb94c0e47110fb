/*
 * Checks siphash against fixed outputs for two pairs of round counts, at lengths on both sides of
 * an 8-byte block boundary.
 */
#include "editor/backend/siphash.hh"

#include <gtest/gtest.h>

#include <vector>

namespace uvak {
namespace {

// The reference vectors: key 00 01 .. 0f, message 00 01 .. (n-1).
std::uint64_t reference(int c, int d, std::size_t n)
{
    std::vector<std::uint8_t> message(n);
    for (std::size_t i = 0; i < n; ++i)
        message[i] = static_cast<std::uint8_t>(i);
    return siphash(c, d, {0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL}, message);
}

TEST(SipHash, MatchesReferenceVectors)
{
    EXPECT_EQ(reference(2, 4, 0), 0x726fdb47dd0e0e31ULL);
    // Seven bytes fill the last block right up to the length byte.
    EXPECT_EQ(reference(2, 4, 7), 0xab0200f58b01d137ULL);
    EXPECT_EQ(reference(2, 4, 15), 0xa129ca6149be45e5ULL);
    EXPECT_EQ(reference(1, 3, 0), 0xabac0158050fc4dcULL);
    EXPECT_EQ(reference(1, 3, 1), 0xc9f49bf37d57ca93ULL);
    // One full block, then a last block that holds nothing but the length.
    EXPECT_EQ(reference(1, 3, 8), 0x369095118d299a8eULL);
    EXPECT_EQ(reference(1, 3, 10), 0x79de85ee92ff097fULL);
}

} // namespace
} // namespace uvak
