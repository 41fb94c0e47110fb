/*
 * Runs tables of cases through the three Japanese codecs, decoding and encoding apart. A decode
 * row gives the encoding, the input bytes in hex, the expected text and whether an error is
 * reported. An encode row gives the text, the expected bytes and the offset where encoding stops,
 * or nullopt when it reaches the end.
 */
#include "editor/backend/textio/whatwg/japanese.hh"

#include <gtest/gtest.h>

#include "editor/backend/textio/whatwg/codec_cases.hh"

namespace uvak::whatwg {
namespace {

using testing::DecodeCase;
using testing::EncodeCase;

TEST(EucJp, Decodes)
{
    // The error rows differ in what is read again: 41 after a bad lead survives as "A", while E0
    // is swallowed with its lead. In 80 FF neither byte is a lead, so each has its own error.
    const DecodeCase cases[] = {
        {"euc-jp", "A4 A2 8E B1 8F B0 A1 5C", "\u3042\uFF71\u4E02\\", false},
        {"euc-jp", "A4", "\uFFFD", true},
        {"euc-jp", "8F", "\uFFFD", true},
        {"euc-jp", "8F B0", "\uFFFD", true},
        {"euc-jp", "8F B0 41", "\uFFFDA", true},
        {"euc-jp", "8E 41", "\uFFFDA", true},
        {"euc-jp", "8E E0", "\uFFFD", true},
        {"euc-jp", "A4 41", "\uFFFDA", true},
        {"euc-jp", "80 FF", "\uFFFD\uFFFD", true},
    };
    for (const auto& c : cases)
        testing::expect_decodes(c);
}

TEST(EucJp, Encodes)
{
    // U+2170 has pointer 91 * 94 + 80 = 8634, hence FC F1.
    const EncodeCase cases[] = {
        {"euc-jp", "\u3042\uFF71\u00A5\u203E", "A4 A2 8E B1 5C 7E", std::nullopt},
        {"euc-jp", "\u2212", "A1 DD", std::nullopt},
        {"euc-jp", "\u2170", "FC F1", std::nullopt}, // first pointer: the NEC-selected row
        {"euc-jp", "a\u4E02", "61", 1},              // JIS X 0212 is decoded only
    };
    for (const auto& c : cases)
        testing::expect_encodes(c);
}

TEST(Iso2022Jp, DecodesStateChanges)
{
    // Ending in the two-byte, Roman or katakana state is no error; only an unfinished character or
    // escape is. An escape that cuts off a character gives one error, not two, because the lead
    // byte already cleared the output flag.
    const DecodeCase cases[] = {
        {"iso-2022-jp", "61 1B 24 42 46 7C 4B 5C 1B 28 42 62", "a\u65E5\u672Cb", false},
        {"iso-2022-jp", "1B 24 40 46 7C", "\u65E5", false},
        {"iso-2022-jp", "1B 28 4A 5C 7E 41", "\u00A5\u203EA", false},
        {"iso-2022-jp", "1B 28 49 21 5F", "\uFF61\uFF9F", false}, {"iso-2022-jp", "5C 7E", "\\~", false},
        // Errors.
        {"iso-2022-jp", "0E 0F 80", "\uFFFD\uFFFD\uFFFD", true},
        {"iso-2022-jp", "1B 24 42 1B 28 42 41", "\uFFFDA", true}, // an escape right after another
        {"iso-2022-jp", "1B 24 42 46", "\uFFFD", true},           // the end inside a character
        {"iso-2022-jp", "1B 24 42 46 7C 46", "\u65E5\uFFFD", true},
        {"iso-2022-jp", "1B 24 42 46 1B 28 42 41", "\uFFFDA", true},
        {"iso-2022-jp", "1B 24 42 21 21 0A", "\u3000\uFFFD", true}, // no line feed in two-byte mode
        {"iso-2022-jp", "1B 24 42 46 0A 41", "\uFFFD\uFFFD", true}, // 46 0A fails; 41 then lacks its trail
        {"iso-2022-jp", "1B", "\uFFFD", true},
        {"iso-2022-jp", "41 1B 24", "A\uFFFD$", true}, // the escape's lead is read again
        {"iso-2022-jp", "1B 28 43 41", "\uFFFD(CA", true},
        {"iso-2022-jp", "1B 28 49 1B 24", "\uFFFD\uFF64", true}, // ... in the katakana state
        {"iso-2022-jp", "1B 28 49 60", "\uFFFD", true},
        {"iso-2022-jp", "1B 24 42 75 21", "\uFFFD", true}, // no entry at that pointer
    };
    for (const auto& c : cases)
        testing::expect_decodes(c);
}

TEST(Iso2022Jp, EncodesAndEndsInAscii)
{
    // Stop offsets count UTF-8 bytes of the input: 2 after U+00A5, 3 after U+65E5. The rows that
    // stop after a state change still expect the closing 1B 28 42.
    const EncodeCase cases[] = {
        {"iso-2022-jp", "a\u65E5\u672Cb", "61 1B 24 42 46 7C 4B 5C 1B 28 42 62", std::nullopt},
        {"iso-2022-jp", "\u65E5", "1B 24 42 46 7C 1B 28 42", std::nullopt},
        {"iso-2022-jp", "\u00A5", "1B 28 4A 5C 1B 28 42", std::nullopt},
        {"iso-2022-jp", "\u00A5a\\", "1B 28 4A 5C 61 1B 28 42 5C", std::nullopt},
        {"iso-2022-jp", "\uFF71\u2212", "1B 24 42 25 22 21 5D 1B 28 42", std::nullopt},
        {"iso-2022-jp", "\x0E", "", 0},
        {"iso-2022-jp", "\u00A5\x1B", "1B 28 4A 5C 1B 28 42", 2},
        {"iso-2022-jp", "\u65E5\x1B", "1B 24 42 46 7C 1B 28 42", 3},
        {"iso-2022-jp", "\u65E5\u00E9", "1B 24 42 46 7C 1B 28 42", 3},
        {"iso-2022-jp", "a\u4E02", "61", 1},
    };
    for (const auto& c : cases)
        testing::expect_encodes(c);
}

TEST(ShiftJis, Decodes)
{
    // F0 40 and F9 FC are the two ends of the computed private-use range, pointers 8836 and 10715.
    // FA 40 is the very next pointer, 10716, and comes from the index again. After the lead 82,
    // the space is read again but FD is not.
    const DecodeCase cases[] = {
        {"shift_jis", "82 A0 B1 80 5C 7E", "\u3042\uFF71\u0080\\~", false},
        {"shift_jis", "F0 40 F9 FC", "\uE000\uE757", false}, // end-user-defined area
        {"shift_jis", "FA 40", "\u2170", false},
        {"shift_jis", "A0", "\uFFFD", true},
        {"shift_jis", "FD FE FF", "\uFFFD\uFFFD\uFFFD", true},
        {"shift_jis", "82", "\uFFFD", true},
        {"shift_jis", "82 20", "\uFFFD ", true},
        {"shift_jis", "82 FD", "\uFFFD", true},
        {"shift_jis", "41 82", "A\uFFFD", true},
    };
    for (const auto& c : cases)
        testing::expect_decodes(c);
}

TEST(ShiftJis, EncodesWithTheEncoderIndexRules)
{
    // The last row stops at 6, after two characters of three UTF-8 bytes each, and keeps the bytes
    // written for them.
    const EncodeCase cases[] = {
        {"shift_jis", "\u3042\uFF71\u0080\u00A5\u203E", "82 A0 B1 80 5C 7E", std::nullopt},
        {"shift_jis", "\u2212", "81 7C", std::nullopt},
        {"shift_jis", "\u2170", "FA 40", std::nullopt}, // the IBM row, not the NEC-selected one
        {"shift_jis", "a\uE000", "61", 1},              // end-user-defined: decoded only
        {"shift_jis", "\u65E5\u672C\U0001F600", "93 FA 96 7B", 6},
    };
    for (const auto& c : cases)
        testing::expect_encodes(c);
}

} // namespace
} // namespace uvak::whatwg
