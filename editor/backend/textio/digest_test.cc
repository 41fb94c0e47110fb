/*
 * Checks the digest against fixed values, then checks that cutting the input into three pieces
 * changes nothing and that flipping one bit does.
 */
#include "editor/backend/textio/digest.hh"

#include <gtest/gtest.h>

#include <string>

namespace uvak::textio {
namespace {

TEST(Digest, GivesTheStandardValues)
{
    EXPECT_EQ(digest_hex(""), "ef46db3751d8e999");
    EXPECT_EQ(digest_hex("a"), "d24ec4f1a98c6e5b");
    EXPECT_EQ(digest_hex("abc"), "44bc2cf5ad770999");
}

TEST(Digest, IsTheSameHoweverTheBytesAreCut)
{
    std::string bytes;
    for (int i = 0; i < 101; ++i)
        bytes.push_back(char(i * 37 + 11));
    const std::string whole = digest_hex(bytes);
    // The 101 bytes are three stripes and a tail of 5, so cuts fall inside stripes and on their
    // edges; a equal to b also adds an empty piece.
    for (std::size_t a = 0; a <= bytes.size(); ++a)
        for (std::size_t b = a; b <= bytes.size(); b += 13) {
            Digest digest;
            digest.add(std::string_view(bytes).substr(0, a));
            digest.add(std::string_view(bytes).substr(a, b - a));
            digest.add(std::string_view(bytes).substr(b));
            ASSERT_EQ(digest.hex(), whole) << "cut at " << a << " and " << b;
        }
    std::string other = bytes;
    other[50] ^= 1;
    EXPECT_NE(digest_hex(other), whole);
}

} // namespace
} // namespace uvak::textio
