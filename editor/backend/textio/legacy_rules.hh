// The checks made after the detector's legacy guess, each mending answers that are plainly wrong. The
// detector lacks some encodings (Mac Roman, KOI8-U) and mistakes close relatives for one another
// (ISO-8859-x for windows-125x, the two Greek encodings); a reading of the text with each candidate then
// decides, by how plausible it looks as text.
#pragma once

#include "editor/backend/textio/whatwg/encoding.hh"

#include <string_view>

namespace uvak::textio {

// The encoding of `sample` (bytes that are not UTF-8), from the detector's usable `answer` (none when
// it had none): the answer, or what a rule puts in its place.
//  - An ISO-8859-x answer whose text would hold C1 controls (bytes 80 to 9F), where its windows-125x
//    sibling reads every one of them as a printable character: the sibling.
//  - A single-byte answer: the most plausible reading among it and its relatives (Western: windows-1252,
//    ISO-8859-15, Mac Roman; Central European: windows-1250, ISO-8859-2; Greek: windows-1253,
//    ISO-8859-7; Baltic: windows-1257, ISO-8859-13; KOI8-R: KOI8-U), only when clearly better.
//  - No answer: the most plausible reading among the single-byte encodings of the encoding menu,
//    windows-1252 when none is clearly better.
const whatwg::Encoding& mend_legacy_guess(std::string_view sample, const whatwg::Encoding* answer);

// How plausible `text` (UTF-8) looks as text written by a person: lower for each invisible or control
// character, symbol or punctuation inside a word, letter of another script or capital inside a word,
// word made of accented letters alone, and accented letter no one alphabet has with the others; higher
// for each word ending in a final form (Hebrew's, Greek's final sigma), lower for one inside a word.
long plausibility(std::string_view text);

} // namespace uvak::textio
