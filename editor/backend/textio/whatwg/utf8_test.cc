/*
 * Pins down how many U+FFFD malformed UTF-8 yields when decoded, and the offset at which encoding
 * stops.
 */
#include "editor/backend/textio/whatwg/utf8.hh"

#include <gtest/gtest.h>

#include "editor/backend/textio/whatwg/codec_cases.hh"

namespace uvak::whatwg {
namespace {

using testing::DecodeCase;
using testing::EncodeCase;

TEST(Utf8, DecodesReplacingEachMaximalSubpart)
{
    // A truncated but so far valid prefix gives one U+FFFD, as F0 9F 98 does. A byte that cannot
    // follow its lead ends the subpart at once, so E0 80 80 gives three. In the last case F1 80
    // 80, E1 80 and C2 give one each.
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

TEST(Utf8, EncodesValidTextAndStopsWhereItIsNot)
{
    // The stop is the start of the bad sequence: E2 82 stops at 2, its lead byte, and none of it
    // is written.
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
