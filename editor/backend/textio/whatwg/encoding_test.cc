/*
 * Checks label lookup, the agreement between the encoding list, the Ids and the names, and the
 * conversions that belong to no larger codec family. The label tests also guard the order that the
 * binary search and the Id-indexed array depend on. The last tests run whole conversions to see
 * that output is appended to existing text and survives being written in several blocks.
 */
#include "editor/backend/textio/whatwg/encoding.hh"

#include <gtest/gtest.h>

#include "editor/backend/textio/whatwg/codec_cases.hh"
#include "editor/backend/textio/whatwg/encoding_id.hh"
#include "editor/backend/textio/whatwg/label_table.hh"

namespace uvak::whatwg {
namespace {

using testing::DecodeCase;
using testing::EncodeCase;

TEST(Labels, FindTheirEncoding)
{
    struct Case {
        std::string_view label;
        std::string_view name; // empty: no encoding
    };
    // The rows cover trimming, case folding, aliases and near misses. The row with an explicit
    // size of 6 keeps its NUL inside the view, so the key has six bytes and differs from "utf-8".
    // The 47-byte label is longer than the lookup's 32-byte buffer and must be refused by its
    // length.
    const Case cases[] = {
        {"utf-8", "UTF-8"},
        {" \t\n\f\rUTF-8 \r\n", "UTF-8"},
        {"unicode-1-1-utf-8", "UTF-8"},
        {"x-unicode20utf8", "UTF-8"},
        {"Latin1", "windows-1252"},
        {"ISO-8859-1", "windows-1252"},
        {"ascii", "windows-1252"},
        {"us-ascii", "windows-1252"},
        {"cp819", "windows-1252"},
        {"l1", "windows-1252"},
        {"iso-8859-9", "windows-1254"},
        {"iso-8859-11", "windows-874"},
        {"tis-620", "windows-874"},
        {"iso-8859-8-i", "ISO-8859-8-I"},
        {"visual", "ISO-8859-8"},
        {"koi8-ru", "KOI8-U"},
        {"koi8_r", "KOI8-R"},
        {"x-mac-ukrainian", "x-mac-cyrillic"},
        {"mac", "macintosh"},
        {"gb2312", "GBK"},
        {"chinese", "GBK"},
        {"GB18030", "gb18030"},
        {"big5-hkscs", "Big5"},
        {"ms932", "Shift_JIS"},
        {"windows-31j", "Shift_JIS"},
        {"csiso2022jp", "ISO-2022-JP"},
        {"x-euc-jp", "EUC-JP"},
        {"windows-949", "EUC-KR"},
        {"ks_c_5601-1987", "EUC-KR"},
        {"utf-16", "UTF-16LE"},
        {"ucs-2", "UTF-16LE"},
        {"unicodefffe", "UTF-16BE"},
        {"hz-gb-2312", "replacement"},
        {"iso-2022-kr", "replacement"},
        {"replacement", "replacement"},
        {"x-user-defined", "x-user-defined"},
        // Not labels:
        {"", ""},
        {"   ", ""},
        {"utf-8x", ""},
        {"windows_1252", ""},
        {"utf 8", ""},
        {"\vutf-8", ""},       // vertical tab is not ASCII whitespace here
        {"\xC2\xA0utf-8", ""}, // nor is U+00A0
        {std::string_view("utf-8\0", 6), ""},
        {"iso-8859-1-and-a-label-longer-than-any-real-one", ""},
        {"utf-32", ""},
    };
    for (const Case& c : cases) {
        const Encoding* e = encoding_for_label(c.label);
        if (c.name.empty()) {
            EXPECT_EQ(e, nullptr) << "[" << c.label << "]";
        } else {
            // Fatal, because the next line dereferences the pointer; a missing label therefore
            // ends the whole test.
            ASSERT_NE(e, nullptr) << "[" << c.label << "]";
            EXPECT_EQ(e->name(), c.name) << "[" << c.label << "]";
        }
    }
}

TEST(Labels, EveryEncodingIsFoundByItsNameAndIsUnique)
{
    auto all = all_encodings();
    ASSERT_EQ(all.size(), 40u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // A name must also be a label once folded, as "Shift_JIS" becomes "shift_jis". Pointers
        // are compared, which shows that lookup returns the one shared object and not an equal
        // copy.
        EXPECT_EQ(encoding_for_label(all[i]->name()), all[i]) << all[i]->name();
        // List position, Id and object must agree in both directions, since the library converts
        // between them with plain casts.
        EXPECT_EQ(&encoding_of(static_cast<Id>(i)), all[i]);
        EXPECT_EQ(id_of(*all[i]), static_cast<Id>(i));
    }
    // The enum follows the standard's order, as the generated names do.
    EXPECT_EQ(encoding_of(Id::Iso8859_8I).name(), "ISO-8859-8-I");
    // The upper end of the single-byte range; an Id misplaced around it would send an encoding to
    // the wrong codec.
    EXPECT_EQ(encoding_of(Id::XMacCyrillic).name(), "x-mac-cyrillic");
    EXPECT_EQ(encoding_of(Id::Gbk).name(), "GBK");
    EXPECT_EQ(encoding_of(Id::EucKr).name(), "EUC-KR");
    EXPECT_EQ(encoding_of(Id::XUserDefined).name(), "x-user-defined");
    EXPECT_EQ(utf_8().name(), "UTF-8");
    EXPECT_EQ(utf_16le().name(), "UTF-16LE");
    EXPECT_EQ(utf_16be().name(), "UTF-16BE");
    EXPECT_EQ(windows_1252().name(), "windows-1252");
    EXPECT_EQ(replacement().name(), "replacement");
    EXPECT_EQ(x_user_defined().name(), "x-user-defined");
}

TEST(Labels, TableIsSortedForTheBinarySearch)
{
    // Strictly less, so a duplicate label fails as well as a misplaced one.
    for (std::size_t i = 1; i < labels::label_count; ++i)
        EXPECT_LT(labels::table[i - 1].label, labels::table[i].label);
}

TEST(Replacement, AnyInputIsOneError)
{
    // Eight bytes give the same single U+FFFD as one byte does, and empty input gives no error.
    const DecodeCase cases[] = {
        {"replacement", "", "", false},
        {"replacement", "41", "\uFFFD", true},
        {"iso-2022-cn", "1B 24 29 41 0E 41 41 0F", "\uFFFD", true},
    };
    for (const auto& c : cases)
        testing::expect_decodes(c);
    const EncodeCase encodes[] = {
        {"replacement", "", "", std::nullopt},
        {"replacement", "a", "", 0},
    };
    for (const auto& c : encodes)
        testing::expect_encodes(c);
}

TEST(XUserDefined, UpperBytesArePrivateUse)
{
    // Upper bytes map to 0xF780 + (byte - 0x80), so 0xFF gives 0xF780 + 0x7F = U+F7FF.
    testing::expect_decodes({"x-user-defined", "41 80 FF", "A\uF780\uF7FF", false});
    const EncodeCase encodes[] = {
        {"x-user-defined", "A\uF780\uF7FF", "41 80 FF", std::nullopt},
        {"x-user-defined", "A\u00E9", "41", 1},
        {"x-user-defined", "\uF800", "", 0},
    };
    for (const auto& c : encodes)
        testing::expect_encodes(c);
}

TEST(Decode, AppendsToWhatTheStringHolds)
{
    // windows-1252 takes the single-byte path, which receives the string without a ByteSink and so
    // has to append by itself.
    std::string out = "avant ";
    EXPECT_FALSE(decode(windows_1252(), "\xE9t\xE9", out));
    EXPECT_EQ(out, "avant \u00E9t\u00E9");
    std::string bytes = "deja ";
    // An empty optional converts to false, so this expects that the encoder did not stop.
    EXPECT_FALSE(encode(windows_1252(), "\u00E9t\u00E9", bytes));
    EXPECT_EQ(bytes, "deja \xE9t\xE9");
}

TEST(Decode, LargeInputsCrossTheOutputBuffer)
{
    // Many times the sink's block size, with a character split across every block boundary.
    std::string bytes;
    // Each round adds three bytes here and four bytes of UTF-8, so the text reaches 80000 bytes
    // against a sink buffer of 16384.
    for (int i = 0; i < 20000; ++i)
        bytes += "a\xA4\xA2";
    std::string text;
    EXPECT_FALSE(decode(*encoding_for_label("euc-jp"), bytes, text));
    std::string expected;
    for (int i = 0; i < 20000; ++i)
        expected += "a\u3042";
    EXPECT_EQ(text, expected);
    std::string back;
    // The way back writes 60000 bytes, so the encoder has to flush in mid-text too.
    EXPECT_FALSE(encode(*encoding_for_label("euc-jp"), text, back));
    EXPECT_EQ(back, bytes);
}

} // namespace
} // namespace uvak::whatwg
