#include "base/utf8.hh"

#include "base/offset_utf16.hh"

#include <string>

#include <gtest/gtest.h>

namespace uvak::base {
namespace {

TEST(Utf8Validity, ValidityAtEveryPositionOfTheWordLoop)
{
    // The ASCII fast path reads 32 and 8 bytes at a time: a fault anywhere must still be seen.
    for (std::size_t length : {1u, 7u, 8u, 9u, 31u, 32u, 33u, 64u, 71u}) {
        std::string ascii(length, 'a');
        EXPECT_TRUE(is_valid_utf8(ascii));
        for (std::size_t k = 0; k < length; ++k) {
            for (std::string_view bad : {"\x80", "\xFF", "\xC3", "\xED\xA0\x80"}) {
                std::string s = ascii;
                s.replace(k, 1, bad);
                EXPECT_FALSE(is_valid_utf8(s)) << length << " " << k;
                EXPECT_EQ(valid_utf8_prefix(s), k);
            }
            std::string s = ascii;
            s.replace(k, 1, "\xC3\xA9");
            EXPECT_TRUE(is_valid_utf8(s));
        }
    }
    EXPECT_TRUE(is_valid_utf8(""));
}

// The prefix as the standard's definition gives it, one sequence at a time.
std::size_t reference_prefix(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const Utf8Sequence sequence = utf8_sequence(s, i);
        if (sequence.kind != Utf8Sequence::whole)
            return i;
        i += sequence.length;
    }
    return i;
}

TEST(Utf8Validity, ValidityOfTextOutsideAsciiAtEveryPositionOfTheVectorLoop)
{
    // Text of every sequence length, long enough for several 32-byte steps, with each kind of fault put
    // at every position: a step that sees a fault, or a sequence cut by the end of a step, must give
    // the same prefix as checking one sequence at a time.
    std::string text;
    while (text.size() < 200)
        text += "a\u00e9\u20ac\U0001F600z\u0416\uFFFD\U0010FFFF\n";
    ASSERT_TRUE(is_valid_utf8(text));
    const std::string_view faults[] = {"\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xC3", "\xE2\x82", "\xE0\x80\x80",
        "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
        "\xF0\x9F\x98", "\xFE", "\xFF", "\xC3\xA9\xA9"};
    for (std::size_t k = 0; k <= text.size(); ++k) {
        for (std::string_view fault : faults) {
            std::string inserted = text.substr(0, k) + std::string(fault) + text.substr(k);
            EXPECT_EQ(valid_utf8_prefix(inserted), reference_prefix(inserted)) << k << " " << fault.size();
            // The text cut at k, often inside a sequence.
            const std::string_view cut = std::string_view(text).substr(0, k);
            EXPECT_EQ(valid_utf8_prefix(cut), reference_prefix(cut)) << k;
        }
    }
}

TEST(Utf8Validity, SequencesAreWholeCutOrInvalidWithTheDecodersLength)
{
    // The length of a fault is what the Encoding Standard's decoder replaces with one U+FFFD.
    const struct {
        std::string_view bytes;
        Utf8Sequence::Kind kind;
        unsigned length;
    } cases[] = {
        {"a", Utf8Sequence::whole, 1},
        {"\xC3\xA9", Utf8Sequence::whole, 2},
        {"\xF4\x8F\xBF\xBF", Utf8Sequence::whole, 4},
        {"\xC3", Utf8Sequence::cut, 1},
        {"\xF0\x9F\x98", Utf8Sequence::cut, 3},
        {"\xE2\x82"
         "A",
            Utf8Sequence::invalid, 2},
        {"\xFF", Utf8Sequence::invalid, 1},
        {"\xC0\x80", Utf8Sequence::invalid, 1},
        {"\xE0\x80\x80", Utf8Sequence::invalid, 1},
        {"\xED\xA0\x80", Utf8Sequence::invalid, 1},
        {"\xF4\x90\x80\x80", Utf8Sequence::invalid, 1},
    };
    for (const auto& c : cases) {
        const Utf8Sequence sequence = utf8_sequence(c.bytes, 0);
        EXPECT_EQ(sequence.kind, c.kind) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(sequence.length, c.length) << ::testing::PrintToString(c.bytes);
    }
}

// Each length's first and last code point, and the replacement character: the encoder agrees with the
// validity check and with the compiler's own UTF-8.
TEST(Utf8Encoding, EveryLengthAtItsBoundaries)
{
    const std::pair<char32_t, std::string> cases[] = {
        {U'\0', std::string(1, '\0')},
        {U'\x7F', "\x7F"},
        {U'\x80', "\u0080"},
        {U'\x7FF', "\u07FF"},
        {U'\x800', "\u0800"},
        {U'\xFFFD', "\uFFFD"},
        {U'\xFFFF', "\uFFFF"},
        {U'\x10000', "\U00010000"},
        {U'\x10FFFF', "\U0010FFFF"},
    };
    for (const auto& [cp, utf8] : cases) {
        std::string out = "a";
        append_utf8(out, cp);
        EXPECT_EQ(out, "a" + utf8) << std::hex << std::uint32_t(cp);
        EXPECT_TRUE(is_valid_utf8(out));
        unsigned char bytes[4];
        EXPECT_EQ(encode_utf8(cp, bytes), utf8.size());
    }
}

// One unit per character below U+10000, two above, whatever the number of bytes.
TEST(Utf16Length, CountsTheUnitsOfWholeCharacters)
{
    const std::pair<std::string_view, std::uint64_t> cases[] = {
        {"", 0},
        {"abc\n", 4},
        {"é", 1},
        {"€", 1},
        {"😀", 2},
        {"a😀é\r\n€", 7},
    };
    for (const auto& [text, units] : cases)
        EXPECT_EQ(utf16_length(text), OffsetUtf16{units}) << text;
    EXPECT_EQ(utf16_width(0xF0), OffsetUtf16{2});
    EXPECT_EQ(utf16_width('a'), OffsetUtf16{1});
}

} // namespace
} // namespace uvak::base
