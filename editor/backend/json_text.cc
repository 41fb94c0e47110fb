#include "editor/backend/json_text.hh"

#include "base/avx2.hh"
#include "base/utf8.hh"

#include <array>
#include <cstdint>
#include <cstring>

namespace uvak {

namespace {

// For each byte: 0 when it stands as it is in a JSON string, else the letter of its short escape, or
// 'u' for \u00XX.
constexpr std::array<char, 256> escapes = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = 'u';
    table['\b'] = 'b';
    table['\f'] = 'f';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\t'] = 't';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();

constexpr std::size_t spill_size = std::size_t(1) << 18;

// The end of the prefix of [p, end) that stands as it is in a JSON string: eight bytes are tested at
// once for a quote, a backslash or a control character, since a document is mostly such bytes.
const char* plain_run_by_words(const char* p, const char* end)
{
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    auto below = [](std::uint64_t word, std::uint64_t limit) { return (word - ones * limit) & ~word & highs; };
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (below(word ^ (ones * '"'), 1) | below(word ^ (ones * '\\'), 1) | below(word, 0x20))
            break;
        p += 8;
    }
    while (p < end && !escapes[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

#ifdef UVAK_AVX2

// The same, 32 bytes a step.
__attribute__((target("avx2"))) const char* plain_run_avx2(const char* p, const char* end)
{
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i backslash = _mm256_set1_epi8('\\');
    const __m256i last_control = _mm256_set1_epi8(0x1F);
    while (end - p >= 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, last_control), bytes);
        const __m256i stops = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(bytes, quote), _mm256_cmpeq_epi8(bytes, backslash)), control);
        if (const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(stops)))
            return p + __builtin_ctz(mask);
        p += 32;
    }
    return plain_run_by_words(p, end);
}

#endif

const char* plain_run(const char* p, const char* end)
{
#ifdef UVAK_AVX2
    if (base::has_avx2())
        return plain_run_avx2(p, end);
#endif
    return plain_run_by_words(p, end);
}

} // namespace

void write_json_string(std::string_view text, const TextSink& write)
{
    std::string buffer;
    buffer.reserve(spill_size + 8);
    buffer += '"';
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* run = p;
        const char* stop = std::min(end, p + (spill_size - buffer.size()));
        p = plain_run(p, stop);
        buffer.append(run, p);
        if (p < stop) {
            char letter = escapes[static_cast<unsigned char>(*p)];
            buffer += '\\';
            if (letter == 'u') {
                static constexpr char hex[] = "0123456789abcdef";
                const auto c = static_cast<unsigned char>(*p);
                buffer += "u00";
                buffer += hex[c >> 4];
                buffer += hex[c & 15];
            } else {
                buffer += letter;
            }
            ++p;
        }
        if (buffer.size() >= spill_size) {
            write(buffer);
            buffer.clear();
        }
    }
    buffer += '"';
    write(buffer);
}

void write_record(const Json& record, const std::optional<std::string>& text, const TextSink& write)
{
    if (!text || !record.is_object()) {
        write(record.dump(-1, ' ', false, Json::error_handler_t::replace));
        return;
    }
    std::string piece = "{";
    bool first = true;
    for (const auto& [key, value] : record.items()) {
        if (!first)
            piece += ',';
        first = false;
        piece += Json(key).dump();
        piece += ':';
        if (key == text_key) {
            write(piece);
            piece.clear();
            write_json_string(*text, write);
        } else {
            piece += value.dump(-1, ' ', false, Json::error_handler_t::replace);
        }
    }
    piece += '}';
    write(piece);
}

namespace {

// A cursor over a request line that knows just enough JSON to find one member.
class Scanner {
public:
    explicit Scanner(std::string_view text) : s_(text) {}

    std::size_t at() const { return i_; }
    void skip_to(std::size_t i) { i_ = i; }

    bool eat(char c)
    {
        skip_space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }

    char peek()
    {
        skip_space();
        return i_ < s_.size() ? s_[i_] : '\0';
    }

    // A key without escapes, read from its opening quote; nothing for anything else.
    std::optional<std::string_view> plain_key()
    {
        if (!eat('"'))
            return std::nullopt;
        std::size_t start = i_;
        while (i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\\')
            ++i_;
        if (i_ >= s_.size() || s_[i_] != '"')
            return std::nullopt;
        return s_.substr(start, i_++ - start);
    }

    // Skips one value of any kind.
    bool skip_value()
    {
        int depth = 0;
        skip_space();
        do {
            if (i_ >= s_.size())
                return false;
            char c = s_[i_++];
            if (c == '"') {
                // The closing quote is the first one after an even run of backslashes.
                for (;;) {
                    const void* quote = std::memchr(s_.data() + i_, '"', s_.size() - i_);
                    if (!quote)
                        return false;
                    const std::size_t at = std::size_t(static_cast<const char*>(quote) - s_.data());
                    std::size_t backslashes = 0;
                    while (at - backslashes > i_ && s_[at - backslashes - 1] == '\\')
                        ++backslashes;
                    i_ = at + 1;
                    if (backslashes % 2 == 0)
                        break;
                }
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                --depth;
            } else if (depth == 0) {
                // A number or a literal: up to the next delimiter.
                while (i_ < s_.size() && !std::strchr(",}] \t\r\n", s_[i_]))
                    ++i_;
            }
        } while (depth > 0);
        return true;
    }

    // Decodes the string starting at the current opening quote onto the end of `out`; the cursor then
    // stands past the closing quote. False for a string that is not valid JSON.
    bool unescape_into(std::string& out)
    {
        if (!eat('"'))
            return false;
        const char* const base = s_.data();
        const std::size_t n = s_.size();
        for (;;) {
            const std::size_t run = i_;
            i_ = std::size_t(plain_run(base + i_, base + n) - base);
            out.append(base + run, i_ - run);
            if (i_ >= n)
                return false;
            char c = s_[i_++];
            if (c == '"')
                return true;
            if (c != '\\' || i_ >= n)
                return false; // a raw control character
            char e = s_[i_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                auto unit = hex4();
                if (!unit)
                    return false;
                char32_t cp = *unit;
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (i_ + 1 >= n || s_[i_] != '\\' || s_[i_ + 1] != 'u')
                        return false;
                    i_ += 2;
                    auto low = hex4();
                    if (!low || *low < 0xDC00 || *low > 0xDFFF)
                        return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                }
                char bytes[4];
                out.append(bytes, base::encode_utf8(cp, bytes));
                break;
            }
            default: return false;
            }
        }
    }

private:
    void skip_space()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
            ++i_;
    }

    std::optional<char32_t> hex4()
    {
        if (i_ + 4 > s_.size())
            return std::nullopt;
        char32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s_[i_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                return std::nullopt;
        }
        return v;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// Finds the opening quote of the string member `text_key` of the "args" object; the scanner then
// stands on it.
bool find_text(Scanner& scan)
{
    if (!scan.eat('{'))
        return false;
    for (bool inner = false;;) {
        auto key = scan.plain_key();
        if (!key || !scan.eat(':'))
            return false;
        if (inner && *key == text_key)
            return scan.peek() == '"';
        if (!inner && *key == "args" && scan.peek() == '{') {
            scan.eat('{');
            inner = true;
            if (scan.peek() == '}')
                return false;
            continue;
        }
        if (!scan.skip_value())
            return false;
        if (!scan.eat(',')) {
            if (!inner || !scan.eat('}') || !scan.eat(','))
                return false;
            inner = false;
        }
    }
}

} // namespace

SplitLine split_line(std::string_view line, std::size_t min_size)
{
    if (line.size() < min_size)
        return SplitLine{std::string(line), std::nullopt};
    Scanner scan(line);
    if (!find_text(scan))
        return SplitLine{std::string(line), std::nullopt};
    const std::size_t quote = scan.at();
    // The decoded text is never longer than the rest of the line, so its buffer is taken once.
    std::string text;
    text.reserve(line.size() - quote);
    SplitLine split;
    if (scan.unescape_into(text)) {
        split.text = std::move(text);
    } else {
        // The rest of the request is still wanted, for its id.
        split.broken = true;
        scan.skip_to(quote);
        if (!scan.skip_value())
            return SplitLine{std::string(line), std::nullopt, true};
    }
    split.json = std::string(line.substr(0, quote)) + "null" + std::string(line.substr(scan.at()));
    return split;
}

} // namespace uvak
