/*
 * Runs the single-byte codecs through the shared decode and encode calls: first every byte of
 * every table, then fixed samples, then inputs that slide upper bytes across the block boundaries
 * of the ASCII copy. Decode returns true when it met an error and has still written U+FFFD in its
 * place; encode returns nullopt, or the offset in the UTF-8 text where it stopped. Both append to
 * their output, so the loops start from an empty string, or from "x" to prove that earlier content
 * survives.
 */
#include "editor/backend/textio/whatwg/single_byte.hh"

#include <gtest/gtest.h>

#include "editor/backend/textio/whatwg/codec_cases.hh"
#include "editor/backend/textio/whatwg/encoding_id.hh"

namespace uvak::whatwg {
namespace {

using testing::DecodeCase;
using testing::EncodeCase;

TEST(SingleByte, EveryTableRoundTrips)
{
    // Each byte decodes to its index entry and that encodes back to the byte; a byte without
    // entry is an error. The number of such holes per encoding is the standard's.
    struct Holes {
        Id id;
        int count;
    };
    const Holes holes[] = {
        {Id::Iso8859_3, 7},
        {Id::Iso8859_6, 45},
        {Id::Iso8859_7, 3},
        {Id::Iso8859_8, 36},
        {Id::Iso8859_8I, 36},
        {Id::Windows874, 8},
        {Id::Windows1253, 3},
        {Id::Windows1255, 10},
        {Id::Windows1257, 2},
    };
    // Steps through the enum by value, so the ids from Ibm866 to XMacCyrillic must stay contiguous
    // and single-byte. An id added between them is tested as well, and must have no holes unless
    // it is listed above.
    for (auto id = Id::Ibm866; id <= Id::XMacCyrillic; id = static_cast<Id>(static_cast<int>(id) + 1)) {
        const Encoding& e = encoding_of(id);
        int errors = 0;
        // An int counter, because an unsigned char would wrap from 255 to 0 and never end the
        // loop.
        for (int b = 0; b < 256; ++b) {
            std::string byte(1, static_cast<char>(b));
            std::string text;
            if (decode(e, byte, text)) {
                // Holes may only lie in the upper half: every table must map all of ASCII.
                EXPECT_GE(b, 0x80);
                EXPECT_EQ(text, "\uFFFD");
                ++errors;
                continue;
            }
            std::string back;
            EXPECT_EQ(encode(e, text, back), std::nullopt) << e.name() << " " << b;
            EXPECT_EQ(back, byte) << e.name() << " " << b;
        }
        int expected = 0;
        for (const Holes& h : holes)
            if (h.id == id)
                expected = h.count;
        EXPECT_EQ(errors, expected) << e.name();
    }
}

TEST(SingleByte, Decodes)
{
    const DecodeCase cases[] = {
        {"windows-1252", "63 61 66 E9 20 80", "caf\u00E9 \u20AC", false},
        {"windows-1252", "81 9D", "\u0081\u009D", false},
        {"iso-8859-1", "A4", "\u00A4", false},
        {"iso-8859-15", "A4", "\u20AC", false},
        {"iso-8859-2", "A1 B1", "\u0104\u0105", false},
        {"iso-8859-3", "41 A5 42", "A\uFFFDB", true},
        {"iso-8859-16", "A4", "\u20AC", false},
        {"koi8-r", "F0 D2 C9 D7 C5 D4", "\u041F\u0440\u0438\u0432\u0435\u0442", false},
        {"windows-1251", "CF F0 E8 E2 E5 F2", "\u041F\u0440\u0438\u0432\u0435\u0442", false},
        {"ibm866", "80", "\u0410", false},
        {"macintosh", "80 FF", "\u00C4\u02C7", false},
        {"x-mac-cyrillic", "FF", "\u20AC", false},
        {"iso-8859-8-i", "E0", "\u05D0", false},
        {"windows-874", "A1", "\u0E01", false},
        {"windows-1253", "C1 AA", "\u0391\uFFFD", true},
    };
    for (const auto& c : cases)
        testing::expect_decodes(c);
}

TEST(SingleByte, EncodesOrStopsAtTheFirstUnmappable)
{
    // The last field counts UTF-8 bytes, not characters: two é take two bytes each, so the third
    // character stops at 4. The expected bytes are those written before the stop.
    const EncodeCase cases[] = {
        {"windows-1252", "caf\u00E9 \u20AC", "63 61 66 E9 20 80", std::nullopt},
        {"windows-1252", "a\u0101b", "61", 1}, // ā starts at byte 1
        {"windows-1252", "\u00E9\u00E9\u65E5", "E9 E9", 4},
        {"windows-1252", "ab\U0001F600", "61 62", 2},
        {"iso-8859-15", "\u20AC\u00A4", "A4", 3},
        {"windows-1251", "\u041F\u0440\u0438\u0432\u0435\u0442", "CF F0 E8 E2 E5 F2", std::nullopt},
        {"koi8-u", "\u0491", "AD", std::nullopt},
    };
    for (const auto& c : cases)
        testing::expect_encodes(c);
}

TEST(SingleByte, UpperBytesAtEveryPositionOfTheWordLoop)
{
    // ASCII is copied eight or 32 bytes at a time: a letter, a hole or an unmappable character
    // anywhere must still be seen.
    const Encoding& cyrillic = *encoding_for_label("windows-1251");
    const Encoding& greek = *encoding_for_label("windows-1253");
    // 8, 32 and 64 fill whole blocks, 9, 17 and 33 leave one byte over, and 71 is two 32-byte
    // steps plus seven single bytes.
    for (std::size_t length : {1u, 8u, 9u, 17u, 24u, 32u, 33u, 64u, 71u}) {
        for (std::size_t k = 0; k < length; ++k) {
            std::string bytes(length, 'a');
            bytes[k] = '\xC0';
            std::string text;
            EXPECT_FALSE(decode(cyrillic, bytes, text));
            EXPECT_EQ(text, std::string(k, 'a') + "\u0410" + std::string(length - k - 1, 'a'));
            std::string back;
            EXPECT_EQ(encode(cyrillic, text, back), std::nullopt);
            EXPECT_EQ(back, bytes);

            bytes[k] = '\xAA'; // no entry in windows-1253
            // Replaces the letter at k, so the input still holds exactly one upper byte.
            text.clear();
            EXPECT_TRUE(decode(greek, bytes, text));
            EXPECT_EQ(text, std::string(k, 'a') + "\uFFFD" + std::string(length - k - 1, 'a'));

            // Only ASCII precedes the é, so the stop offset equals k.
            std::string unmappable = std::string(k, 'a') + "\u00E9" + std::string(length - k - 1, 'a');
            std::string written = "x";
            EXPECT_EQ(encode(cyrillic, unmappable, written), k);
            EXPECT_EQ(written, "x" + std::string(k, 'a'));
        }
    }
}

TEST(SingleByte, StepsWithFewOrManyLettersAboveAscii)
{
    // A 32-byte step is copied around a few letters and looked up byte by byte when it holds many: any
    // number of them, anywhere, decodes as the letters one at a time.
    const Encoding& western = *encoding_for_label("windows-1252");
    for (std::size_t count = 0; count <= 32; ++count) {
        for (std::size_t shift = 0; shift < 9; ++shift) {
            std::string bytes(100, 'a');
            std::string expected;
            for (std::size_t k = 0; k < bytes.size(); ++k) {
                // Puts letters at every third byte from `shift`: count 2 and shift 1 give
                // positions 1 and 4. Small counts leave a 32-byte step with few letters, large
                // ones fill it with ten or eleven. Positions past the 100 bytes are dropped, as
                // with count 32 and shift 8, where the last would be 101.
                const bool letter = k >= shift && k < shift + 3 * count && (k - shift) % 3 == 0;
                if (letter)
                    bytes[k] = '\xE9';
                expected += letter ? "\u00E9" : "a";
            }
            std::string text = "x";
            EXPECT_FALSE(decode(western, bytes, text));
            EXPECT_EQ(text, "x" + expected) << count << " " << shift;
        }
    }
}

} // namespace
} // namespace uvak::whatwg
