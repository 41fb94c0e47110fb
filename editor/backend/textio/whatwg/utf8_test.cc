#include "editor/backend/textio/whatwg/utf8.hh"

#include <gtest/gtest.h>

#include "editor/backend/textio/whatwg/codec_cases.hh"

namespace uvak::whatwg {
namespace {

using testing::DecodeCase;
using testing::EncodeCase;

TEST(Utf8, DecodesReplacingEachMaximalSubpart)
{
    const DecodeCase cases[] = {
        {"utf-8", "", "", false},
        {"utf-8", "41 C3 A9 E2 82 AC F0 9F 98 80", "A\u00E9\u20AC\U0001F600", false},
        {"utf-8", "EF BB BF 41", "\uFEFFA", false}, // a byte-order mark is data
        {"utf-8", "C3", "\uFFFD", true},
        {"utf-8", "E2 82", "\uFFFD", true},
        {"utf-8", "F0 9F 98", "\uFFFD", true},
        {"utf-8", "E2 82 41", "\uFFFDA", true},
        {"utf-8", "41 E2 82 41 E2", "A\uFFFDA\uFFFD", true},
        {"utf-8", "80", "\uFFFD", true},
        {"utf-8", "FF FE", "\uFFFD\uFFFD", true},
        {"utf-8", "C0 80", "\uFFFD\uFFFD", true},                   // overlong
        {"utf-8", "E0 80 80", "\uFFFD\uFFFD\uFFFD", true},          // overlong
        {"utf-8", "ED A0 80", "\uFFFD\uFFFD\uFFFD", true},          // surrogate
        {"utf-8", "F4 90 80 80", "\uFFFD\uFFFD\uFFFD\uFFFD", true}, // above U+10FFFF
        {"utf-8", "F4 8F BF BF", "\U0010FFFF", false},
        {"utf-8", "61 F1 80 80 E1 80 C2 62 80 63 80 BF 64", "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd", true},
    };
    for (const auto& c : cases)
        testing::expect_decodes(c);
}

TEST(Utf8, ValidityAtEveryPositionOfTheWordLoop)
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
        const Scalar scalar = read_scalar(s, i);
        if (scalar.length == 0)
            return i;
        i += scalar.length;
    }
    return i;
}

TEST(Utf8, ValidityOfTextOutsideAsciiAtEveryPositionOfTheVectorLoop)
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

TEST(Utf8, EncodesValidTextAndStopsWhereItIsNot)
{
    const EncodeCase cases[] = {
        {"utf-8", "A\u00E9\U0001F600", "41 C3 A9 F0 9F 98 80", std::nullopt},
        {"utf-8", "ab\xFF", "61 62", 2},
        {"utf-8", "ab\xE2\x82", "61 62", 2},
    };
    for (const auto& c : cases)
        testing::expect_encodes(c);
}

} // namespace
} // namespace uvak::whatwg
