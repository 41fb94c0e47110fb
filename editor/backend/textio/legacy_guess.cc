#include "editor/backend/textio/legacy_guess.hh"

#include "editor/backend/textio/legacy_rules.hh"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace uvak::textio {

namespace {

// The detector's names that are not labels of the right encoding.
struct Alias {
    std::string_view detector;
    std::string_view label;
};
constexpr Alias aliases[] = {
    {"UHC", "EUC-KR"},
    {"CP949", "EUC-KR"},
    {"MAC-CYRILLIC", "x-mac-cyrillic"},
    {"TIS-620", "windows-874"},
    {"ISO-8859-11", "windows-874"},
};

bool wanted(unsigned char byte)
{
    return byte >= 0x80 || byte == 0x1B;
}

// First byte at or after `from` worth sampling, or `end`.
std::size_t next_wanted(const unsigned char* p, std::size_t from, std::size_t end)
{
    std::size_t i = from;
    while (i < end) {
        // Plain ASCII text: skip eight bytes at a time while none is >= 0x80 or ESC.
        while (i + 8 <= end) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            // Bytes equal to 0x1B become zero after the XOR; the classic zero-byte test finds them.
            std::uint64_t esc = word ^ 0x1B1B1B1B1B1B1B1Bu;
            bool has_esc = ((esc - 0x0101010101010101u) & ~esc & 0x8080808080808080u) != 0;
            if ((word & 0x8080808080808080u) || has_esc)
                break;
            i += 8;
        }
        if (i < end && wanted(p[i]))
            return i;
        if (i < end)
            ++i;
    }
    return end;
}

} // namespace

std::string legacy_sample(std::string_view bytes, std::size_t budget)
{
    if (bytes.size() <= budget)
        return std::string(bytes);
    // A line longer than this is cut around its first wanted byte.
    constexpr std::size_t max_line = 4096;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // The input is read in parts, each with a share of the budget, so that text that only
    // starts late (or only in some places) still reaches the detector; what a part leaves
    // unused goes to the parts after it.
    constexpr std::size_t parts = 16;
    std::string sample;
    sample.reserve(budget);
    for (std::size_t part = 0; part < parts && sample.size() < budget; ++part) {
        const std::size_t part_end = part + 1 == parts ? n : n / parts * (part + 1);
        const std::size_t quota = sample.size() + (budget - sample.size()) / (parts - part);
        std::size_t i = n / parts * part;
        while (sample.size() < quota) {
            std::size_t hit = next_wanted(p, i, part_end);
            if (hit == part_end)
                break;
            // The line around `hit`, looked for within a window only: a file without line
            // breaks must not be scanned again for every hit.
            const std::size_t window_start = std::max(i, hit >= max_line / 4 ? hit - max_line / 4 : 0);
            std::size_t line_start = hit;
            while (line_start > window_start && p[line_start - 1] != '\n')
                --line_start;
            const std::size_t window_end = std::min(n, line_start + max_line);
            const void* after = std::memchr(p + hit, '\n', window_end - hit);
            std::size_t line_end = after ? static_cast<const unsigned char*>(after) - p : window_end;
            // A cut line starts and ends after ASCII white space, never inside a character
            // (no legacy encoding uses bytes up to 0x20 inside a multi-byte sequence).
            if (line_start > 0 && p[line_start - 1] != '\n') {
                std::size_t k = line_start;
                while (k < hit && p[k] > 0x20)
                    ++k;
                if (k < hit)
                    line_start = k + 1;
            }
            if (line_end < n && p[line_end] != '\n') {
                std::size_t k = line_end;
                while (k > hit + 1 && p[k - 1] > 0x20)
                    --k;
                if (k > hit + 1)
                    line_end = k;
            }
            std::size_t take = std::min(line_end - line_start, budget - sample.size());
            sample.append(bytes.substr(line_start, take));
            sample.push_back('\n');
            i = std::max(line_end, hit + 1);
        }
    }
    if (sample.size() > budget)
        sample.resize(budget);
    return sample;
}

const whatwg::Encoding& legacy_encoding_for(std::string_view detector_name)
{
    std::string_view label = detector_name;
    for (const Alias& alias : aliases) {
        if (alias.detector == detector_name)
            label = alias.label;
    }
    const whatwg::Encoding* found = whatwg::encoding_for_label(label);
    // The replacement encoding (ISO-2022-KR, ISO-2022-CN, HZ-GB-2312) would turn the whole
    // text into one U+FFFD; UTF-8 and UTF-16 were ruled out before the guess.
    if (found == nullptr || found == &whatwg::replacement() || found == &whatwg::utf_8() ||
        found == &whatwg::utf_16le() || found == &whatwg::utf_16be() || found == &whatwg::x_user_defined())
        return whatwg::windows_1252();
    return *found;
}

namespace {

// The detector's usable answer for the sample; none when it has none.
const whatwg::Encoding* detector_answer(const std::string& sample)
{
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0)
        return nullptr;
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    const whatwg::Encoding& found = legacy_encoding_for(name ? name : "");
    if (&found == &whatwg::windows_1252() && whatwg::encoding_for_label(name ? name : "") != &found)
        return nullptr;
    return &found;
}

} // namespace

const whatwg::Encoding& detector_guess(std::string_view bytes)
{
    const whatwg::Encoding* answer = detector_answer(legacy_sample(bytes));
    return answer != nullptr ? *answer : whatwg::windows_1252();
}

const whatwg::Encoding& guess_legacy(std::string_view bytes)
{
    const std::string sample = legacy_sample(bytes);
    return mend_legacy_guess(sample, detector_answer(sample));
}

} // namespace uvak::textio
