#include "editor/backend/textio/whatwg/gb18030.hh"

#include <gtest/gtest.h>

#include "editor/backend/textio/whatwg/codec_cases.hh"

namespace uvak::whatwg {
namespace {

using testing::DecodeCase;
using testing::EncodeCase;

TEST(Gb18030, Decodes)
{
    const DecodeCase cases[] = {
        {"gbk", "C4 E3 BA C3", "\u4F60\u597D", false},
        {"gb18030", "80 A2 E3", "\u20AC\u20AC", false},
        {"gb18030", "81 40 81 41", "\u4E02\u4E04", false},
        {"gb18030", "A3 A0", "\u3000", false},
        // Four-byte sequences through the ranges index.
        {"gb18030", "81 30 81 30", "\u0080", false},
        {"gbk", "81 30 81 30", "\u0080", false},
        {"gb18030", "81 35 F4 37", "\uE7C7", false},
        {"gb18030", "84 31 A4 39", "\uFFFF", false},
        {"gb18030", "90 30 81 30", "\U00010000", false},
        {"gb18030", "E3 32 9A 35", "\U0010FFFF", false},
        {"gb18030", "E3 32 9A 36", "\uFFFD", true}, // past the last code point
        {"gb18030", "84 31 A5 30", "\uFFFD", true}, // between the ranges of the BMP and the others
        {"gb18030", "8F 39 FE 39", "\uFFFD", true},
        {"gb18030", "FE 39 FE 39", "\uFFFD", true}, // four bytes of no code point: one error, no bytes read again
        {"gb18030", "81 35 F4 36 81 35 F4 38", "\u1E3E\u1E40", false},
        {"gb18030", "83 36 C8 30", "\uE7C8", false},
        {"gb18030", "A1 AD A1 AB FE FE FE 40", "\u2026\uFF5E\uE4C5\uFA0C", false},
        // GB18030-2022.
        {"gb18030", "A6 D9 A6 DA A6 DB A6 DF A6 EC A6 F3", "\uFE10\uFE12\uFE11\uFE16\uFE17\uFE19", false},
        {"gbk", "FE 59 FE 61 FE A0", "\u9FB4\u9FB5\u9FBB", false},
        // Truncated at the end: one error for what is left.
        {"gb18030", "41 81", "A\uFFFD", true},
        {"gb18030", "81 30", "\uFFFD", true},
        {"gb18030", "81 30 81", "\uFFFD", true},
        {"gb18030", "81 30 FE", "\uFFFD", true},
        {"gb18030", "81 30 FF", "\uFFFD0\uFFFD", true},
        {"gb18030", "81 30 FE 29", "\uFFFD0\uFFFD)", true},
        {"gb18030", "81 28", "\uFFFD(", true},
        // Invalid in the middle: the bytes after the first are read again.
        {"gb18030", "81 30 41 30", "\uFFFD0A0", true},
        {"gb18030", "81 30 81 41", "\uFFFD0\u4E04", true},
        {"gb18030", "81 30 81 7F 42",
            "\uFFFD0\uFFFD\x7F"
            "B",
            true},
        {"gb18030", "81 7F 42",
            "\uFFFD\x7F"
            "B",
            true},
        {"gb18030", "81 FF 42", "\uFFFDB", true},
        {"gb18030", "FF 42", "\uFFFDB", true},
    };
    for (const auto& c : cases)
        testing::expect_decodes(c);
}

TEST(Gb18030, Encodes)
{
    const EncodeCase cases[] = {
        {"gb18030", "A\u4F60\u597D", "41 C4 E3 BA C3", std::nullopt},
        {"gb18030", "\u20AC", "A2 E3", std::nullopt},
        {"gbk", "\u20AC", "80", std::nullopt},
        {"gb18030", "\u3000", "A1 A1", std::nullopt},
        {"gb18030", "\u0080", "81 30 81 30", std::nullopt},
        {"gb18030", "\uE7C7", "81 35 F4 37", std::nullopt},
        {"gb18030", "\uFFFF", "84 31 A4 39", std::nullopt},
        {"gb18030", "\U00010000\U0010FFFF", "90 30 81 30 E3 32 9A 35", std::nullopt},
        {"gb18030", "a\uE5E5", "61", 1},
        {"gbk", "a\u0080", "61", 1},
        {"gbk", "\u4F60\U0001F600", "C4 E3", 3},
        // GB18030-2022: the new code points and the former private-use ones share two bytes.
        {"gb18030", "\uFE10\uE78D\u9FB4\uE81E\u9FBB\uE864", "A6 D9 A6 D9 FE 59 FE 59 FE A0 FE A0", std::nullopt},
        {"gbk", "\uFE19\uE796", "A6 F3 A6 F3", std::nullopt},
    };
    for (const auto& c : cases)
        testing::expect_encodes(c);
}

} // namespace
} // namespace uvak::whatwg
