/*
 * Returns valid text unchanged and otherwise walks it sequence by sequence, the sign of each
 * length telling whether to copy the bytes or write one U+FFFD.
 */
#include "utf8_lossy.hh"

#include "utf8.hh"

#include <cstdint>

namespace uvak::engine {

namespace {

// Length of the valid sequence starting at `i`, or the length of its maximal invalid subpart as a
// negative number (at least one byte).
long sequence_at(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  std::uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  int need;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    // These bounds exclude overlong forms (E0, F0), surrogates (ED) and values beyond U+10FFFF
    // (F4).
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  std::size_t k = i + 1;
  for (int n = 0; n < need; ++n, ++k) {
    if (k >= s.size()) return -static_cast<long>(k - i);
    std::uint8_t b = byte(k);
    // The offending byte is not counted, so it is read again as a lead: E2 82 62 gives -2, then 62
    // is copied.
    if (b < lo || b > hi) return -static_cast<long>(k - i);
    // Only the first continuation byte has a narrowed range.
    lo = 0x80;
    hi = 0xBF;
  }
  return static_cast<long>(k - i);
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  if (valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 16);
  for (std::size_t i = 0; i < bytes.size();) {
    long n = sequence_at(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

}  // namespace uvak::engine
