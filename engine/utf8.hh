// Small UTF-8 routines for bytes that come from files (CSV samples, lock files), the environment
// and LibreOffice; the validity check itself is base/utf8.hh.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace uvak::engine {

enum class Utf8Check { valid, cut_at_end, invalid };

// How `bytes` reads as UTF-8. `valid_len` receives the length of the leading whole characters:
// all of `bytes` when valid, the part before a character cut by the end of `bytes` for cut_at_end.
Utf8Check check_utf8(std::string_view bytes, std::size_t& valid_len);

// The text with each maximal invalid subpart replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

} // namespace uvak::engine
