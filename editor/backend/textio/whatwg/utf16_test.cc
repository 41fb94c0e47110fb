#include "editor/backend/textio/whatwg/utf16.hh"

#include <gtest/gtest.h>

#include "editor/backend/textio/whatwg/codec_cases.hh"

namespace uvak::whatwg {
namespace {

using testing::DecodeCase;
using testing::EncodeCase;

TEST(Utf16, Decodes)
{
    const DecodeCase cases[] = {
        {"utf-16le", "41 00 42 00", "AB", false}, {"utf-16be", "00 41 00 42", "AB", false},
        {"utf-16le", "FF FE 41 00", "\uFEFFA", false}, // a byte-order mark is data
        {"utf-16le", "FE FF", "\uFFFE", false}, {"utf-16le", "3D D8 00 DE", "\U0001F600", false},
        {"utf-16be", "D8 3D DE 00", "\U0001F600", false},
        {"utf-16le", "3D D8", "\uFFFD", true},        // lead surrogate at the end
        {"utf-16le", "3D D8 41 00", "\uFFFDA", true}, // lead without trail: the unit is read again
        {"utf-16le", "3D D8 3D D8 00 DE", "\uFFFD\U0001F600", true},
        {"utf-16le", "00 DE 41 00", "\uFFFDA", true}, // trail without lead
        {"utf-16le", "41", "\uFFFD", true},           // odd byte at the end
        {"utf-16le", "41 00 42", "A\uFFFD", true}, {"utf-16be", "00 41 00", "A\uFFFD", true},
        {"utf-16le", "3D D8 00", "\uFFFD", true}, // one error for both
    };
    for (const auto& c : cases)
        testing::expect_decodes(c);
}

TEST(Utf16, EncodesCodeUnitsInTheirByteOrder)
{
    const EncodeCase cases[] = {
        {"utf-16le", "A\U0001F600", "41 00 3D D8 00 DE", std::nullopt},
        {"utf-16be", "A\U0001F600", "00 41 D8 3D DE 00", std::nullopt},
        {"utf-16be", "A\xFF", "00 41", 1},
    };
    for (const auto& c : cases)
        testing::expect_encodes(c);
}

} // namespace
} // namespace uvak::whatwg
