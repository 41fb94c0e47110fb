// The Encoding Standard codecs against glibc's iconv on the same 50 MiB inputs, in one run:
// single-byte and CJK decoding and encoding, and UTF-8 validation of mostly-ASCII text.
// Each line gives our speed and the ratio of our time to iconv's (or to the 3 GB/s budget).
// Times are the CPU time of this thread, best of a few runs, so that other work on the machine
// weighs on neither side.
#include "base/utf8.hh"
#include "editor/backend/textio/whatwg/encoding.hh"

#include <iconv.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using uvak::whatwg::Encoding;
constexpr std::size_t input_size = 50u << 20;

double cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double best_seconds(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        double start = cpu_seconds();
        work();
        best = std::min(best, cpu_seconds() - start);
    }
    return best;
}

// Converts with glibc's iconv into a buffer large enough for the whole output; the size of the
// output, or SIZE_MAX when iconv refused the input.
std::size_t iconv_convert(const char* to, const char* from, std::string_view in, std::string& out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return SIZE_MAX;
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1))
        return SIZE_MAX;
    out.resize(out.size() - dst_left);
    return out.size();
}

// Text of about `size` bytes of UTF-8: words of characters drawn from `alphabet`, separated by
// spaces, punctuation and line breaks, with `ascii_share` of the words in plain ASCII.
std::string make_text(const std::vector<char32_t>& alphabet, double ascii_share, std::size_t size)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_real_distribution<double> coin(0, 1);
    std::string out;
    out.reserve(size + 64);
    auto put = [&](char32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    int words = 0;
    while (out.size() < size) {
        int length = 2 + static_cast<int>(random() % 7);
        bool ascii = coin(random) < ascii_share;
        for (int k = 0; k < length; ++k)
            put(ascii ? 'a' + random() % 26 : alphabet[pick(random)]);
        out += ++words % 12 == 0 ? ".\n" : " ";
    }
    return out;
}

// Every code point of `encoding` that a two-byte sequence in lead range [l0, l1] and trail range
// [t0, t1] decodes to: the common part of the encoding, known to both converters.
std::vector<char32_t> alphabet_of(const Encoding& encoding, int l0, int l1, int t0, int t1)
{
    std::vector<char32_t> cps;
    for (int l = l0; l <= l1; ++l) {
        for (int t = t0; t <= t1; ++t) {
            std::string bytes{static_cast<char>(l), static_cast<char>(t)}, text;
            if (uvak::whatwg::decode(encoding, bytes, text))
                continue;
            const auto* p = reinterpret_cast<const unsigned char*>(text.data());
            if (text.size() == 3)
                cps.push_back((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
        }
    }
    return cps;
}

std::vector<char32_t> range(char32_t from, char32_t to, std::vector<char32_t> skip = {})
{
    std::vector<char32_t> cps;
    for (char32_t c = from; c <= to; ++c)
        if (std::find(skip.begin(), skip.end(), c) == skip.end())
            cps.push_back(c);
    return cps;
}

void report(const char* what, std::size_t bytes, double ours, double theirs, double goal)
{
    std::printf("%s: %.0f MB/s (ratio %.2f, goal ≤ %.2f) [iconv %.0f MB/s]\n", what, bytes / ours / 1e6, ours / theirs,
        goal, bytes / theirs / 1e6);
    std::fflush(stdout);
}

struct Case {
    const char* label;
    const char* iconv_name;
    std::vector<char32_t> alphabet;
    double ascii_share;
    double goal; // our time over iconv's
};

void measure(const Case& c)
{
    const Encoding& e = *uvak::whatwg::encoding_for_label(c.label);
    std::string text = make_text(c.alphabet, c.ascii_share, input_size);
    std::string bytes;
    if (auto stop = uvak::whatwg::encode(e, text, bytes)) {
        std::printf("whatwg %s: the sample text does not encode (at %zu)\n", c.label, *stop);
        return;
    }
    bytes.resize(std::min(bytes.size(), input_size));
    // Cut at a line break so that both converters see whole characters.
    bytes.resize(bytes.rfind('\n') + 1);
    std::string theirs;
    if (iconv_convert("UTF-8", c.iconv_name, bytes, theirs) == SIZE_MAX) {
        std::printf("whatwg %s: iconv refuses the input\n", c.label);
        return;
    }
    std::string ours;
    uvak::whatwg::decode(e, bytes, ours);
    if (ours != theirs)
        std::printf("whatwg %s: iconv decodes the input differently\n", c.label);
    double our_decode = best_seconds(2, [&] {
        std::string out;
        uvak::whatwg::decode(e, bytes, out);
    });
    double iconv_decode = best_seconds(2, [&] {
        std::string out;
        iconv_convert("UTF-8", c.iconv_name, bytes, out);
    });
    report((std::string("whatwg decode ") + c.label).c_str(), bytes.size(), our_decode, iconv_decode, c.goal);
    double our_encode = best_seconds(2, [&] {
        std::string out;
        uvak::whatwg::encode(e, ours, out);
    });
    double iconv_encode = best_seconds(2, [&] {
        std::string out;
        iconv_convert(c.iconv_name, "UTF-8", ours, out);
    });
    report((std::string("whatwg encode ") + c.label).c_str(), ours.size(), our_encode, iconv_encode, c.goal);
}

} // namespace

int main()
{
    const Case cases[] = {
        // French: mostly ASCII with accented letters.
        {"windows-1252", "WINDOWS-1252", {0xE9, 0xE8, 0xEA, 0xE0, 0xE7, 0xF4, 0xFB, 0xEE, 0xC9, 0x153, 0x20AC}, 0.7,
            1.0},
        // Russian: nearly all letters above 0x80.
        {"windows-1251", "WINDOWS-1251", range(0x410, 0x44F), 0.05, 1.0},
        {"koi8-r", "KOI8-R", range(0x410, 0x44F), 0.05, 1.0},
    };
    for (const Case& c : cases)
        measure(c);

    const Encoding& sjis = *uvak::whatwg::encoding_for_label("shift_jis");
    const Encoding& gbk = *uvak::whatwg::encoding_for_label("gbk");
    const Encoding& big5 = *uvak::whatwg::encoding_for_label("big5");
    const Encoding& euc_kr = *uvak::whatwg::encoding_for_label("euc-kr");
    // The common characters of each: JIS level 1 kanji and kana, GB 2312 hanzi, Big5's
    // frequent hanzi, KS X 1001 hangul.
    std::vector<char32_t> japanese = alphabet_of(sjis, 0x88, 0x9F, 0x40, 0xFC);
    for (char32_t c : range(0x3041, 0x3093))
        japanese.push_back(c);
    const Case cjk[] = {
        {"shift_jis", "SHIFT_JIS", japanese, 0.2, 1.25},
        {"euc-jp", "EUC-JP", japanese, 0.2, 1.25},
        {"gb18030", "GB18030", alphabet_of(gbk, 0xB0, 0xD7, 0xA1, 0xFE), 0.2, 1.25},
        {"big5", "BIG5", alphabet_of(big5, 0xA4, 0xC5, 0xA1, 0xFE), 0.2, 1.25},
        {"euc-kr", "EUC-KR", alphabet_of(euc_kr, 0xB0, 0xC8, 0xA1, 0xFE), 0.2, 1.25},
    };
    for (const Case& c : cjk)
        measure(c);

    // UTF-8 validation of mostly-ASCII text: one accented word in about thirty.
    std::string text = make_text({0xE9, 0xE8}, 0.97, input_size);
    volatile bool valid = false;
    double validate = best_seconds(5, [&] { valid = uvak::base::is_valid_utf8(text); });
    double budget = text.size() / 3e9; // the time at 3 GB/s
    std::printf("whatwg utf-8 validation (mostly ASCII): %.0f MB/s (ratio %.2f, goal ≤ 1.00) [3 GB/s = ratio 1]%s\n",
        text.size() / validate / 1e6, validate / budget, valid ? "" : " INVALID");

    // Single-byte decoding of the same text in windows-1252: its ASCII runs should cost about what the
    // validator spends on them, so at least a third of the validator's speed.
    const Encoding& western = *uvak::whatwg::encoding_for_label("windows-1252");
    std::string western_bytes;
    uvak::whatwg::encode(western, text, western_bytes);
    // The output buffer is kept from one run to the next: what is measured is the decoder, not the first
    // touch of fresh pages, which costs the same to every decoder.
    std::string decoded;
    double decode = best_seconds(5, [&] {
        decoded.clear();
        uvak::whatwg::decode(western, western_bytes, decoded);
    });
    const double decode_speed = western_bytes.size() / decode, validate_speed = text.size() / validate;
    std::printf("whatwg decode windows-1252 (mostly ASCII): %.0f MB/s (ratio %.2f, goal ≤ 1.00) [a third of the "
                "validator's speed = ratio 1]\n",
        decode_speed / 1e6, validate_speed / 3 / decode_speed);
    return 0;
}
