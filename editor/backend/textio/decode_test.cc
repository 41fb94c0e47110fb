/*
 * Checks decoding and encoding against tables that name the codec as text, so each row also goes
 * through Codec::parse. Decoding rows compare the text together with the loss flag, encoding rows
 * the bytes together with the stop offset. A separate test compares buffer addresses to prove that
 * valid UTF-8 is not copied.
 */
#include "editor/backend/textio/decode.hh"
#include "editor/backend/textio/encode.hh"

#include "editor/backend/textio/whatwg/encoding.hh"

#include <gtest/gtest.h>

namespace uvak::textio {
namespace {

struct DecodeCase {
    const char* codec;
    // A std::string and not a pointer, because UTF-16 rows hold NUL bytes that would end a C
    // string.
    std::string bytes;
    std::string text;
    bool lossy;
};

TEST(DecodeWith, TableOfBytesToText)
{
    using namespace std::string_literals;
    // Rows with NUL bytes need the s suffix to keep their full length. Some literals are split
    // because a hex escape takes in every hex digit that follows: \xBF directly before an a would
    // be read as one escape.
    const DecodeCase cases[] = {
        {"utf-8", "\xC3\xA9t\xC3\xA9", "été", false},
        {"utf-8",
            "\xEF\xBB\xBF"
            "a",
            "\xEF\xBB\xBF"
            "a",
            false}, // a mark is data here
        {"utf-8", "a\xE9t\xE9", "a\uFFFDt\uFFFD", true},
        {"utf-8", "\xF0\x9F\x98", "\uFFFD", true},             // one maximal invalid sequence
        {"utf-8", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", true}, // an encoded surrogate
        {"utf-16le", "A\0B\0C\0D\0"s, "ABCD", false},
        {"utf-16be", "\0A\0B\0C\0D"s, "ABCD", false},
        {"utf-16le", "A\0B\0C"s, "ABC", true}, // odd byte: a unit of its own
        {"utf-16be", "\0A\x01"s, "A\u0100", true},
        {"utf-16le", "\x3D\xD8\x00\xDE"s, "\U0001F600", false},
        {"utf-16be", "\xD8\x3D\xDE\x00"s, "\U0001F600", false},
        {"utf-16le",
            "\x3D\xD8"
            "A\0"s,
            "\uFFFD"
            "A",
            true},                                               // unpaired high surrogate
        {"utf-16le", "\x00\xDE\x3D\xD8"s, "\uFFFD\uFFFD", true}, // low before high
        {"utf-16le", "\x3D\xD8"s, "\uFFFD", true},
        {"utf-16le", "\xFE\xFF"s, "\uFFFE", false},
        {"utf-16le", "\xFD\xFF"s, "\uFFFD", false}, // a real U+FFFD loses nothing
        {"latin1", "\xE9t\xE9\x80\xFF\x00"s, "été\u0080ÿ\0"s, false},
        {"windows-1252", "\xE9t\xE9\x80", "été€", false},
        {"windows-1252", "\xEF\xBB\xBF", "ï»¿", false},
        {"shift_jis", "\x82\xA0", "あ", false},
        {"shift_jis", "\x82", "\uFFFD", true},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " " + testing::PrintToString(c.bytes));
        const std::optional<Codec> codec = Codec::parse(c.codec);
        // An unknown codec name ends the test here, before the optional is dereferenced.
        ASSERT_TRUE(codec);
        EXPECT_EQ(decode_with(*codec, c.bytes), (Decoded{c.text, c.lossy}));
    }
}

TEST(DecodeWith, ValidUtf8IsMovedThrough)
{
    // Long enough to live on the heap. A short string is stored inside the object itself, so even
    // a move would give its characters a new address.
    std::string bytes(4096, 'a');
    const char* storage = bytes.data();
    const Decoded out = decode_with(Codec::utf8(), std::move(bytes));
    EXPECT_EQ(out.text.data(), storage);
}

struct EncodeCase {
    const char* codec;
    std::string text;
    std::string bytes;
    // Counted in bytes of the UTF-8 text; empty when everything was encoded.
    std::optional<std::size_t> stop;
};

TEST(EncodeWith, TableOfTextToBytes)
{
    using namespace std::string_literals;
    const EncodeCase cases[] = {
        {"utf-8", "été", "\xC3\xA9t\xC3\xA9", {}},
        {"utf-16le", "A\U0001F600", "A\0\x3D\xD8\x00\xDE"s, {}},
        {"utf-16be", "Aé", "\0A\0\xE9"s, {}},
        {"latin1", "été\u0080ÿ", "\xE9t\xE9\x80\xFF", {}},
        {"latin1", "ab€c", "ab", 2},
        {"windows-1252", "été€", "\xE9t\xE9\x80", {}},
        {"windows-1252", "xā", "x", 1},
        {"shift_jis", "aあ", "a\x82\xA0", {}},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " " + c.text);
        // Fresh for each row, since encode_with appends. After a stop it must hold the part before
        // the offset, as "ab" for "ab€c".
        std::string out;
        EXPECT_EQ(encode_with(*Codec::parse(c.codec), c.text, out), c.stop);
        EXPECT_EQ(out, c.bytes);
    }
}

} // namespace
} // namespace uvak::textio
