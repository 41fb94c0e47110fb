/*
 * Checks the counting, normalising and applying of line breaks. Counting is tested first against a
 * table of small texts, then against a plain scan of random ones. The conversion tests compare the
 * resulting text, and for `normalize_eol` also the address of its storage, since it promises not
 * to allocate.
 */
#include "editor/backend/textio/line_breaks.hh"

#include <gtest/gtest.h>

#include <random>

namespace uvak::textio {
namespace {

struct BreakCase {
    const char* text;
    BreakCounts counts;
    Eol dominant;
    bool mixed;
};

TEST(LineBreaks, CountsChooseTheDominantStyle)
{
    // On a little-endian host the rows of exactly eight bytes go through the word loop, and the
    // shorter ones are counted wholly by the bytewise tail.
    const BreakCase cases[] = {
        {"", {0, 0, 0}, Eol::Lf, false},
        {"abc", {0, 0, 0}, Eol::Lf, false},
        {"a\nb\n", {2, 0, 0}, Eol::Lf, false},
        {"a\r\nb\r\n", {0, 2, 0}, Eol::Crlf, false},
        {"a\rb\r", {0, 0, 2}, Eol::Cr, false},
        {"a\r\nb\nc\rd", {1, 1, 1}, Eol::Lf, true}, // LF wins every tie
        {"a\r\nb\rc\rd", {0, 1, 2}, Eol::Cr, true},
        {"a\r\nb\rc", {0, 1, 1}, Eol::Crlf, true}, // CRLF wins a tie with CR
        {"\r\r\n\n", {1, 1, 1}, Eol::Lf, true},    // CR, CRLF, LF
        {"\n\r", {1, 0, 1}, Eol::Lf, true},
        {"\r", {0, 0, 1}, Eol::Cr, false},
        {"a\r\n\r\nb\nc", {1, 2, 0}, Eol::Crlf, true},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const BreakCounts counts = count_breaks(c.text);
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(counts.dominant(), c.dominant);
        EXPECT_EQ(counts.mixed(), c.mixed);
    }
}

// Counting runs eight bytes at a time; a pair may straddle two words or a word and the tail.
TEST(LineBreaks, CountsAgreeWithAByteByByteScanAtEveryAlignment)
{
    // The fixed seed makes each run test the same texts, so a failure can be repeated.
    std::mt19937 random(7);
    const char alphabet[] = {'\r', '\n', 'a'};
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 39, which covers zero to four whole words with every tail length
        // from 0 to 7. Two of the three letters are break characters, so pairs often fall across a
        // boundary.
        std::string text(random() % 40, 'a');
        for (char& c : text)
            c = alphabet[random() % 3];
        BreakCounts expected;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n')
                ++expected.lf;
            else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++expected.crlf, ++i;
            else if (text[i] == '\r')
                ++expected.cr;
        }
        ASSERT_EQ(count_breaks(text), expected) << testing::PrintToString(text);
    }
}

TEST(LineBreaks, NormalizeMakesEveryBreakOneLf)
{
    // The closing CR, CR LF, CR are three breaks, hence three LFs after the "d".
    EXPECT_EQ(normalize_eol("a\r\nb\nc\rd\r\r\n\r"), "a\nb\nc\nd\n\n\n");
    EXPECT_EQ(normalize_eol("\r\n"), "\n");
    EXPECT_EQ(normalize_eol(""), "");
}

TEST(LineBreaks, NormalizeGivesTheStringBackWithoutCopying)
{
    // A thousand characters do not fit in a string's internal buffer, so the text is on the heap
    // and moving the string keeps its address. A short string would change address even without an
    // allocation.
    std::string text(1000, 'x');
    text += "\nend";
    const char* storage = text.data();
    const std::string out = normalize_eol(std::move(text));
    EXPECT_EQ(out.data(), storage);

    std::string with_cr(1000, 'x');
    with_cr += "\r\nend";
    const char* cr_storage = with_cr.data();
    const std::string rewritten = normalize_eol(std::move(with_cr));
    EXPECT_EQ(rewritten.data(), cr_storage); // rewritten where it lies
    EXPECT_EQ(rewritten, std::string(1000, 'x') + "\nend");
}

TEST(LineBreaks, ApplyTurnsLfIntoTheChosenStyle)
{
    EXPECT_EQ(apply_eol("a\nb\n\n", Eol::Lf), "a\nb\n\n");
    EXPECT_EQ(apply_eol("a\nb\n\n", Eol::Cr), "a\rb\r\r");
    EXPECT_EQ(apply_eol("a\nb\n\n", Eol::Crlf), "a\r\nb\r\n\r\n");
    EXPECT_EQ(apply_eol("\n", Eol::Crlf), "\r\n");
    EXPECT_EQ(apply_eol("none", Eol::Crlf), "none");
}

} // namespace
} // namespace uvak::textio
