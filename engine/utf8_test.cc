#include "engine/utf8.hh"

#include <gtest/gtest.h>

namespace uvak::engine {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart)
{
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"café ✓ 𝄞", "café ✓ 𝄞"},
        {"a\xE2\x82"
         "b",
            "a" + r + "b"},                  // a cut three-byte sequence: one replacement
        {"\xF0\x90\x80", r},                 // cut by the end
        {"\xC0\xAF", r + r},                 // never a lead byte, then a lone continuation
        {"\xED\xA0\x80", r + r + r},         // surrogates are not characters
        {"\xF4\x90\x80\x80", r + r + r + r}, // beyond U+10FFFF
        {"\xFF"
         "a\xFE",
            r + "a" + r},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
}

} // namespace
} // namespace uvak::engine
