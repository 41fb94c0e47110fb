/*
 * Guesses a CSV file's separator and character set from its first bytes and writes them into an
 * options string. The sample is turned into UTF-8 first, so that separators are looked for in one
 * encoding whatever the file uses; then up to 30 lines that are not blank decide the separator.
 * Those lines are views into the decoded text, which must outlive them. With no usable line, the
 * separator is a comma.
 */
#include "engine/csv_options.hh"

#include <array>
#include <fstream>
#include <vector>

#include "base/utf8.hh"
#include "engine/path_name.hh"
#include "engine/utf8.hh"

namespace uvak::engine {

namespace {

std::string decode_utf16(std::string_view bytes, bool little_endian)
{
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) -> char16_t {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return little_endian ? static_cast<char16_t>(a | (b << 8)) : static_cast<char16_t>((a << 8) | b);
    };
    std::size_t n = bytes.size() / 2 * 2; // a final odd byte is dropped
    for (std::size_t i = 0; i < n; i += 2) {
        char16_t u = unit(i);
        // A high surrogate joins the low one after it: D83D DE00 gives 10000 + (3D << 10) + 200 =
        // 1F600 in hex. One left alone, as when the sample ends inside a pair, becomes U+FFFD.
        if (u >= 0xD800 && u <= 0xDBFF && i + 2 < n) {
            char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                base::append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        base::append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? U'\uFFFD' : char32_t(u));
    }
    return out;
}

struct Decoded {
    std::string text; // UTF-8
    const char* charset;
};

Decoded decode_sample(std::string_view s)
{
    auto starts = [&](std::string_view mark) { return s.substr(0, mark.size()) == mark; };
    if (starts("\xFF\xFE"))
        return {decode_utf16(s.substr(2), true), "65535"};
    if (starts("\xFE\xFF"))
        return {decode_utf16(s.substr(2), false), "65535"};
    if (starts("\xEF\xBB\xBF"))
        s.remove_prefix(3);
    std::size_t valid_len = 0;
    // Tried before the byte-by-byte reading below, which accepts any input and so must come last.
    // Only the first valid_len bytes are kept.
    if (check_utf8(s, valid_len) != Utf8Check::invalid)
        return {std::string(s.substr(0, valid_len)), "76"};
    std::string latin1;
    latin1.reserve(s.size() * 2);
    for (unsigned char b : s)
        base::append_utf8(latin1, b);
    return {std::move(latin1), "1"};
}

// Unicode White_Space.
bool is_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
        (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes without checking, relying on decode_sample for well-formed UTF-8. An empty line counts
// as blank. A no-break space, C2 A0, gives 2 << 6 | 20 = A0 in hex.
bool blank(std::string_view line)
{
    for (std::size_t i = 0; i < line.size();) {
        auto b = static_cast<unsigned char>(line[i]);
        char32_t cp;
        std::size_t len;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if (b < 0xE0) {
            cp = b & 0x1F;
            len = 2;
        } else if (b < 0xF0) {
            cp = b & 0x0F;
            len = 3;
        } else {
            cp = b & 0x07;
            len = 4;
        }
        for (std::size_t k = 1; k < len && i + k < line.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
        if (!is_space(cp))
            return false;
        i += len;
    }
    return true;
}

std::vector<std::string_view> sample_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (lines.size() < 30 && !text.empty()) {
        auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!blank(line))
            lines.push_back(line);
    }
    return lines;
}

// A doubled quote flips the state twice and so changes nothing. The line a,"b,c",d holds 2 commas
// by this count. Comparing bytes is enough, as no byte of a longer UTF-8 character equals an ASCII
// separator.
std::size_t count_outside_quotes(std::string_view line, char sep)
{
    std::size_t count = 0;
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == sep && !quoted)
            ++count;
    }
    return count;
}

} // namespace

bool is_csv(std::string_view path)
{
    auto ext = extension(path);
    if (!ext || ext->size() != 3)
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower((*ext)[0]) == 'c' && lower((*ext)[1]) == 's' && lower((*ext)[2]) == 'v';
}

std::string csv_import_options(std::string_view sample)
{
    Decoded decoded = decode_sample(sample);
    auto lines = sample_lines(decoded.text);
    constexpr std::array<char, 4> candidates{',', ';', '\t', '|'};
    char best = ',';
    std::size_t best_n = 0, best_m = 0;
    for (char sep : candidates) {
        if (lines.empty())
            break;
        std::size_t m = count_outside_quotes(lines.front(), sep);
        if (m == 0)
            continue;
        // Counts the lines with as many separators as the first. For the lines a,b;c;d and 1;2;3
        // the comma has m 1 and n 1, the semicolon m 2 and n 2, so the semicolon wins and is
        // written as 59.
        std::size_t n = 0;
        for (auto line : lines)
            n += count_outside_quotes(line, sep) == m;
        // On equal n the larger m wins; a full tie keeps the earlier candidate.
        if (n > best_n || (n == best_n && m > best_m)) {
            best = sep;
            best_n = n;
            best_m = m;
        }
    }
    return std::to_string(static_cast<int>(best)) + ",34," + decoded.charset + ",1,,0,false,true";
}

std::string read_csv_sample(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string sample(csv_sample_size, '\0');
    in.read(sample.data(), static_cast<std::streamsize>(sample.size()));
    // A file shorter than the buffer sets eofbit and failbit but not badbit, so bad() tells a read
    // error from a short file; gcount then trims the unused zeros.
    sample.resize(in.bad() ? 0 : static_cast<std::size_t>(in.gcount()));
    return sample;
}

} // namespace uvak::engine
