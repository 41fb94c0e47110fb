#include "editor/backend/textio/whatwg/gb18030.hh"

#include <algorithm>

#include "editor/backend/textio/whatwg/index_tables.hh"
#include "editor/backend/textio/whatwg/reverse_index.hh"
#include "editor/backend/textio/whatwg/utf8.hh"

namespace uvak::whatwg {

namespace {

bool in(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// §5 index gb18030 ranges code point: 0 for pointers outside the ranges.
char32_t ranges_code_point(std::uint32_t pointer) {
    if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
    if (pointer == 7457) return 0xE7C7;
    const auto* begin = index::gb18030_ranges;
    const auto* end = begin + index::gb18030_range_count;
    // The last range whose pointer is at most `pointer`.
    const auto* it = std::upper_bound(begin, end, pointer,
                                      [](std::uint32_t p, const std::uint32_t (&r)[2]) { return p < r[0]; });
    --it;
    return (*it)[1] + pointer - (*it)[0];
}

// §5 index gb18030 ranges pointer.
std::uint32_t ranges_pointer(char32_t cp) {
    if (cp == 0xE7C7) return 7457;
    const auto* begin = index::gb18030_ranges;
    const auto* end = begin + index::gb18030_range_count;
    const auto* it = std::upper_bound(begin, end, static_cast<std::uint32_t>(cp),
                                      [](std::uint32_t c, const std::uint32_t (&r)[2]) { return c < r[1]; });
    --it;
    return (*it)[0] + cp - (*it)[1];
}

const ReverseIndex& reverse() {
    static const ReverseIndex r = [] {
        ReverseIndex table(index::gb18030, [](std::uint32_t) { return true; });
        // Private-use code points that GB18030-2022 took out of the index keep their two bytes.
        for (const auto& [cp, pointer] : index::gb18030_private_use) table.set(cp, pointer);
        return table;
    }();
    return r;
}

} // namespace

bool decode_gb18030(std::string_view bytes, ByteSink& out) {
    // §10.2.1 gb18030 decoder. `first`, `second` and `third` are the bytes at i, i + 1 and
    // i + 2; "prepend" becomes a restart at the first byte to read again.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    bool errors = false;
    std::size_t i = 0;
    while (i < n) {
        std::size_t ascii = ascii_prefix(bytes.data() + i, n - i);
        out.bytes(bytes.data() + i, ascii);
        i += ascii;
        if (i == n) break;
        unsigned char first = p[i];
        if (first == 0x80) {
            out.code_point(0x20AC);
            ++i;
            continue;
        }
        if (first == 0xFF) {
            out.replacement();
            errors = true;
            ++i;
            continue;
        }
        if (i + 1 == n) { // end of stream after the first byte
            out.replacement();
            return true;
        }
        unsigned char byte = p[i + 1];
        if (in(byte, 0x30, 0x39)) {
            unsigned char second = byte;
            if (i + 2 == n) {
                out.replacement();
                return true;
            }
            unsigned char third = p[i + 2];
            if (!in(third, 0x81, 0xFE)) { // prepend second and byte
                out.replacement();
                errors = true;
                i += 1;
                continue;
            }
            if (i + 3 == n) {
                out.replacement();
                return true;
            }
            unsigned char fourth = p[i + 3];
            if (!in(fourth, 0x30, 0x39)) { // prepend second, third and byte
                out.replacement();
                errors = true;
                i += 1;
                continue;
            }
            std::uint32_t pointer = (((first - 0x81) * 10 + second - 0x30) * 126 + third - 0x81) * 10 + fourth - 0x30;
            char32_t cp = ranges_code_point(pointer);
            if (cp == 0) {
                out.replacement();
                errors = true;
            } else {
                out.code_point(cp);
            }
            i += 4;
            continue;
        }
        // Two bytes: lead `first`, pointer from the trail byte.
        char32_t cp = 0;
        if (in(byte, 0x40, 0x7E) || in(byte, 0x80, 0xFE)) {
            unsigned offset = byte < 0x7F ? 0x40 : 0x41;
            cp = index::gb18030.code_point((first - 0x81) * 190 + (byte - offset));
        }
        if (cp != 0) {
            out.code_point(cp);
            i += 2;
        } else {
            out.replacement();
            errors = true;
            i += byte < 0x80 ? 1 : 2; // an ASCII byte is read again
        }
    }
    return errors;
}

std::optional<std::size_t> encode_gb18030(Gb variant, std::string_view text, ByteSink& out) {
    // §10.2.2 gb18030 encoder, with "is GBK" for the GBK encoder (§10.1.2).
    const bool is_gbk = variant == Gb::Gbk;
    const ReverseIndex& table = reverse();
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t ascii = ascii_prefix(text.data() + i, n - i);
        out.bytes(text.data() + i, ascii);
        i += ascii;
        if (i == n) break;
        Scalar s = read_scalar(text, i);
        if (s.length == 0) return i;
        char32_t cp = s.code_point;
        if (cp == 0xE5E5) return i;
        if (is_gbk && cp == 0x20AC) {
            out.room(1);
            out.put(0x80);
            i += s.length;
            continue;
        }
        std::uint32_t pointer = table.pointer(cp);
        if (pointer != ReverseIndex::none) {
            unsigned lead = pointer / 190 + 0x81;
            unsigned trail = pointer % 190;
            unsigned offset = trail < 0x3F ? 0x40 : 0x41;
            out.put2(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail + offset));
            i += s.length;
            continue;
        }
        if (is_gbk) return i;
        pointer = ranges_pointer(cp);
        unsigned byte1 = pointer / (10 * 126 * 10);
        pointer %= 10 * 126 * 10;
        unsigned byte2 = pointer / (10 * 126);
        pointer %= 10 * 126;
        unsigned byte3 = pointer / 10;
        unsigned byte4 = pointer % 10;
        out.room(4);
        out.put(static_cast<unsigned char>(byte1 + 0x81));
        out.put(static_cast<unsigned char>(byte2 + 0x30));
        out.put(static_cast<unsigned char>(byte3 + 0x81));
        out.put(static_cast<unsigned char>(byte4 + 0x30));
        i += s.length;
    }
    return std::nullopt;
}

} // namespace uvak::whatwg
