/*
 * Pins the limits of both detectors by testing the last value on one side and the first on the
 * other, for the ratios as well as for the prefix lengths. Small builders make inputs with an
 * exact number of control or zero bytes, so each expectation can be worked out by hand.
 */
#include "editor/backend/textio/detection.hh"

#include <gtest/gtest.h>

namespace uvak::textio {
namespace {

// The control bytes are spread by stepping 7 places at a time and wrapping round. They land on
// distinct places only while the length is not a multiple of 7 and there are no more controls than
// bytes; otherwise the string would hold fewer than asked for.
std::string with_controls(std::size_t length, std::size_t controls, char control = '\x01')
{
    std::string s(length, 'a');
    for (std::size_t i = 0; i < controls; ++i)
        s[i * 7 % length] = control;
    return s;
}

TEST(LooksBinary, TenPercentOfControlBytesIsStillText)
{
    EXPECT_FALSE(looks_binary(""));
    // 10 * 10 is not greater than 100, while 11 * 10 is.
    EXPECT_FALSE(looks_binary(with_controls(100, 10)));
    EXPECT_TRUE(looks_binary(with_controls(100, 11)));
    EXPECT_TRUE(looks_binary(std::string("ab\0c", 4)));
    EXPECT_TRUE(looks_binary(std::string("AB\0", 3)));
    // Backspace to carriage return and escape are not suspicious.
    EXPECT_FALSE(looks_binary("\x08\t\n\x0B\x0C\r\x1B"));
    // The neighbours of the exempt range on both sides, and the last control byte before the
    // space.
    EXPECT_TRUE(looks_binary("\x07\x0E\x1F"));
    std::string colours;
    for (int i = 0; i < 200; ++i)
        colours += "\x1B[1;31mred\x1B[0m\n";
    EXPECT_FALSE(looks_binary(colours));
}

TEST(LooksBinary, OnlyTheFirst8192BytesCount)
{
    std::string late_nul(8192, 'a');
    // This NUL is at offset 8192, the first byte past the sample; the next one replaces the last
    // byte inside it.
    late_nul += '\0';
    EXPECT_FALSE(looks_binary(late_nul));
    late_nul[8191] = '\0';
    EXPECT_TRUE(looks_binary(late_nul));
    // 820 control bytes in the sample are 10.01 %: binary, however much text follows.
    EXPECT_TRUE(looks_binary(with_controls(8192, 820) + std::string(100000, 'a')));
    // 819 * 10 = 8190 stays below the sample size of 8192; 820 * 10 = 8200 exceeds it.
    EXPECT_FALSE(looks_binary(with_controls(8192, 819) + std::string(100000, 'a')));
}

// Right for ASCII only, since the high byte of each unit is written as zero.
std::string utf16(std::string_view ascii, bool little_endian)
{
    std::string out;
    for (char c : ascii) {
        out += little_endian ? c : '\0';
        out += little_endian ? '\0' : c;
    }
    return out;
}

TEST(Utf16WithoutBom, ZeroBytesTellTheByteOrder)
{
    EXPECT_EQ(utf16_without_bom(std::string("A\0B\0C\0D\0", 8)), Codec::utf16le());
    EXPECT_EQ(utf16_without_bom(std::string("\0A\0B\0C\0D", 8)), Codec::utf16be());
    EXPECT_EQ(utf16_without_bom("ABCDEFGH"), std::nullopt);
    // All zeros fill both positions equally, so neither byte order passes its limit of 5 % on the
    // other half.
    EXPECT_EQ(utf16_without_bom(std::string(8, '\0')), std::nullopt);
    // Odd lengths are sampled down to an even count.
    EXPECT_EQ(utf16_without_bom(std::string("A\0B\0C", 5)), Codec::utf16le());
}

TEST(Utf16WithoutBom, ThresholdsAreExact)
{
    // 100 units: at most 5 zero low bytes and at least 70 zero high bytes for little-endian.
    const auto sample = [](int zero_low, int zero_high) {
        std::string s;
        for (int i = 0; i < 100; ++i) {
            s += i < zero_low ? '\0' : 'x';
            s += i < zero_high ? '\0' : 'y';
        }
        return s;
    };
    EXPECT_EQ(utf16_without_bom(sample(5, 70)), Codec::utf16le());
    EXPECT_EQ(utf16_without_bom(sample(6, 70)), std::nullopt);
    EXPECT_EQ(utf16_without_bom(sample(5, 69)), std::nullopt);
    EXPECT_EQ(utf16_without_bom(sample(70, 5)), Codec::utf16be());
    EXPECT_EQ(utf16_without_bom(sample(70, 6)), std::nullopt);
}

TEST(Utf16WithoutBom, OnlyTheFirst4096BytesCount)
{
    // 2048 letters make exactly 4096 bytes, so none of the trailing filler is counted.
    const std::string text = utf16(std::string(2048, 'a'), true) + std::string(100000, 'z');
    EXPECT_EQ(utf16_without_bom(text), Codec::utf16le());
    EXPECT_EQ(utf16_without_bom(std::string(100000, 'z') + utf16("abcd", false)), std::nullopt);
}

} // namespace
} // namespace uvak::textio
