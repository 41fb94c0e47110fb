#include "editor/backend/textio/round_trip.hh"

#include "editor/backend/textio/decode.hh"
#include "editor/backend/textio/read.hh"
#include "tests/support/scratch_dir.hh"

#include <gtest/gtest.h>

namespace uvak::textio {
namespace {

struct RoundTripCase {
    const char* label;
    std::string bytes;
    std::uint64_t rewritten;
};

TEST(RewrittenCharacters, TableOfBytesThatSaveBackOrNot)
{
    const RoundTripCase cases[] = {
        {"Big5", "\xA4\x51 = ten\n", 0},                 // the code its encoder writes
        {"Big5", "\xA2\xCC = ten\n", 1},                 // its duplicate, written as A4 51
        {"Big5", "a\n\xA2\xCC\xA4\x51\xA2\xCC\nb\n", 2}, // counted on the lines that differ only
        {"Big5", "x\x8E\xCDy", 1},                       // a Hong Kong code, written with another one
        {"Big5", "\x88\x62!", 2},                        // one code read as two characters
        {"Shift_JIS", "\xFA\x40 \xEE\xEF", 1},           // IBM's row kept, NEC's copy of it rewritten
        {"windows-1252", "caf\xE9 \x80 \x81\r\n", 0},
        {"EUC-KR", "\xC7\xD1\xB1\xDB\n", 0},
        {"ISO-2022-JP", "\x1B$B\x30\x21\x1B(B\n", 0},
        {"ISO-2022-JP", "ok\n\x1B$@\x30\x21\x1B(B!\n", 2}, // an older designation: its line counts whole
        {"UTF-8", "\xC3\xA9", 0},
    };
    for (const auto& c : cases) {
        const Codec codec = *Codec::parse(c.label);
        const Decoded decoded = decode_with(codec, c.bytes);
        ASSERT_FALSE(decoded.lossy) << c.label << " " << c.bytes;
        EXPECT_EQ(rewritten_characters(codec, c.bytes, decoded.text), c.rewritten) << c.label << " " << c.bytes;
    }
}

// Reading such a file says so; the same file read as UTF-16 or UTF-8 pays nothing and says nothing.
TEST(RewrittenCharacters, ReadFileTellsHowManyCharactersASaveWouldChange)
{
    test_support::ScratchDir dir;
    const std::string big5 = dir.write("tutor.txt", "\xA2\xCC\xA4\x51 \x8E\xCD\n");
    auto opened = read_file(big5, std::string_view("Big5"), false);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value().rewritten, 2u);
    auto utf8 = read_file(dir.write("u.txt", "\xE5\x8D\x81\n"), std::nullopt, false);
    ASSERT_TRUE(utf8);
    EXPECT_EQ(utf8.value().rewritten, 0u);
}

} // namespace
} // namespace uvak::textio
