/*
 * Pins the text and JSON that callers of the codec's records receive. Labels are parsed into
 * codecs, line endings go to JSON and back, and records and errors are serialised and compared as
 * exact strings. A reordered key, a newly written empty field or a reworded message therefore
 * fails here. The tests share no state and can run in any order.
 */
#include "editor/backend/textio/records.hh"

#include "editor/backend/textio/whatwg/encoding.hh"

#include <gtest/gtest.h>

#include <cerrno>

namespace uvak::textio {
namespace {

// `kind` defaults to Other, so a row for a legacy encoding gives two values only. When `name` is
// null, `kind` is not looked at.
struct LabelCase {
    const char* label;
    const char* name; // nullptr: no codec
    Codec::Kind kind = Codec::Kind::Other;
};

TEST(CodecParse, NamesTheCodecOfEveryKindOfLabel)
{
    // Near-identical labels separate here: "latin1" keeps ISO-8859-1 while "l1" and "ascii" give
    // windows-1252, and an underscore is accepted in "utf_8" but not in "windows_1252". The fifth
    // row surrounds its label with non-ASCII spaces, which are trimmed too.
    const LabelCase cases[] = {
        {"UTF-8", "UTF-8", Codec::Kind::Utf8},
        {"utf8", "UTF-8", Codec::Kind::Utf8},
        {"utf_8", "UTF-8", Codec::Kind::Utf8},
        {"  utf-8\t", "UTF-8", Codec::Kind::Utf8},
        {"\u00A0utf-8\u3000", "UTF-8", Codec::Kind::Utf8},
        {"unicode-1-1-utf-8", "UTF-8", Codec::Kind::Utf8},
        {"UTF-16", "UTF-16LE", Codec::Kind::Utf16Le},
        {"utf_16le", "UTF-16LE", Codec::Kind::Utf16Le},
        {"UTF-16BE", "UTF-16BE", Codec::Kind::Utf16Be},
        {"unicodefffe", "UTF-16BE", Codec::Kind::Utf16Be},
        {"ISO-8859-1", "ISO-8859-1", Codec::Kind::Latin1},
        {"Iso_8859-1", "ISO-8859-1", Codec::Kind::Latin1},
        {"LATIN1", "ISO-8859-1", Codec::Kind::Latin1},
        {"latin-1", "ISO-8859-1", Codec::Kind::Latin1},
        {"iso8859_1", "ISO-8859-1", Codec::Kind::Latin1},
        {"l1", "windows-1252"},
        {"cp819", "windows-1252"},
        {"ascii", "windows-1252"},
        {"Windows-1252", "windows-1252"},
        {"shift_jis", "Shift_JIS"},
        {" GB18030 ", "gb18030"},
        {"koi8-r", "KOI8-R"},
        {"windows_1252", nullptr},
        {"x-user-defined", nullptr},
        {"replacement", nullptr},
        {"iso-2022-kr", nullptr}, // a label of the replacement encoding
        {"klingon", nullptr},
        {"", nullptr},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<Codec> codec = Codec::parse(c.label);
        if (c.name == nullptr) {
            EXPECT_FALSE(codec);
            continue;
        }
        // An assertion, not an expectation: the lines below dereference the optional, so an empty
        // one must end the test first.
        ASSERT_TRUE(codec);
        EXPECT_EQ(codec->kind, c.kind);
        EXPECT_EQ(codec->name(), c.name);
    }
}

TEST(Eol, JsonRoundTripAndRefusals)
{
    std::string detail;
    for (Eol eol : {Eol::Lf, Eol::Crlf, Eol::Cr}) {
        // The conversion goes through the `to_json` overload for Eol, so both directions are
        // exercised.
        const nlohmann::json j = eol;
        EXPECT_EQ(eol_from_json(j, detail), eol);
    }
    EXPECT_EQ(nlohmann::json(Eol::Crlf), "crlf");

    // Matching is case-sensitive, and the refused string is quoted as it was given.
    EXPECT_FALSE(eol_from_json("CRLF", detail));
    EXPECT_EQ(detail, "unknown variant `CRLF`, expected one of `lf`, `crlf`, `cr`");
    EXPECT_FALSE(eol_from_json(3, detail));
    EXPECT_EQ(detail, "invalid type: integer `3`, expected string or map");
    EXPECT_FALSE(eol_from_json(nullptr, detail));
    EXPECT_EQ(detail, "invalid type: null, expected string or map");
}

TEST(Records, SerialiseInFieldOrderAndLeaveOutAbsentFields)
{
    // The initialiser stops at `readonly`. `leftover`, `digest` and `rewritten` keep their
    // defaults, and none of the three may appear as a key.
    Opened opened{"a\nb", "UTF-8", true, Eol::Crlf, true, false, Stat{true, 1700000000123, 4}, true};
    EXPECT_EQ(nlohmann::ordered_json(opened).dump(),
        R"({"text":"a\nb","encoding":"UTF-8","bom":true,"eol":"crlf","mixed_eol":true,"lossy":false,)"
        R"("stat":{"exists":true,"mtime":1700000000123,"size":4},"readonly":true})");
    opened.leftover = "/d/.a.uvaktext-recovery";
    EXPECT_TRUE(
        nlohmann::ordered_json(opened).dump().ends_with(R"("readonly":true,"leftover":"/d/.a.uvaktext-recovery"})"));

    EXPECT_EQ(nlohmann::ordered_json(TextError::binary()).dump(),
        R"({"code":"binary","message":"Ce fichier n'est pas un fichier texte (fichier binaire)."})");
    // 52428801 is 50 × 1048576 + 1: the message shows 50 while `size` carries the exact count.
    EXPECT_EQ(nlohmann::ordered_json(TextError::large("a.txt", 52428801)).dump(),
        R"({"code":"large","message":"« a.txt » fait 50 Mo : l'ouvrir peut être lent.","size":52428801})");
    // `size` is empty, so its key is missing between "message" and "ch" rather than null.
    TextError unmappable{"unmappable", "m", {}, "€", 2};
    EXPECT_EQ(nlohmann::ordered_json(unmappable).dump(), R"({"code":"unmappable","message":"m","ch":"€","line":2})");
}

TEST(TextErrorIo, ClassifiesSystemErrors)
{
    EXPECT_EQ(TextError::io("/x/a", SysError::from_errno(ENOENT)),
        (TextError{"notfound", "« /x/a » : fichier introuvable", {}, {}, {}}));
    EXPECT_EQ(TextError::io("a", SysError::from_errno(EACCES)).message, "« a » : accès refusé");
    EXPECT_EQ(TextError::io("a", SysError::from_errno(EPERM)).code, "permission");
    // EISDIR has no wording of its own: the message is built from the system's text and number,
    // and the code falls back to "io".
    EXPECT_EQ(TextError::io("a", SysError::from_errno(EISDIR)),
        (TextError{
            "io", "« a » : " + describe_errno(EISDIR) + " (os error " + std::to_string(EISDIR) + ")", {}, {}, {}}));
    EXPECT_EQ(describe_errno(ENOSPC), "No space left on device");
    EXPECT_EQ(TextError::io("a", SysError::message("c'est un dossier")).message, "« a » : c'est un dossier");
}

TEST(TextErrorSizes, RoundMebibytesDown)
{
    // 1073741825 is one byte over 1024 MiB, and 104857599 one byte short of 100 MiB. Rounding to
    // nearest would pass the first and turn the second into 100.
    EXPECT_EQ(TextError::huge("g", 1073741825).message, "« g » est trop volumineux (1024 Mo) pour UvakText.");
    EXPECT_EQ(TextError::large("g", 104857599).message, "« g » fait 99 Mo : l'ouvrir peut être lent.");
}

} // namespace
} // namespace uvak::textio
