/*
 * Pins the limits of each detector with inputs built to fall just on either side of them: counts
 * of control bytes, shares of zero bytes, sample lengths. Small helpers make the inputs, either by
 * placing bytes by hand or by encoding real text as UTF-16. The last test also goes through
 * `read_file`, to show that the detections decide how a file is opened.
 */
#include "editor/backend/textio/detection.hh"

#include "editor/backend/textio/encode.hh"
#include "editor/backend/textio/read.hh"
#include "tests/support/scratch_dir.hh"

#include <gtest/gtest.h>

namespace uvak::textio {
namespace {

std::string with_controls(std::size_t length, std::size_t controls, char control = '\x01')
{
    std::string s(length, 'a');
    // Steps of 7 spread the control bytes out. They land on distinct places as long as the length
    // is not a multiple of 7 and `controls` does not exceed it, so the count is exact for the
    // lengths 100 and 8192 used below.
    for (std::size_t i = 0; i < controls; ++i)
        s[i * 7 % length] = control;
    return s;
}

TEST(LooksBinary, TenPercentOfControlBytesIsStillText)
{
    EXPECT_FALSE(looks_binary(""));
    EXPECT_FALSE(looks_binary(with_controls(100, 10)));
    EXPECT_TRUE(looks_binary(with_controls(100, 11)));
    // The length is given because a string built from the literal alone would end at its NUL.
    EXPECT_TRUE(looks_binary(std::string("ab\0c", 4)));
    EXPECT_TRUE(looks_binary(std::string("AB\0", 3)));
    // Backspace to carriage return and escape are not suspicious.
    EXPECT_FALSE(looks_binary("\x08\t\n\x0B\x0C\r\x1B"));
    // The nearest neighbours of the accepted bytes: 0x07 and 0x0E around backspace to carriage
    // return, 0x1F above escape.
    EXPECT_TRUE(looks_binary("\x07\x0E\x1F"));
    // Each line has two escapes and an LF in 15 bytes, 20 %, which would be binary if those bytes
    // counted.
    std::string colours;
    for (int i = 0; i < 200; ++i)
        colours += "\x1B[1;31mred\x1B[0m\n";
    EXPECT_FALSE(looks_binary(colours));
}

TEST(LooksBinary, OnlyTheFirst8192BytesCount)
{
    std::string late_nul(8192, 'a');
    // This NUL is at index 8192, the first byte past the sample; index 8191, set below, is the
    // last one inside.
    late_nul += '\0';
    EXPECT_FALSE(looks_binary(late_nul));
    late_nul[8191] = '\0';
    EXPECT_TRUE(looks_binary(late_nul));
    // 820 control bytes in the sample are 10.01 %: binary, however much text follows.
    EXPECT_TRUE(looks_binary(with_controls(8192, 820) + std::string(100000, 'a')));
    // 819 × 10 is 8190, not above 8192, while 820 × 10 is 8200.
    EXPECT_FALSE(looks_binary(with_controls(8192, 819) + std::string(100000, 'a')));
}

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
    // All zeros fail both orders, as each wants one side nearly free of them.
    EXPECT_EQ(utf16_without_bom(std::string(8, '\0')), std::nullopt);
    // Odd lengths are sampled down to an even count.
    EXPECT_EQ(utf16_without_bom(std::string("A\0B\0C", 5)), Codec::utf16le());
}

TEST(Utf16WithoutBom, ThresholdsAreExact)
{
    // 100 units: at most 5 zero low bytes and at least 70 zero high bytes for little-endian.
    const auto sample = [](int zero_low, int zero_high) {
        // Zeros fill each side from the first unit on, so the two counts are set independently
        // even where they share a unit.
        std::string s;
        for (int i = 0; i < 100; ++i) {
            s += i < zero_low ? '\0' : 'x';
            s += i < zero_high ? '\0' : 'y';
        }
        return s;
    };
    // 5 × 20 = 100 and 70 × 10 = 700 meet both limits exactly; one more zero low byte (120) or one
    // fewer zero high byte (690) breaks them.
    EXPECT_EQ(utf16_without_bom(sample(5, 70)), Codec::utf16le());
    EXPECT_EQ(utf16_without_bom(sample(6, 70)), std::nullopt);
    EXPECT_EQ(utf16_without_bom(sample(5, 69)), std::nullopt);
    // The arguments swap roles here: the first byte of a unit is its high byte in big-endian.
    EXPECT_EQ(utf16_without_bom(sample(70, 5)), Codec::utf16be());
    EXPECT_EQ(utf16_without_bom(sample(70, 6)), std::nullopt);
}

TEST(Utf16WithoutBom, OnlyTheFirst4096BytesCount)
{
    // 2048 characters make exactly the 4096 bytes sampled, so the run of 'z' is not seen.
    const std::string text = utf16(std::string(2048, 'a'), true) + std::string(100000, 'z');
    EXPECT_EQ(utf16_without_bom(text), Codec::utf16le());
    EXPECT_EQ(utf16_without_bom(std::string(100000, 'z') + utf16("abcd", false)), std::nullopt);
}

std::string utf16_of(std::string_view text, bool little_endian)
{
    std::string out;
    // None is the encoder's answer when all went well. EXPECT and not ASSERT, which GoogleTest
    // allows only in functions returning void.
    EXPECT_EQ(encode_with(little_endian ? Codec::utf16le() : Codec::utf16be(), text, out), std::nullopt);
    return out;
}

TEST(Utf16OfOneScript, NonLatinTextsOpenAndNothingElse)
{
    struct Case {
        std::string bytes;
        std::optional<Codec> codec;
    };
    const std::string russian = "Привет, мир! Это текст на русском языке, 2027 год.\n";
    // The unpaired surrogate reaches the scan of the whole input: of 55 units, 37 are Cyrillic and
    // 17 shared, 98 %, so the proportions alone would accept it. The control character is refused
    // sooner, with 11 good units of 12, under 95 %. The mixed text has 9 Cyrillic letters in 39
    // units, less than half.
    const Case cases[] = {
        {utf16_of(russian, true), Codec::utf16le()},
        {utf16_of(russian, false), Codec::utf16be()},
        {utf16_of("Καλημέρα κόσμε· αυτό είναι ελληνικό κείμενο.\r\n", true), Codec::utf16le()},
        {utf16_of("שלום עולם, זהו טקסט בעברית.\n", true), Codec::utf16le()},
        {utf16_of("مرحبا بالعالم، هذا نص عربي.\n", false), Codec::utf16be()},
        {utf16_of("สวัสดีชาวโลก นี่คือข้อความภาษาไทย\n", true), Codec::utf16le()},
        {utf16_of("これは日本語の文章です。漢字とかなを含みます。\n", true), Codec::utf16le()},
        {utf16_of("안녕하세요, 세계! 한국어 문장입니다.\n", true), Codec::utf16le()},
        // Latin text, mixed scripts half and half, a control character, an unpaired surrogate, an odd length.
        {utf16_of("Ceci est un texte français, ébauché.\n", true), std::nullopt},
        {utf16_of("Привет мир hello world again and again\n", true), std::nullopt},
        {utf16_of("Привет,\x01мир!", true), std::nullopt},
        {utf16_of(russian, true) + std::string("\x00\xD8", 2) + utf16_of("мир", true), std::nullopt},
        {utf16_of(russian, true) + "x", std::nullopt},
        // Binary headers that look binary to the first test.
        {std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3E\0\x01\0\0\0",
             24),
            std::nullopt},
        {std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0\0\0\x01\0", 24), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf16_of_one_script(c.bytes), c.codec) << testing::PrintToString(c.bytes);
}

// The escapes of ISO-2022-JP, read as UTF-8 until now, open as what they are; colour escapes, 8-bit
// bytes and escapes that do not decode keep the reading they had.
TEST(LooksIso2022Jp, SevenBitEscapesOfJapaneseOnly)
{
    EXPECT_TRUE(looks_iso_2022_jp("\x1B$B$3$s$K$A$O\x1B(B, world\n"));
    EXPECT_TRUE(looks_iso_2022_jp("\x1B$@F|K\\\x1B(J\n"));
    EXPECT_FALSE(looks_iso_2022_jp("\x1B[31mred\x1B[0m\n"));
    // `ESC ( B` only selects ASCII; without a double-byte set the text stays what it was.
    EXPECT_FALSE(looks_iso_2022_jp("\x1B(Bplain\n"));
    EXPECT_FALSE(looks_iso_2022_jp("\x1B$B$3$s\x1B(B caf\xC3\xA9\n"));
    // Seven-bit and with the right designation, so only the decoding can refuse it: `ESC [` is no
    // escape of this encoding.
    EXPECT_FALSE(looks_iso_2022_jp("\x1B$B$3$s\x1B[0m\n"));

    test_support::ScratchDir dir;
    auto jp = read_file(dir.write("jp.txt", "\x1B$B$3$s$K$A$O\x1B(B\n"), std::nullopt, false);
    ASSERT_TRUE(jp);
    EXPECT_EQ(jp.value().encoding, "ISO-2022-JP");
    EXPECT_EQ(jp.value().text, "こんにちは\n");
    // Only 4 of the 13 units have a zero high byte, too few for `utf16_without_bom`, yet those
    // zeros make the file look binary: it opens thanks to the single-script test.
    auto ru = read_file(dir.write("ru.txt", utf16_of("Привет, мир!\n", true)), std::nullopt, false);
    ASSERT_TRUE(ru);
    EXPECT_EQ(ru.value().encoding, "UTF-16LE");
    EXPECT_EQ(ru.value().text, "Привет, мир!\n");
}

} // namespace
} // namespace uvak::textio
