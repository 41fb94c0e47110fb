#include "editor/backend/textio/whatwg/single_byte.hh"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/avx2.hh"
#include "base/utf8.hh"
#include "editor/backend/textio/whatwg/index_tables.hh"
#include "editor/backend/textio/whatwg/utf8.hh"

namespace uvak::whatwg {

namespace {

bool high_bits(const unsigned char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return (word & 0x8080808080808080u) != 0;
}

constexpr std::size_t ascii_block = 32;

// Whether the 32 bytes at `p` are all ASCII: four words tested at once, as the UTF-8 validator does.
bool ascii_block_at(const unsigned char* p)
{
    std::uint64_t a, b, c, d;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    std::memcpy(&c, p + 16, 8);
    std::memcpy(&d, p + 24, 8);
    return ((a | b | c | d) & 0x8080808080808080u) == 0;
}

// For each byte: its UTF-8 form (padded to 4 bytes, so that it is copied in one store), its
// length, and whether it is an error (no index entry: U+FFFD).
struct DecodeTable {
    unsigned char utf8[256][4];
    unsigned char length[256];
    unsigned char error[256];
};

// Code point to byte for the code points below U+10000 (no single-byte index has others);
// 0 where the encoding has no byte for it.
struct EncodeTable {
    std::array<unsigned char, 0x10000> byte{};
};

const DecodeTable& decode_table(std::size_t table)
{
    static const auto tables = [] {
        auto t = std::make_unique<std::array<DecodeTable, index::single_byte_count>>();
        for (std::size_t k = 0; k < index::single_byte_count; ++k) {
            DecodeTable& d = (*t)[k];
            for (unsigned b = 0; b < 256; ++b) {
                char32_t cp = b < 0x80 ? b : index::single_byte[k][b - 0x80];
                d.error[b] = b >= 0x80 && cp == 0;
                if (d.error[b])
                    cp = 0xFFFD;
                d.length[b] = static_cast<unsigned char>(base::encode_utf8(cp, d.utf8[b]));
            }
        }
        return t;
    }();
    return (*tables)[table];
}

const EncodeTable& encode_table(std::size_t table)
{
    // Built on first use of each encoding: 64 KiB each.
    static std::unique_ptr<EncodeTable> tables[index::single_byte_count];
    static std::once_flag once[index::single_byte_count];
    std::call_once(once[table], [table] {
        auto t = std::make_unique<EncodeTable>();
        for (std::size_t b = 0; b < 128; ++b) {
            char32_t cp = index::single_byte[table][b];
            if (cp != 0 && t->byte[cp] == 0)
                t->byte[cp] = static_cast<unsigned char>(0x80 + b);
        }
        tables[table] = std::move(t);
    });
    return *tables[table];
}

// The two passes of the decoder, each stepping over runs of ASCII 32 bytes at a time, which is most of
// a Western text. The first answers how many bytes the output needs beyond one per byte, and counts
// the errors.
std::size_t extra_by_words(const DecodeTable& t, const unsigned char* p, std::size_t n, std::size_t& errors)
{
    std::size_t extra = 0, i = 0;
    while (i < n) {
        if (i + ascii_block <= n && ascii_block_at(p + i)) {
            i += ascii_block;
            continue;
        }
        const std::size_t stop = std::min(n, i + ascii_block);
        for (; i < stop; ++i) {
            extra += t.length[p[i]] - 1u;
            errors += t.error[p[i]];
        }
    }
    return extra;
}

// The second writes the output at `dst`, which has room for three bytes more.
void write_by_words(const DecodeTable& t, const unsigned char* p, std::size_t n, unsigned char* dst)
{
    for (std::size_t i = 0; i < n;) {
        if (i + ascii_block <= n && ascii_block_at(p + i)) {
            std::memcpy(dst, p + i, ascii_block);
            dst += ascii_block;
            i += ascii_block;
            continue;
        }
        const std::size_t stop = std::min(n, i + ascii_block);
        for (; i < stop; ++i) {
            std::memcpy(dst, t.utf8[p[i]], 4);
            dst += t.length[p[i]];
        }
    }
}

#ifdef UVAK_AVX2

// The same with AVX2, where the high bits of a step tell which of its bytes are not ASCII: only those
// are looked up, and a step with a few of them is copied around them.
__attribute__((target("avx2"))) unsigned high_bytes(const unsigned char* p)
{
    return unsigned(_mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
}

__attribute__((target("avx2"))) std::size_t extra_avx2(
    const DecodeTable& t, const unsigned char* p, std::size_t n, std::size_t& errors)
{
    std::size_t extra = 0, i = 0;
    for (; i + ascii_block <= n; i += ascii_block)
        for (unsigned mask = high_bytes(p + i); mask != 0; mask &= mask - 1) {
            const unsigned char b = p[i + unsigned(__builtin_ctz(mask))];
            extra += t.length[b] - 1u;
            errors += t.error[b];
        }
    return extra + extra_by_words(t, p + i, n - i, errors);
}

// `dst` has room for 32 bytes more: a step is stored whole before the output moves on by its ASCII part.
__attribute__((target("avx2"))) void write_avx2(
    const DecodeTable& t, const unsigned char* p, std::size_t n, unsigned char* dst)
{
    std::size_t i = 0;
    while (i + ascii_block <= n) {
        const __m256i step = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const auto mask = unsigned(_mm256_movemask_epi8(step));
        if (__builtin_popcount(mask) > 4) {
            // Mostly letters above ASCII (Cyrillic, Greek): a lookup for every byte.
            for (const std::size_t stop = i + ascii_block; i < stop; ++i) {
                std::memcpy(dst, t.utf8[p[i]], 4);
                dst += t.length[p[i]];
            }
            continue;
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), step);
        if (mask == 0) {
            dst += ascii_block;
            i += ascii_block;
            continue;
        }
        const auto ascii = unsigned(__builtin_ctz(mask));
        dst += ascii;
        i += ascii;
        std::memcpy(dst, t.utf8[p[i]], 4);
        dst += t.length[p[i]];
        ++i;
    }
    write_by_words(t, p + i, n - i, dst);
}

#endif

std::size_t extra_bytes(const DecodeTable& t, const unsigned char* p, std::size_t n, std::size_t& errors)
{
#ifdef UVAK_AVX2
    if (base::has_avx2())
        return extra_avx2(t, p, n, errors);
#endif
    return extra_by_words(t, p, n, errors);
}

void write(const DecodeTable& t, const unsigned char* p, std::size_t n, unsigned char* dst)
{
#ifdef UVAK_AVX2
    if (base::has_avx2())
        return write_avx2(t, p, n, dst);
#endif
    write_by_words(t, p, n, dst);
}

} // namespace

bool decode_single_byte(std::size_t table, std::string_view bytes, std::string& out)
{
    // §9.1 single-byte decoder: an ASCII byte is its code point; any other byte is looked up
    // in the encoding's index at pointer byte − 0x80, and a missing entry is an error.
    // A first pass sizes the output exactly; the second writes it.
    const DecodeTable& t = decode_table(table);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t errors = 0;
    const std::size_t length = n + extra_bytes(t, p, n, errors);
    const std::size_t start = out.size();
    out.resize(start + length + ascii_block); // room for the last whole-step or 4-byte store
    write(t, p, n, reinterpret_cast<unsigned char*>(out.data() + start));
    out.resize(start + length);
    return errors != 0;
}

std::optional<std::size_t> encode_single_byte(std::size_t table, std::string_view text, std::string& out)
{
    // §9.2 single-byte encoder: an ASCII code point is its byte; otherwise the index pointer
    // for the code point plus 0x80, or an error when the index has no pointer for it.
    // Never more bytes out than in: the output is written in place and trimmed.
    const EncodeTable& t = encode_table(table);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const std::size_t start = out.size();
    out.resize(start + n);
    auto* const first = reinterpret_cast<unsigned char*>(out.data() + start);
    auto* dst = first;
    std::optional<std::size_t> stop;
    for (std::size_t i = 0; i < n;) {
        if (i + 8 <= n && !high_bits(p + i)) {
            std::memcpy(dst, p + i, 8);
            dst += 8;
            i += 8;
            continue;
        }
        if (p[i] < 0x80) {
            *dst++ = p[i++];
            continue;
        }
        char32_t cp;
        unsigned length;
        if (p[i] >= 0xC2 && p[i] <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            cp = (p[i] & 0x1F) << 6 | (p[i + 1] & 0x3F);
            length = 2;
        } else {
            Scalar s = read_scalar(text, i);
            if (s.length == 0 || s.code_point > 0xFFFF) {
                stop = i;
                break;
            }
            cp = s.code_point;
            length = s.length;
        }
        unsigned char byte = t.byte[cp];
        if (byte == 0) {
            stop = i;
            break;
        }
        *dst++ = byte;
        i += length;
    }
    out.resize(start + static_cast<std::size_t>(dst - first));
    return stop;
}

bool decode_x_user_defined(std::string_view bytes, ByteSink& out)
{
    // §14.5.1 x-user-defined decoder: bytes 0x80 to 0xFF become U+F780 to U+F7FF.
    for (unsigned char byte : bytes)
        out.code_point(byte < 0x80 ? byte : 0xF780 + byte - 0x80);
    return false;
}

std::optional<std::size_t> encode_x_user_defined(std::string_view text, ByteSink& out)
{
    // §14.5.2 x-user-defined encoder.
    for (std::size_t i = 0; i < text.size();) {
        Scalar s = read_scalar(text, i);
        if (s.length == 0)
            return i;
        if (s.code_point < 0x80) {
            out.room(1);
            out.put(static_cast<unsigned char>(s.code_point));
        } else if (s.code_point >= 0xF780 && s.code_point <= 0xF7FF) {
            out.room(1);
            out.put(static_cast<unsigned char>(s.code_point - 0xF780 + 0x80));
        } else {
            return i;
        }
        i += s.length;
    }
    return std::nullopt;
}

} // namespace uvak::whatwg
