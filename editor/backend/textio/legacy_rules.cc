#include "editor/backend/textio/legacy_rules.hh"

#include "editor/backend/textio/whatwg/utf8.hh"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace uvak::textio {

namespace {

const whatwg::Encoding& named(std::string_view label)
{
    return *whatwg::encoding_for_label(label);
}

// The share of the sample read for plausibility: enough for a verdict, bounded for large files.
constexpr std::size_t scored_bytes = 32 * 1024;

enum class Script : std::uint8_t { none, latin, greek, cyrillic, hebrew, arabic, thai, cjk };

struct Kind {
    bool letter = false;
    bool mark = false; // combining: belongs to the letter before it
    bool upper = false;
    bool accented = false; // a Latin letter outside ASCII
    bool control = false;
    bool symbol = false; // punctuation or a symbol outside ASCII
    Script script = Script::none;
};

Kind latin(bool upper, bool accented)
{
    Kind k;
    k.letter = true;
    k.upper = upper;
    k.accented = accented;
    k.script = Script::latin;
    return k;
}

// What the characters single-byte encodings decode to are.
Kind kind_of(char32_t c)
{
    Kind k;
    if (c < 0x80) {
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
            return latin(c < 'a', false);
        k.control = c < 0x20 ? !(c == '\t' || c == '\n' || c == '\r' || c == '\f') : c == 0x7F;
        return k;
    }
    if (c < 0xA0 || c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF)) {
        k.control = true;
        return k;
    }
    if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7)
        return latin(c < 0xDF, true);
    if (c >= 0x100 && c <= 0x17F) {
        // Pairs, capital first, but for the run 0139 to 0148 and from 0179 on, where the capital is odd.
        const bool odd_capitals = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        return latin(c == 0x178 || ((c % 2 == 1) == odd_capitals), true);
    }
    if (c == 0x192 || c == 0xFB01 || c == 0xFB02 || (c >= 0x218 && c <= 0x21B))
        return latin(c == 0x218 || c == 0x21A, true);
    if (c >= 0x386 && c <= 0x3CE && c != 0x387) {
        k.letter = true;
        k.upper = c <= 0x3AB;
        k.script = Script::greek;
        return k;
    }
    if (c >= 0x400 && c <= 0x4FF) {
        k.letter = true;
        k.upper = c <= 0x42F || (c >= 0x460 && c % 2 == 0);
        k.script = Script::cyrillic;
        return k;
    }
    if (c >= 0x5B0 && c <= 0x5C7) {
        k.mark = true;
        return k;
    }
    if (c >= 0x5D0 && c <= 0x5F2) {
        k.letter = true;
        k.script = Script::hebrew;
        return k;
    }
    if ((c >= 0x64B && c <= 0x652) || c == 0x670) {
        k.mark = true;
        return k;
    }
    if ((c >= 0x621 && c <= 0x64A) || (c >= 0x671 && c <= 0x6D3) || c == 0x6BE || c == 0x6C1) {
        k.letter = true;
        k.script = Script::arabic;
        return k;
    }
    if (c == 0xE31 || (c >= 0xE34 && c <= 0xE3A) || (c >= 0xE47 && c <= 0xE4E)) {
        k.mark = true;
        return k;
    }
    if (c >= 0xE01 && c <= 0xE46) {
        k.letter = true;
        k.script = Script::thai;
        return k;
    }
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) ||
        (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF66 && c <= 0xFF9F)) {
        k.letter = true;
        k.script = Script::cjk;
        return k;
    }
    // Hyphens, joiners, the middle dot of Catalan and the marks of Hebrew abbreviations are at home
    // inside words.
    if (c == 0x5BE || c == 0x5F3 || c == 0x5F4 || c == 0x2010 || c == 0x2011 || c == 0xB7 || c == 0x200C ||
        c == 0x200D || c == 0x200E || c == 0x200F)
        return k;
    k.symbol = true;
    return k;
}

// The accented letters of the languages written in Latin letters that legacy encodings serve, small
// letters only. A text's accented letters come from one of them; letters of several at once are the
// mark of a reading with the wrong encoding.
constexpr std::u32string_view alphabets[] = {
    U"àâæçéèêëîïôœùûüÿ",  // French
    U"äöüß",              // German
    U"áéíñóúü",           // Spanish
    U"àèéìíòóùú",         // Italian
    U"áâãàçéêíóôõúü",     // Portuguese
    U"éëïóöüèá",          // Dutch
    U"åäöé",              // Swedish, Finnish
    U"æøåé",              // Danish, Norwegian
    U"áðéíóúýþæö",        // Icelandic
    U"àçèéíïòóúü",        // Catalan
    U"ąćęłńóśźż",         // Polish
    U"áčďéěíňóřšťúůýž",   // Czech
    U"áäčďéíĺľňóôŕšťúýž", // Slovak
    U"čšžćđ",             // Slovenian, Croatian
    U"áéíóöőúüű",         // Hungarian
    U"ăâîșțşţ",           // Romanian
    U"çğıöşüâîû",         // Turkish
    U"ąčęėįšųūž",         // Lithuanian
    U"āčēģīķļņšūž",       // Latvian
    U"äõöüšž",            // Estonian
};

char32_t small(char32_t c)
{
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    if (c >= 0x100 && c <= 0x17F && kind_of(c).upper)
        return c == 0x178 ? 0xFF : c + 1;
    if (c == 0x218 || c == 0x21A)
        return c + 1;
    return c;
}

// How many of the accented letters (each counted once) the best fitting alphabet lacks.
long foreign_letters(std::u32string accented)
{
    std::sort(accented.begin(), accented.end());
    accented.erase(std::unique(accented.begin(), accented.end()), accented.end());
    long fewest = long(accented.size());
    for (std::u32string_view alphabet : alphabets) {
        long missing = 0;
        for (char32_t c : accented)
            missing += alphabet.find(c) == std::u32string_view::npos;
        fewest = std::min(fewest, missing);
    }
    return fewest;
}

bool member(std::initializer_list<std::string_view> names, const whatwg::Encoding& encoding)
{
    return std::find(names.begin(), names.end(), encoding.name()) != names.end();
}

// The legacy encodings the encoding menu offers.
bool on_the_menu(const whatwg::Encoding& encoding)
{
    return member({"windows-1252", "ISO-8859-15", "macintosh", "windows-1250", "ISO-8859-2", "windows-1251", "KOI8-R",
                      "windows-1253", "windows-1254", "windows-1255", "windows-1256", "windows-1257", "windows-874",
                      "Shift_JIS", "EUC-JP", "GBK", "gb18030", "Big5", "EUC-KR"},
        encoding);
}

// The script a single-byte encoding writes, beside ASCII; none for the others.
Script script_of(const whatwg::Encoding& encoding)
{
    const std::string_view name = encoding.name();
    if (member({"windows-1251", "KOI8-R", "KOI8-U", "IBM866", "ISO-8859-5", "x-mac-cyrillic"}, encoding))
        return Script::cyrillic;
    if (member({"windows-1253", "ISO-8859-7"}, encoding))
        return Script::greek;
    if (member({"windows-1255", "ISO-8859-8", "ISO-8859-8-I"}, encoding))
        return Script::hebrew;
    if (member({"windows-1256", "ISO-8859-6"}, encoding))
        return Script::arabic;
    if (name == "windows-874")
        return Script::thai;
    if (name.starts_with("windows-12") || name.starts_with("ISO-8859-") || name == "macintosh")
        return Script::latin;
    return Script::none;
}

bool multi_byte(const whatwg::Encoding& encoding)
{
    return member({"Big5", "EUC-JP", "ISO-2022-JP", "Shift_JIS", "EUC-KR", "gb18030", "GBK"}, encoding);
}

// The single-byte encodings of the encoding menu, with those the detector lacks or confuses.
std::vector<const whatwg::Encoding*> single_byte_candidates()
{
    std::vector<const whatwg::Encoding*> out;
    for (std::string_view name : {"windows-1252", "ISO-8859-15", "macintosh", "windows-1250", "ISO-8859-2",
             "windows-1251", "KOI8-R", "KOI8-U", "windows-1253", "ISO-8859-7", "windows-1254", "windows-1255",
             "windows-1256", "windows-1257", "ISO-8859-13", "windows-874"})
        out.push_back(&named(name));
    return out;
}

// The windows-125x sibling of an ISO-8859-x encoding.
const whatwg::Encoding* sibling_of(const whatwg::Encoding& encoding)
{
    struct Pair {
        std::string_view iso, windows;
    };
    constexpr Pair pairs[] = {{"ISO-8859-2", "windows-1250"}, {"ISO-8859-4", "windows-1257"},
        {"ISO-8859-6", "windows-1256"}, {"ISO-8859-7", "windows-1253"}, {"ISO-8859-8", "windows-1255"},
        {"ISO-8859-8-I", "windows-1255"}, {"ISO-8859-13", "windows-1257"}, {"ISO-8859-15", "windows-1252"},
        {"ISO-8859-16", "windows-1250"}};
    for (const Pair& pair : pairs)
        if (encoding.name() == pair.iso)
            return &named(pair.windows);
    return nullptr;
}

// Every byte 80 to 9F of the sample read as a printable character by `encoding`; none at all: false.
bool c1_bytes_printable_in(std::string_view sample, const whatwg::Encoding& encoding)
{
    std::array<bool, 32> seen{};
    bool any = false;
    for (unsigned char b : sample)
        if (b >= 0x80 && b < 0xA0)
            seen[b - 0x80] = any = true;
    if (!any)
        return false;
    for (unsigned b = 0; b < 32; ++b) {
        if (!seen[b])
            continue;
        std::string text;
        const char byte = char(0x80 + b);
        if (whatwg::decode(encoding, std::string_view(&byte, 1), text) ||
            kind_of(whatwg::read_scalar(text, 0).code_point).control)
            return false;
    }
    return true;
}

} // namespace

long plausibility(std::string_view text)
{
    long score = 0;
    Kind before; // the last character that is not a mark
    Script word_script = Script::none;
    std::size_t word_letters = 0, word_accented = 0;
    char32_t last_letter = 0;
    // Hebrew's final forms and Greek's final sigma end words, and only there.
    const auto final_form = [](char32_t c) {
        return c == 0x5DA || c == 0x5DD || c == 0x5DF || c == 0x5E3 || c == 0x5E5 || c == 0x3C2;
    };
    const auto end_word = [&] {
        if (word_letters >= 2 && word_accented == word_letters)
            score -= long(word_letters);
        if (word_letters >= 2 && final_form(last_letter))
            ++score;
        word_letters = word_accented = 0;
        word_script = Script::none;
    };
    std::u32string accented;
    char32_t last_symbol = 0;
    std::size_t i = 0;
    Kind pending_symbol_before; // the letter before a symbol, to know whether the symbol sits inside a word
    bool symbol_pending = false;
    while (i < text.size()) {
        const whatwg::Scalar s = whatwg::read_scalar(text, i);
        i += s.length == 0 ? 1 : s.length;
        const char32_t c = s.length == 0 ? 0xFFFD : s.code_point;
        const Kind k = kind_of(c);
        if (k.mark)
            continue;
        if (k.control)
            score -= 10;
        if (k.letter) {
            // A symbol between two letters, or one that opens a word without being an opening mark; a
            // closing quote is an apostrophe between Latin letters.
            const bool apostrophe =
                last_symbol == 0x2019 && pending_symbol_before.script == Script::latin && k.script == Script::latin;
            const bool opening = last_symbol == 0x2018 || last_symbol == 0x201C || last_symbol == 0xAB ||
                last_symbol == 0x201E || last_symbol == 0x201A || last_symbol == 0xA1 || last_symbol == 0xBF ||
                last_symbol == 0x2013 || last_symbol == 0x2014 || last_symbol == 0x2022 || last_symbol == 0xA7 ||
                last_symbol == 0xB0;
            if (symbol_pending && pending_symbol_before.letter && !apostrophe)
                score -= 3;
            else if (before.symbol && !before.letter && !opening && !apostrophe)
                score -= 2;
            symbol_pending = false;
            if (k.accented)
                accented.push_back(small(c));
            if (word_letters > 0) {
                if (k.script != word_script)
                    score -= 3;
                else if (k.upper && !before.upper && before.letter && (k.accented || k.script != Script::latin))
                    score -= 2;
                if (final_form(last_letter))
                    score -= 2;
            }
            last_letter = c;
            word_script = word_letters == 0 ? k.script : word_script;
            ++word_letters;
            word_accented += k.accented;
        } else {
            if (k.symbol && before.letter) {
                symbol_pending = true;
                pending_symbol_before = before;
            } else {
                symbol_pending = false;
            }
            last_symbol = k.symbol ? c : 0;
            if (!k.symbol)
                end_word();
        }
        before = k;
    }
    end_word();
    return score - 2 * foreign_letters(accented);
}

const whatwg::Encoding& mend_legacy_guess(std::string_view sample, const whatwg::Encoding* answer)
{
    // The detector's answer, as read, is what another reading must clearly beat; its sibling, when the
    // first rule applies, is what stays if none does.
    const whatwg::Encoding& detected = answer != nullptr ? *answer : whatwg::windows_1252();
    if (answer != nullptr)
        if (const whatwg::Encoding* sibling = sibling_of(*answer); sibling && c1_bytes_printable_in(sample, *sibling))
            answer = sibling;
    const whatwg::Encoding& fallback = answer != nullptr ? *answer : whatwg::windows_1252();
    const std::string_view scored = sample.substr(0, scored_bytes);
    // A multi-byte answer is left alone unless it cannot even decode the sample.
    if (multi_byte(fallback)) {
        std::string text;
        if (!whatwg::decode(fallback, scored, text))
            return fallback;
    }
    const std::vector<const whatwg::Encoding*> candidates = single_byte_candidates();
    const auto score_of = [&](const whatwg::Encoding& encoding) {
        std::string text;
        whatwg::decode(encoding, scored, text);
        return plausibility(text);
    };
    const long answer_score = score_of(detected);
    std::vector<long> scores;
    long most = answer_score;
    for (const whatwg::Encoding* candidate : candidates) {
        scores.push_back(candidate == &detected ? answer_score : score_of(*candidate));
        most = std::max(most, scores.back());
    }
    // Of the readings nearly as plausible as the best, the first of the candidates, the most used: a
    // text that reads badly whatever the encoding (several languages at once) leaves more of them near.
    // The sibling the first rule put in the answer's place, when it is one of them.
    const long near = most - std::abs(most) / 2;
    if (&fallback != &detected && score_of(fallback) >= near)
        return fallback;
    std::size_t preferred = 0;
    while (scores[preferred] < near)
        ++preferred;
    const whatwg::Encoding* best = candidates[preferred];
    const long score = scores[preferred];
    // It replaces the answer when clearly better: by more than a character or two, more for a reading
    // in another script, more for a text that reads badly. An answer the menu does not offer, or
    // ISO-8859-15, which the detector cannot tell from windows-1252, gives way to a reading of the same
    // script that is as good.
    const bool same_script = script_of(*best) == script_of(detected);
    const long margin = (same_script ? 2 : 6) + std::abs(answer_score) / 4;
    const bool answer_yields = (!on_the_menu(detected) || detected.name() == "ISO-8859-15") && same_script;
    if (score >= answer_score + margin || (answer_yields && score >= answer_score))
        return *best;
    return fallback;
}

} // namespace uvak::textio
