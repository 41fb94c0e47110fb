#include "base/utf8.hh"
#include "editor/backend/textio/path_text.hh"

#include <gtest/gtest.h>

#include <random>

namespace uvak::textio {
namespace {

using namespace std::string_literals;

TEST(PathText, BytesToTextAndBack)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"/tmp/notes.txt", "/tmp/notes.txt"},
        {"/tmp/\xc3\xa9t\xc3\xa9", "/tmp/\u00e9t\u00e9"},
        {"/tmp/\xf0\x9f\x98\x80", "/tmp/\U0001F600"},
        // Latin-1 bytes of a name unpacked from an old archive.
        {"caf\xe9.txt", "caf\uF7E9.txt"},
        {"\x80\xff", "\uF780\uF7FF"},
        // A sequence cut short: each of its bytes on its own.
        {"a\xe2\x82", "a\uF7E2\uF782"},
        {"\xe2\x82/", "\uF7E2\uF782/"},
        // Overlong, surrogate and beyond U+10FFFF sequences are not valid UTF-8.
        {"\xc0\xaf", "\uF7C0\uF7AF"},
        {"\xed\xa0\x80", "\uF7ED\uF7A0\uF780"},
        {"\xf4\x90\x80\x80", "\uF7F4\uF790\uF780\uF780"},
        // Valid UTF-8 spelling an escape character is escaped byte by byte, so that it reads back.
        {"\uF7E9", "\uF7EF\uF79F\uF7A9"},
        {"\uF780\uF7FF", "\uF7EF\uF79E\uF780\uF7EF\uF79F\uF7BF"},
        // Private-use characters outside the escapes are ordinary text.
        {"\uF77F\uF800\uE000", "\uF77F\uF800\uE000"},
        {"a\0b"s, "a\0b"s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_text(c.bytes), c.text) << testing::PrintToString(c.bytes);
        EXPECT_EQ(path_bytes(c.text), c.bytes) << testing::PrintToString(c.text);
    }
}

TEST(PathText, EveryByteStringComesBackExactly)
{
    // Bytes drawn mostly from the ranges that make and break UTF-8 sequences and escapes.
    const std::string alphabet = "a/.\x80\x9e\x9f\xa9\xbf\xc2\xc3\xe2\xed\xef\xf0\xf4\xf5\xff";
    std::mt19937 random(20261214);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(random() % 12, '\0');
        for (char& b : bytes)
            b = random() % 4 == 0 ? char(random() % 256) : alphabet[random() % alphabet.size()];
        const std::string text = path_text(bytes);
        ASSERT_TRUE(base::is_valid_utf8(text)) << testing::PrintToString(bytes);
        ASSERT_EQ(path_bytes(text), bytes) << testing::PrintToString(bytes);
    }
}

TEST(PathText, FilePathKeepsTheTextItWasGiven)
{
    // Text naming an escape character that spells valid UTF-8 is not the canonical form of its bytes.
    const FilePath given = FilePath::from_text("\uF7C3\uF7A9.txt");
    EXPECT_EQ(given.bytes, "\xc3\xa9.txt");
    EXPECT_EQ(given.shown, "\uF7C3\uF7A9.txt");

    const FilePath raw("caf\xe9.txt");
    EXPECT_EQ(raw.bytes, "caf\xe9.txt");
    EXPECT_EQ(raw.shown, "caf\uF7E9.txt");
}

} // namespace
} // namespace uvak::textio
