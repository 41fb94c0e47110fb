// Guessing the legacy encoding of bytes that are neither UTF-8 nor UTF-16.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "editor/backend/textio/whatwg/encoding.hh"

namespace uvak::textio {

// The detector reads about 3 MB/s, so a large file is sampled: this many bytes at most.
inline constexpr std::size_t legacy_sample_budget = 128 * 1024;

// The detector's guess as an encoding the codec can use, mended by the rules of mend_legacy_guess:
// never UTF-8, UTF-16, replacement or x-user-defined.
const whatwg::Encoding& guess_legacy(std::string_view bytes);

// The detector's guess alone, windows-1252 when it has no usable answer: what the rules start from.
const whatwg::Encoding& detector_guess(std::string_view bytes);

// What the detector reads for `bytes`: all of them when they fit in `budget`; otherwise the
// lines that hold bytes of 0x80 and above or ESC (ISO-2022-JP), drawn from every part of the
// input, joined by line feeds, up to `budget` bytes.
std::string legacy_sample(std::string_view bytes, std::size_t budget = legacy_sample_budget);

// The encoding for one of the detector's answers, or windows-1252.
const whatwg::Encoding& legacy_encoding_for(std::string_view detector_name);

} // namespace uvak::textio
