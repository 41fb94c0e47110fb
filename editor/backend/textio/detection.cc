/*
 * Judges undecoded bytes by counting and scanning them, without keeping state between calls. The
 * binary test and the zero-byte test for UTF-16 sample only the start of the input. The
 * single-script test samples too, then scans the whole input for broken pairs and control
 * characters once the proportions fit. The ISO-2022-JP test searches for escapes first and runs a
 * full decoding last, so most of the cost falls on inputs that already look right.
 */
#include "editor/backend/textio/detection.hh"

#include "editor/backend/textio/whatwg/encoding.hh"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace uvak::textio {

bool looks_binary(std::string_view bytes)
{
    const std::string_view sample = bytes.substr(0, 8192);
    std::size_t suspicious = 0;
    // Read as unsigned: with a signed `char`, bytes from 0x80 up would be negative and count as
    // control bytes.
    for (unsigned char b : sample) {
        if (b == 0)
            return true;
        suspicious += b < 0x20 && !(b >= 0x08 && b <= 0x0D) && b != 0x1B;
    }
    // Strictly more than a tenth: 10 in 100 gives 100 > 100, still text, and 11 gives 110 > 100,
    // binary. An empty input compares 0 with 0 and is text.
    return suspicious * 10 > sample.size();
}

std::optional<Codec> utf16_without_bom(std::string_view bytes)
{
    // Clearing the low bit drops an odd last byte, which keeps `bytes[i + 1]` in range below.
    const std::size_t length = std::min<std::size_t>(bytes.size(), 4096) & ~std::size_t(1);
    const std::uint64_t units = length / 2;
    std::uint64_t zero_even = 0, zero_odd = 0;
    for (std::size_t i = 0; i < length; i += 2) {
        zero_even += bytes[i] == 0;
        zero_odd += bytes[i + 1] == 0;
    }
    // At most 5 % of zeros on one side and at least 70 % on the other: for 100 units, up to 5 at
    // even offsets and 70 or more at odd ones. The header's minimum of 4 bytes matters here, since
    // with no units both comparisons read 0 against 0 and hold.
    if (zero_even * 20 <= units && zero_odd * 10 >= units * 7)
        return Codec::utf16le();
    if (zero_even * 10 >= units * 7 && zero_odd * 20 <= units)
        return Codec::utf16be();
    return std::nullopt;
}

namespace {

// The blocks of the scripts recognised, as ranges of code points: a script may span several.
struct Script {
    // Unused entries are left as {0, 0}; `in_script` skips them by their zero end, or U+0000 would
    // belong to every script.
    std::array<std::pair<char16_t, char16_t>, 4> ranges;
};

constexpr Script scripts[] = {
    {{{{0x0400, 0x052F}}}},                                                       // Cyrillic
    {{{{0x0370, 0x03FF}, {0x1F00, 0x1FFF}}}},                                     // Greek
    {{{{0x0530, 0x058F}}}},                                                       // Armenian
    {{{{0x0590, 0x05FF}}}},                                                       // Hebrew
    {{{{0x0600, 0x06FF}, {0x0750, 0x077F}}}},                                     // Arabic
    {{{{0x0E00, 0x0E7F}}}},                                                       // Thai
    {{{{0x3040, 0x30FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xFF00, 0xFFEF}}}}, // CJK: kana, Han, full width
    {{{{0xAC00, 0xD7A3}, {0x1100, 0x11FF}, {0x3130, 0x318F}}}},                   // Hangul
};

bool in_script(const Script& script, char16_t unit)
{
    return std::any_of(script.ranges.begin(), script.ranges.end(),
        [&](const auto& range) { return range.second != 0 && unit >= range.first && unit <= range.second; });
}

// Digits, spaces, line breaks and punctuation: what texts of every script share.
bool shared_by_scripts(char16_t unit)
{
    // `unit | 0x20` folds ASCII capitals onto small letters, so 'A' (0x41) is tested as 'a'
    // (0x61). Latin letters are thus neither shared nor in a listed script, and weigh against the
    // text.
    return (unit >= 0x20 && unit < 0x7F && !((unit | 0x20) >= 'a' && (unit | 0x20) <= 'z')) || unit == '\t' ||
        unit == '\n' || unit == '\r' || (unit >= 0x2000 && unit <= 0x206F) || (unit >= 0x3000 && unit <= 0x303F) ||
        unit == 0x00A0 || unit == 0x00AB || unit == 0x00BB;
}

char16_t unit_at(std::string_view bytes, std::size_t i, bool little)
{
    const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
    return char16_t(hi << 8 | lo);
}

// No unpaired surrogate and no control character other than tab and the line breaks, in all of it.
bool clean_utf16(std::string_view bytes, bool little)
{
    // True when the unit before was a high surrogate, so that this one must be a low one.
    bool want_low = false;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = unit_at(bytes, i, little);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (low != want_low && (low || want_low))
            return false;
        want_low = high;
        if ((unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\r') || (unit >= 0x7F && unit < 0xA0))
            return false;
    }
    // A high surrogate as the last unit is unpaired too.
    return !want_low;
}

bool of_one_script(std::string_view bytes, bool little)
{
    const std::size_t length = std::min<std::size_t>(bytes.size(), 4096) & ~std::size_t(1);
    const std::size_t units = length / 2;
    std::array<std::size_t, std::size(scripts)> letters{};
    std::size_t shared = 0;
    for (std::size_t i = 0; i < length; i += 2) {
        const char16_t unit = unit_at(bytes, i, little);
        if (shared_by_scripts(unit)) {
            ++shared;
            continue;
        }
        // The ranges do not overlap, so a unit adds to one script at most.
        for (std::size_t s = 0; s < std::size(scripts); ++s)
            letters[s] += in_script(scripts[s], unit);
    }
    // For 100 units, 50 letters of one script with 45 shared units pass, and 50 with 44 do not.
    // The scan of the whole input comes last in the condition, so it runs only when the sample's
    // proportions fit.
    const std::size_t most = *std::max_element(letters.begin(), letters.end());
    // Letters of one script make at least half of the text, and with what every script shares nearly all.
    return most * 2 >= units && (most + shared) * 100 >= units * 95 && clean_utf16(bytes, little);
}

} // namespace

std::optional<Codec> utf16_of_one_script(std::string_view bytes)
{
    if (bytes.size() < 4 || bytes.size() % 2 != 0)
        return std::nullopt;
    // Little-endian is tried first and wins if both orders would fit.
    if (of_one_script(bytes, true))
        return Codec::utf16le();
    if (of_one_script(bytes, false))
        return Codec::utf16be();
    return std::nullopt;
}

bool looks_iso_2022_jp(std::string_view bytes)
{
    if (bytes.find("\x1B$B") == std::string_view::npos && bytes.find("\x1B$@") == std::string_view::npos)
        return false;
    if (std::any_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; }))
        return false;
    std::string text;
    // The decoded text is thrown away: only whether the decoder reported an error counts.
    return !whatwg::decode(*whatwg::encoding_for_label("iso-2022-jp"), bytes, text);
}

} // namespace uvak::textio
