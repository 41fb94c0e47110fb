/*
 * Tests the guess in three layers: the mapping from detector names to encodings, the sampling that
 * decides which bytes the detector reads, and the whole path on real sentences. For the last,
 * UTF-8 text is encoded with a known encoding, guessed from the bytes alone and decoded with the
 * guess, and must come back unchanged. The large inputs exceed the sample budget, so they depend
 * on the sampler finding the few lines that matter.
 */
#include "editor/backend/textio/legacy_guess.hh"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace uvak::textio {
namespace {

TEST(LegacyGuess, DetectorNamesMapToUsableEncodings)
{
    struct Case {
        std::string_view detector;
        std::string_view encoding;
    };
    // The first four names are translated by the alias table; the usable names after them are
    // looked up as labels directly. The expected side is the encoding's own name, which can differ
    // from the label: ISO-8859-1 is a label of windows-1252.
    const Case cases[] = {
        {"UHC", "EUC-KR"},
        {"MAC-CYRILLIC", "x-mac-cyrillic"},
        {"TIS-620", "windows-874"},
        {"ISO-8859-11", "windows-874"},
        {"SHIFT_JIS", "Shift_JIS"},
        {"EUC-JP", "EUC-JP"},
        {"ISO-2022-JP", "ISO-2022-JP"},
        {"BIG5", "Big5"},
        {"GB18030", "gb18030"},
        {"EUC-KR", "EUC-KR"},
        {"KOI8-R", "KOI8-R"},
        {"IBM866", "IBM866"},
        {"WINDOWS-1251", "windows-1251"},
        {"ISO-8859-1", "windows-1252"},
        {"ISO-8859-9", "windows-1254"},
        {"ISO-8859-16", "ISO-8859-16"},
        // Never the replacement encoding, UTF-8 or UTF-16; nothing usable gives windows-1252.
        {"ISO-2022-KR", "windows-1252"},
        {"ISO-2022-CN", "windows-1252"},
        {"HZ-GB-2312", "windows-1252"},
        {"UTF-8", "windows-1252"},
        {"UTF-16", "windows-1252"},
        {"UTF-32", "windows-1252"},
        {"ASCII", "windows-1252"},
        {"x-user-defined", "windows-1252"},
        {"EUC-TW", "windows-1252"},
        {"MAC-CENTRALEUROPE", "windows-1252"},
        {"", "windows-1252"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(legacy_encoding_for(c.detector).name(), c.encoding) << c.detector;
}

TEST(LegacyGuess, SmallInputsAreReadWhole)
{
    // An input that fits is returned as it is, without the line feed that sampled lines get.
    EXPECT_EQ(legacy_sample("caf\xE9", 16), "caf\xE9");
    std::string exact(64, 'a');
    // A size equal to the budget still counts as fitting. The line filter would have returned
    // nothing for this plain ASCII.
    EXPECT_EQ(legacy_sample(exact, 64), exact);
    // The Latin-1 bytes of "été" open as a single-byte encoding.
    const whatwg::Encoding& e = guess_legacy("\xE9t\xE9");
    std::string text;
    // Three bytes are too little to expect one particular encoding, so the test asks only for a
    // guess that decodes them without errors.
    EXPECT_FALSE(whatwg::decode(e, "\xE9t\xE9", text));
    EXPECT_NE(&e, &whatwg::utf_8());
}

TEST(LegacyGuess, SampleKeepsOnlyLinesWithUpperBytesOrEscapes)
{
    // About 68 KB in total against a budget of 1024 bytes, which forces sampling.
    std::string bytes;
    for (int i = 0; i < 2000; ++i)
        bytes += "plain ascii line\n";
    bytes += "caf\xE9 cr\xE8me\n";
    for (int i = 0; i < 2000; ++i)
        bytes += "plain ascii line\n";
    // Every byte of this line is below 0x80, so only the ESC makes the sampler keep it.
    bytes += "\x1B$BF|\x1B(B\n";
    std::string sample = legacy_sample(bytes, 1024);
    // The lines keep their order in the input. The first holds two accented letters but appears
    // once, because the search resumes at the end of a line already taken.
    EXPECT_EQ(sample, "caf\xE9 cr\xE8me\n\x1B$BF|\x1B(B\n");
}

TEST(LegacyGuess, SampleStaysWithinItsBudgetAndCutsLongLinesAtSpaces)
{
    std::string line;
    // 3000 times 8 bytes make a line of 24000 bytes, far longer than the 4096 the sampler takes at
    // once, so it has to be cut.
    for (int i = 0; i < 3000; ++i)
        line += "mot \xE9t\xE9 ";
    // The runs of x and y hold nothing worth sampling, so the sample can come only from the line
    // between them.
    std::string bytes = std::string(200000, 'x') + "\n" + line + "\n" + std::string(200000, 'y');
    std::string sample = legacy_sample(bytes, 4096);
    // The first cut alone is 4096 bytes long; the line feed added after it goes over the budget
    // and is trimmed off again.
    EXPECT_LE(sample.size(), 4096u);
    EXPECT_GT(sample.size(), 1000u);
    EXPECT_NE(sample.front(), ' ');
    EXPECT_NE(sample.find("\xE9t\xE9"), std::string::npos);
}

TEST(LegacyGuess, SampleOfAFileWithoutLineBreaksTakesOneScan)
{
    // 16 MiB on one line with an accented letter every 64 bytes.
    std::string bytes;
    bytes.reserve(16u << 20);
    while (bytes.size() < (16u << 20))
        bytes += "The caf\xE9 opens at nine and closes late in summer evenings, ok ";
    // With no line feed to stop at, the extent of each piece is set by the sampler's window and
    // not by the length of the file.
    std::string sample = legacy_sample(bytes, 64 * 1024);
    EXPECT_LE(sample.size(), 64u * 1024);
    // At least half of the budget must be used, so the sample may not shrink to a few fragments
    // around single letters.
    EXPECT_GT(sample.size(), 32u * 1024);
    std::string text;
    // The guess uses its own default budget of 128 KiB and not the 64 KiB above, and has to hold
    // for all of the 16 MiB.
    EXPECT_FALSE(whatwg::decode(guess_legacy(bytes), bytes, text));
}

// Text in a legacy encoding, as bytes: the lines are kept in UTF-8 here and encoded with the
// encoding under test.
struct Language {
    // Must be a label that encoding_for_label finds, since the tests dereference its result.
    std::string_view label;
    std::string_view lines;
};

// Each text may use only characters its encoding can represent. That is why the Russian lines for
// koi8-r lack the dash that the windows-1251 ones have. Otherwise these two rows share their
// sentences, so the guess has to tell the encodings apart by the bytes. The œ in the first row
// exists in windows-1252 but not in ISO-8859-1.
const Language languages[] = {
    {"windows-1252",
        "Les \u00E9l\u00E8ves \u00E9taient tr\u00E8s contents de l'\u00E9t\u00E9 pass\u00E9 \u00E0 la mer.\n"
        "O\u00F9 \u00EAtes-vous all\u00E9s ? D\u00E9j\u00E0, \u00E7a commen\u00E7ait \u00E0 \u00EAtre long, "
        "na\u00EFvet\u00E9 et c\u0153ur.\n"
        "Le ma\u00EEtre d'h\u00F4tel a pr\u00E9par\u00E9 une cr\u00E8me br\u00FBl\u00E9e pour No\u00EBl.\n"},
    {"windows-1251",
        "\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 \u044D\u0442\u0438\u0445 "
        "\u043C\u044F\u0433\u043A\u0438\u0445 \u0444\u0440\u0430\u043D\u0446\u0443\u0437\u0441\u043A\u0438\u0445 "
        "\u0431\u0443\u043B\u043E\u043A, \u0434\u0430 \u0432\u044B\u043F\u0435\u0439 \u0447\u0430\u044E.\n"
        "\u041C\u043E\u0441\u043A\u0432\u0430 \u2014 \u0441\u0442\u043E\u043B\u0438\u0446\u0430 "
        "\u0420\u043E\u0441\u0441\u0438\u0438, \u043A\u0440\u0443\u043F\u043D\u0435\u0439\u0448\u0438\u0439 "
        "\u0433\u043E\u0440\u043E\u0434 \u0441\u0442\u0440\u0430\u043D\u044B.\n"},
    {"koi8-r",
        "\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 \u044D\u0442\u0438\u0445 "
        "\u043C\u044F\u0433\u043A\u0438\u0445 \u0444\u0440\u0430\u043D\u0446\u0443\u0437\u0441\u043A\u0438\u0445 "
        "\u0431\u0443\u043B\u043E\u043A, \u0434\u0430 \u0432\u044B\u043F\u0435\u0439 \u0447\u0430\u044E.\n"
        "\u041C\u043E\u0441\u043A\u0432\u0430 \u0441\u0442\u043E\u043B\u0438\u0446\u0430 "
        "\u0420\u043E\u0441\u0441\u0438\u0438, \u043A\u0440\u0443\u043F\u043D\u0435\u0439\u0448\u0438\u0439 "
        "\u0433\u043E\u0440\u043E\u0434 \u0441\u0442\u0440\u0430\u043D\u044B.\n"},
    {"shift_jis",
        "\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059\u3002\u6771\u4EAC\u306F\u65E5\u672C\u306E"
        "\u9996\u90FD\u3067\u3001\u591A\u304F\u306E\u4EBA\u3005\u304C\u4F4F\u3093\u3067\u3044\u307E\u3059\u3002\n"
        "\u4ECA\u65E5\u306F\u3068\u3066\u3082\u3044\u3044\u5929\u6C17\u3067\u3059\u306D\u3002"
        "\u30AB\u30BF\u30AB\u30CA\u3082\u3072\u3089\u304C\u306A\u3082\u4F7F\u3044\u307E\u3059\u3002\n"},
    {"windows-1253",
        "\u0397 \u0395\u03BB\u03BB\u03AC\u03B4\u03B1 \u03B5\u03AF\u03BD\u03B1\u03B9 \u03BC\u03B9\u03B1 "
        "\u03C7\u03CE\u03C1\u03B1 \u03C4\u03B7\u03C2 \u03BD\u03BF\u03C4\u03B9\u03BF\u03B1\u03BD\u03B1\u03C4\u03BF"
        "\u03BB\u03B9\u03BA\u03AE\u03C2 \u0395\u03C5\u03C1\u03CE\u03C0\u03B7\u03C2.\n"
        "\u0397 \u0391\u03B8\u03AE\u03BD\u03B1 \u03B5\u03AF\u03BD\u03B1\u03B9 \u03B7 \u03C0\u03C1\u03C9\u03C4"
        "\u03B5\u03CD\u03BF\u03C5\u03C3\u03B1 \u03BA\u03B1\u03B9 \u03B7 \u03BC\u03B5\u03B3\u03B1\u03BB\u03CD"
        "\u03C4\u03B5\u03C1\u03B7 \u03C0\u03CC\u03BB\u03B7 \u03C4\u03B7\u03C2 \u03C7\u03CE\u03C1\u03B1\u03C2.\n"},
    {"windows-1250",
        "P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148 \u00FAp\u011Bl \u010F\u00E1belsk\u00E9 "
        "\u00F3dy. \u010Cesk\u00E1 republika le\u017E\u00ED ve st\u0159edn\u00ED Evrop\u011B.\n"
        "Praha je hlavn\u00ED m\u011Bsto a \u0161\u00EDroce zn\u00E1m\u00E1 \u010Desk\u00E1 "
        "metropole s mnoha v\u011B\u017Eemi a mosty.\n"},
};

// Adds whole lines until the size is reached, so the result can be slightly longer than asked for.
// It holds no byte that the sampler wants.
std::string ascii_lines(std::size_t bytes)
{
    std::string s;
    for (int n = 0; s.size() < bytes; ++n)
        s += "line " + std::to_string(n) + ": the quick brown fox jumps over the lazy dog\n";
    return s;
}

// A failure here means that the sample text does not fit the encoding, and says nothing about the
// guess.
std::string encoded(const whatwg::Encoding& e, std::string_view text)
{
    std::string bytes;
    EXPECT_EQ(whatwg::encode(e, text, bytes), std::nullopt) << e.name();
    return bytes;
}

// The guess must decode the file exactly: the text comes back unchanged and without errors.
void expect_recognised(const whatwg::Encoding& e, const std::string& utf8, const char* layout)
{
    // From here on the guess sees only bytes; the encoding they were made with is used just in the
    // failure messages.
    std::string bytes = encoded(e, utf8);
    const whatwg::Encoding& guess = guess_legacy(bytes);
    std::string text;
    bool errors = whatwg::decode(guess, bytes, text);
    EXPECT_FALSE(errors) << e.name() << " " << layout << ": guessed " << guess.name();
    // Decoding without errors is not enough, as a wrong single-byte encoding can turn the same
    // bytes into other letters. The comparison is made inside EXPECT_TRUE, so a mismatch prints
    // the names and not megabytes of text.
    EXPECT_TRUE(text == utf8) << e.name() << " " << layout << ": guessed " << guess.name();
}

TEST(LegacyGuess, RecognisesTextThatComesAfterMegabytesOfAscii)
{
    // 3 MiB is many times the sample budget, so reading only the start of the file would show the
    // detector nothing but ASCII. The sampler's earlier parts find nothing and leave their shares
    // to the part that holds the text.
    const std::string prefix = ascii_lines(3 << 20);
    for (const Language& l : languages) {
        std::string utf8 = prefix;
        for (int i = 0; i < 8; ++i)
            utf8 += l.lines;
        expect_recognised(*whatwg::encoding_for_label(l.label), utf8, "late");
    }
}

TEST(LegacyGuess, RecognisesTextSpreadThinly)
{
    // Twelve fillers of 300 KiB make about 3.5 MiB with a short passage after each. The sampler
    // has to skip the filler and gather the passages from across the whole input.
    const std::string filler = ascii_lines(300 << 10);
    for (const Language& l : languages) {
        std::string utf8;
        for (int i = 0; i < 12; ++i) {
            utf8 += filler;
            utf8 += l.lines;
        }
        expect_recognised(*whatwg::encoding_for_label(l.label), utf8, "thin");
    }
}

} // namespace
} // namespace uvak::textio
