/*
 * Counts LF, CR LF and lone CR breaks, picks the dominant style and rewrites text from one style
 * to another. `count_breaks` scans eight bytes at a time and leaves the last zero to seven to
 * `count_bytewise`, which does the whole job on hosts that are not little-endian. `normalize_eol`
 * brings a text to LF only, the form `apply_eol` starts from when it writes a chosen style.
 */
#include "editor/backend/textio/line_breaks.hh"

#include <algorithm>
#include <bit>
#include <cstring>

namespace uvak::textio {

Eol BreakCounts::dominant() const
{
    if (lf >= cr && lf >= crlf)
        return Eol::Lf;
    return crlf < cr ? Eol::Cr : Eol::Crlf;
}

bool BreakCounts::mixed() const
{
    return (lf != 0) + (crlf != 0) + (cr != 0) >= 2;
}

namespace {

constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t highs = 0x8080808080808080u;

// The high bit of every byte of `word` that equals `byte`; exact, with no carry between bytes.
std::uint64_t bytes_equal(std::uint64_t word, unsigned char byte)
{
    const std::uint64_t x = word ^ (ones * byte);
    // Adding 0x7F to a byte's low seven bits sets its high bit unless they are all zero, and the
    // sum is at most 0xFE, so nothing carries. After the OR and the inversion, only a zero byte of
    // `x`, which is a match, has its high bit set.
    return ~(((x & ~highs) + ~highs) | x) & highs;
}

std::uint64_t count_marked(std::uint64_t marks)
{
    // The multiplication adds the eight 0-or-1 bytes into the top byte, where a sum of at most 8
    // always fits.
    return ((marks >> 7) * ones) >> 56;
}

BreakCounts count_bytewise(std::string_view text)
{
    BreakCounts counts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++counts.lf;
        } else if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++counts.crlf;
                ++i;
            } else {
                ++counts.cr;
            }
        }
    }
    return counts;
}

} // namespace

BreakCounts count_breaks(std::string_view text)
{
    if constexpr (std::endian::native != std::endian::little)
        return count_bytewise(text);
    // Eight bytes at a time. Each LF preceded by a CR belongs to that CR's pair, so pairs are
    // counted on their own and taken off both totals.
    const bool any_cr = std::memchr(text.data(), '\r', text.size()) != nullptr;
    std::uint64_t lfs = 0, crs = 0, pairs = 0;
    bool cr_before = false;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t lf = bytes_equal(word, '\n');
        lfs += count_marked(lf);
        if (any_cr) {
            const std::uint64_t cr = bytes_equal(word, '\r');
            crs += count_marked(cr);
            // In a little-endian word the shift moves a CR's mark onto the byte that follows it in
            // the text. A CR in the eighth byte is shifted out, so `cr_before` carries it to the
            // first byte of the next word.
            pairs += count_marked((cr << 8) & lf) + (cr_before && (lf & 0x80));
            cr_before = (cr >> 63) != 0;
        }
    }
    BreakCounts tail = count_bytewise(text.substr(i));
    if (cr_before && i < text.size() && text[i] == '\n') {
        // A pair straddles the last word and the tail: its CR is among `crs`, its LF in `tail.lf`.
        --crs;
        --tail.lf;
        ++tail.crlf;
    }
    // For "a\r\nb\nc\rd" the loop finds 2 LFs, 2 CRs and 1 pair, which gives {1, 1, 1}.
    return {lfs - pairs + tail.lf, pairs + tail.crlf, crs - pairs + tail.cr};
}

std::string normalize_eol(std::string text)
{
    char* first_cr = static_cast<char*>(std::memchr(text.data(), '\r', text.size()));
    if (first_cr == nullptr)
        return text;
    char* out = first_cr;
    const char* in = first_cr;
    const char* end = text.data() + text.size();
    // Each step writes one byte and reads one or two, so `out` never passes `in` and no unread
    // byte is overwritten.
    while (in != end) {
        if (*in == '\r') {
            *out++ = '\n';
            ++in;
            if (in != end && *in == '\n')
                ++in;
        } else {
            *out++ = *in++;
        }
    }
    text.resize(std::size_t(out - text.data()));
    return text;
}

std::string apply_eol(std::string text, Eol eol)
{
    switch (eol) {
    case Eol::Lf: return text;
    case Eol::Cr: std::replace(text.begin(), text.end(), '\n', '\r'); return text;
    case Eol::Crlf: break;
    }
    const std::size_t lfs = std::count(text.begin(), text.end(), '\n');
    if (lfs == 0)
        return text;
    std::string out;
    out.reserve(text.size() + lfs);
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
        out.append(text, from, at - from);
        out += "\r\n";
    }
    out.append(text, from);
    return out;
}

} // namespace uvak::textio
