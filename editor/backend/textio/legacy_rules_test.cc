#include "editor/backend/textio/legacy_rules.hh"

#include <gtest/gtest.h>

namespace uvak::textio {
namespace {

struct RuleCase {
    const char* what;
    std::string bytes;
    const char* answer; // the detector's, or none
    const char* expected;
};

// Each rule with a case it mends and a case it must leave alone.
TEST(MendLegacyGuess, TableOfByteSamples)
{
    const RuleCase cases[] = {
        // ISO-8859-x whose text would hold C1 controls: the windows sibling reads them as quotes and dashes.
        {"Lithuanian quotes", "\x84Labas rytas\x93, sak\xEB jis \x96 a\xE8i\xFB u\xFE \xF0i\xE0 dien\xE0.",
            "ISO-8859-13", "windows-1257"},
        {"Lithuanian without C1", "Labas rytas, sak\xEB jis, a\xE8i\xFB u\xFE \xF0i\xE0 dien\xE0.", "ISO-8859-13",
            "ISO-8859-13"},
        {"Polish without C1", "Dzie\xF1 dobry, \xB1", "ISO-8859-2", "ISO-8859-2"},
        // Mac Roman, which the detector never answers.
        {"French from a Mac", "Le caf\x8E cr\x8Fme et la cr\x8Fme br\x9El\x8Ee \x88 l'\x8Et\x8E.", "windows-1252",
            "macintosh"},
        {"German from a Mac", "Gr\x9F\xA7e aus K\x9Aln: sch\x9Ane \x80pfel f\x9Fr M\x9Fller.", "windows-1252",
            "macintosh"},
        {"French from Windows", "Le caf\xE9 cr\xE8me et la cr\xE8me br\xFBl\xE9e \xE0 l'\xE9t\xE9.", "windows-1252",
            "windows-1252"},
        // KOI8-U where KOI8-R is answered and the Ukrainian letters' places are used.
        {"Ukrainian",
            "\xF0\xD2\xC9\xD7\xA6\xD4, \xD1\xCB \xD3\xD0\xD2\xC1\xD7\xC9? \xB7\xD6\xC1\xCB \xA6 \xAD\xC1\xCE\xCF\xCB "
            "\xA4 \xD7 \xD3\xC1\xC4\xD5, \xA6 \xDD\xC5 \xA7\xD6\xC1.",
            "KOI8-R", "KOI8-U"},
        {"Russian", "\xF0\xD2\xC9\xD7\xC5\xD4, \xCB\xC1\xCB \xC4\xC5\xCC\xC1? \xE5\xD6\xC9\xCB \xC9 \xC5\xDD\xC5",
            "KOI8-R", "KOI8-R"},
        // The Greek pair, told apart by where each puts the capital alpha with tonos.
        {"Greek of Windows",
            "\xA2\xEB\xEB\xE7 \xEC\xE9\xE1 \xF6\xEF\xF1\xDC, \xEF \xA2\xF1\xE7\xF2 \xEA\xE1\xE9 \xE7 \xA2\xED\xED\xE1",
            "ISO-8859-7", "windows-1253"},
        {"Greek of ISO",
            "\xB6\xEB\xEB\xE7 \xEC\xE9\xE1 \xF6\xEF\xF1\xDC, \xEF \xB6\xF1\xE7\xF2 \xEA\xE1\xE9 \xE7 \xB6\xED\xED\xE1",
            "windows-1253", "ISO-8859-7"},
        // Short files the detector has no answer for.
        {"a short Polish line", "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1", nullptr, "windows-1250"},
        {"a short Hebrew line", "\xF9\xEC\xE5\xED \xF2\xE5\xEC\xED", nullptr, "windows-1255"},
        {"a short Greek line", "\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1 \xEA\xFC\xF3\xEC\xE5", nullptr, "windows-1253"},
        {"a short French line", "caf\xE9 cr\xE8me", nullptr, "windows-1252"},
        // A multi-byte answer that decodes is left alone.
        {"Japanese", "\x93\xFA\x96{\x8C\xEA\x82\xCC\x83e\x83L\x83X\x83g\x82\xC5\x82\xB7\x81B", "Shift_JIS",
            "Shift_JIS"},
    };
    for (const RuleCase& c : cases) {
        const whatwg::Encoding* answer = c.answer ? whatwg::encoding_for_label(c.answer) : nullptr;
        EXPECT_EQ(mend_legacy_guess(c.bytes, answer).name(), std::string_view(c.expected)) << c.what;
    }
}

TEST(Plausibility, WhatAWrongReadingShows)
{
    EXPECT_EQ(plausibility("Le café crème, l’été « déjà » — 42 €."), 0);
    EXPECT_EQ(plausibility("Caffè, però più città."), 0);
    EXPECT_LT(plausibility("Le cafÈ crËme"), 0);   // capitals inside words
    EXPECT_LT(plausibility("Gr\u00fc\u00a7e"), 0); // a symbol inside a word
    EXPECT_LT(plausibility("caf\u008e"), -5);      // a control character
    EXPECT_LT(plausibility("ПривіТ"), plausibility("Привіт"));
    EXPECT_LT(plausibility("Привіт ёжиkом"), plausibility("Привіт ёжиком"));
    EXPECT_GT(plausibility("שלום עולם"), plausibility("щмен тнмн"));
    EXPECT_LT(plausibility("ùìåí"), 0);                             // a word of accented letters alone
    EXPECT_LT(plausibility("ąčłō ēęū"), plausibility("ąčęėįšųūž")); // letters of no one alphabet
}

} // namespace
} // namespace uvak::textio
