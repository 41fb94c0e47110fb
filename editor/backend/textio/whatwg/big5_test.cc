#include "editor/backend/textio/whatwg/big5.hh"

#include <gtest/gtest.h>

#include "editor/backend/textio/whatwg/codec_cases.hh"

namespace uvak::whatwg {
namespace {

using testing::DecodeCase;
using testing::EncodeCase;

TEST(Big5, Decodes)
{
    const DecodeCase cases[] = {
        {"big5", "A4 40 41", "\u4E00A", false},
        {"big5", "87 40 88 40 FE FE", "\u43F0\u31C0\u79D4", false},
        {"big5", "87 45 C8 7A", "\U00027267\U000200CC", false}, // plane 2
        // Four pointers decode to two code points each.
        {"big5", "88 62 88 64 88 A3 88 A5", "\u00CA\u0304\u00CA\u030C\u00EA\u0304\u00EA\u030C", false},
        {"big5", "A4", "\uFFFD", true},
        {"big5", "A4 30", "\uFFFD0", true}, // the ASCII byte is read again
        {"big5", "A4 FF 41", "\uFFFDA", true},
        {"big5", "80 41", "\uFFFDA", true},
        {"big5", "FF", "\uFFFD", true},
    };
    for (const auto& c : cases)
        testing::expect_decodes(c);
}

TEST(Big5, EncodesWithTheEncoderIndexRules)
{
    const EncodeCase cases[] = {
        {"big5", "a\u4E00", "61 A4 40", std::nullopt},
        {"big5", "\U000200CC", "C8 7A", std::nullopt},
        // The last pointer for these six.
        {"big5", "\u2550\u255E\u2561\u256A\u5341\u5345", "F9 F9 F9 E9 F9 EB F9 EA A4 51 A4 CA", std::nullopt},
        // Hong Kong extensions (pointers below 5024) decode but do not encode.
        {"big5", "a\u43F0", "61", 1},
        {"big5", "\u00CA", "", 0},
        {"big5", "\u4E00\U00027267", "A4 40", 3},
    };
    for (const auto& c : cases)
        testing::expect_encodes(c);
}

} // namespace
} // namespace uvak::whatwg
