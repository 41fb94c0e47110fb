#include "base/utf8.hh"

#include "base/avx2.hh"

namespace uvak::base {

namespace {

// The same answer, one byte or sequence at a time.
std::size_t valid_utf8_prefix_scalar(std::string_view bytes, std::size_t i)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    while (i < n) {
        // Mostly-ASCII text: test 32 bytes per step.
        while (i + 32 <= n) {
            std::uint64_t a, b, c, d;
            std::memcpy(&a, p + i, 8);
            std::memcpy(&b, p + i + 8, 8);
            std::memcpy(&c, p + i + 16, 8);
            std::memcpy(&d, p + i + 24, 8);
            if ((a | b | c | d) & 0x8080808080808080u)
                break;
            i += 32;
        }
        i += ascii_prefix(reinterpret_cast<const char*>(p) + i, n - i);
        // Runs of letters outside ASCII: the common two- and three-byte forms inline.
        while (i < n && p[i] >= 0x80) {
            unsigned char lead = p[i];
            if (lead >= 0xC2 && lead <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
                i += 2;
            } else if (lead >= 0xE1 && lead <= 0xEC && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 &&
                (p[i + 2] & 0xC0) == 0x80) {
                i += 3;
            } else {
                const Utf8Sequence sequence = utf8_sequence(bytes, i);
                if (sequence.kind != Utf8Sequence::whole)
                    return i;
                i += sequence.length;
            }
        }
    }
    return n;
}

#ifdef UVAK_AVX2

// 32 bytes a step, by looking up each byte's high and low half and the next byte's high half in small
// tables whose entries name the faults that pair of bytes can show, and by checking that the third and
// fourth bytes of the longer sequences are continuations. The answer is only "all valid" or "a fault
// somewhere in this step": the exact position is left to the scalar check.
namespace avx2 {

constexpr std::uint8_t too_short = 1 << 0; // a lead or ASCII after a lead
constexpr std::uint8_t too_long = 1 << 1;  // a continuation after ASCII
constexpr std::uint8_t overlong_3 = 1 << 2;
constexpr std::uint8_t too_large = 1 << 3;
constexpr std::uint8_t surrogate = 1 << 4;
constexpr std::uint8_t overlong_2 = 1 << 5;
constexpr std::uint8_t too_large_1000 = 1 << 6;
constexpr std::uint8_t overlong_4 = 1 << 6;
constexpr std::uint8_t two_conts = 1 << 7;
constexpr std::uint8_t carry = too_short | too_long | two_conts;

__attribute__((target("avx2"))) inline __m256i table(const std::uint8_t (&t)[16])
{
    const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    return _mm256_broadcastsi128_si256(half);
}

__attribute__((target("avx2"))) inline __m256i high_half(__m256i v)
{
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// `input` moved on by `n` bytes, the bytes before it taken from the end of `previous`.
template <int n> __attribute__((target("avx2"))) inline __m256i before(__m256i input, __m256i previous)
{
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - n);
}

constexpr std::uint8_t byte_1_high[16] = {too_long, too_long, too_long, too_long, too_long, too_long, too_long,
    too_long, two_conts, two_conts, two_conts, two_conts, too_short | overlong_2, too_short,
    too_short | overlong_3 | surrogate, too_short | too_large | too_large_1000 | overlong_4};
constexpr std::uint8_t byte_1_low[16] = {carry | overlong_3 | overlong_2 | overlong_4, carry | overlong_2, carry, carry,
    carry | too_large, carry | too_large | too_large_1000, carry | too_large | too_large_1000,
    carry | too_large | too_large_1000, carry | too_large | too_large_1000, carry | too_large | too_large_1000,
    carry | too_large | too_large_1000, carry | too_large | too_large_1000, carry | too_large | too_large_1000,
    carry | too_large | too_large_1000 | surrogate, carry | too_large | too_large_1000,
    carry | too_large | too_large_1000};
constexpr std::uint8_t byte_2_high[16] = {too_short, too_short, too_short, too_short, too_short, too_short, too_short,
    too_short, too_long | overlong_2 | two_conts | overlong_3 | too_large_1000 | overlong_4,
    too_long | overlong_2 | two_conts | overlong_3 | too_large,
    too_long | overlong_2 | two_conts | surrogate | too_large,
    too_long | overlong_2 | two_conts | surrogate | too_large, too_short, too_short, too_short, too_short};

// Where the scan of whole steps stopped: at `n`'s last whole step, or at the first step with a fault,
// or where the bytes before `at` may still be waiting for continuations.
__attribute__((target("avx2"))) std::size_t valid_steps(const unsigned char* p, std::size_t n)
{
    const __m256i t1h = table(byte_1_high), t1l = table(byte_1_low), t2h = table(byte_2_high);
    __m256i previous = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        if (_mm256_movemask_epi8(input) == 0 && _mm256_movemask_epi8(previous) == 0) {
            previous = input;
            continue;
        }
        const __m256i prev1 = before<1>(input, previous);
        const __m256i special =
            _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(t1h, high_half(prev1)),
                                 _mm256_shuffle_epi8(t1l, _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)))),
                _mm256_shuffle_epi8(t2h, high_half(input)));
        const __m256i third = _mm256_subs_epu8(before<2>(input, previous), _mm256_set1_epi8(char(0xE0 - 0x80)));
        const __m256i fourth = _mm256_subs_epu8(before<3>(input, previous), _mm256_set1_epi8(char(0xF0 - 0x80)));
        const __m256i must_continue = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
        if (!_mm256_testz_si256(_mm256_xor_si256(must_continue, special), _mm256_xor_si256(must_continue, special)))
            break;
        previous = input;
    }
    return i;
}

} // namespace avx2

#endif

} // namespace

std::size_t valid_utf8_prefix(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
#ifdef UVAK_AVX2
    if (n >= 64 && has_avx2()) {
        i = avx2::valid_steps(p, n);
        // Every character that begins before `i` and ends before it is valid. The scalar check goes on
        // from the start of the last one that begins there, which may be cut or wrong.
        for (std::size_t back = 1; back <= 4 && back <= i; ++back)
            if ((p[i - back] & 0xC0) != 0x80) {
                i -= back;
                break;
            }
    }
#endif
    return valid_utf8_prefix_scalar(bytes, i);
}

} // namespace uvak::base
