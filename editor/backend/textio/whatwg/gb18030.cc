#include "editor/backend/textio/whatwg/gb18030.hh"

#include <algorithm>

#include "editor/backend/textio/whatwg/index_tables.hh"
#include "editor/backend/textio/whatwg/multi_byte.hh"
#include "editor/backend/textio/whatwg/reverse_index.hh"

namespace uvak::whatwg {

namespace {

// §5 index gb18030 ranges code point: 0 for pointers outside the ranges.
char32_t ranges_code_point(std::uint32_t pointer)
{
    if ((pointer > 39419 && pointer < 189000) || pointer > 1237575)
        return 0;
    if (pointer == 7457)
        return 0xE7C7;
    const auto* begin = index::gb18030_ranges;
    const auto* end = begin + index::gb18030_range_count;
    // The last range whose pointer is at most `pointer`.
    const auto* it =
        std::upper_bound(begin, end, pointer, [](std::uint32_t p, const std::uint32_t(&r)[2]) { return p < r[0]; });
    --it;
    return (*it)[1] + pointer - (*it)[0];
}

// §5 index gb18030 ranges pointer.
std::uint32_t ranges_pointer(char32_t cp)
{
    if (cp == 0xE7C7)
        return 7457;
    const auto* begin = index::gb18030_ranges;
    const auto* end = begin + index::gb18030_range_count;
    const auto* it = std::upper_bound(begin, end, static_cast<std::uint32_t>(cp),
        [](std::uint32_t c, const std::uint32_t(&r)[2]) { return c < r[1]; });
    --it;
    return (*it)[0] + cp - (*it)[1];
}

const ReverseIndex& reverse()
{
    static const ReverseIndex r = [] {
        ReverseIndex table(index::gb18030, [](std::uint32_t) { return true; });
        // Private-use code points that GB18030-2022 took out of the index keep their two bytes.
        for (const auto& [cp, pointer] : index::gb18030_private_use)
            table.set(cp, pointer);
        return table;
    }();
    return r;
}

} // namespace

bool decode_gb18030(std::string_view bytes, ByteSink& out)
{
    // §10.2.1 gb18030 decoder. `first`, `second`, `third` and `byte` are the bytes from i on;
    // "prepend" becomes a restart at the first byte to read again.
    return decode_multi_byte(bytes, out, [&](const unsigned char* p, std::size_t i, std::size_t n) {
        unsigned char first = p[i];
        if (first == 0x80) {
            out.code_point(0x20AC);
            return Step{1, false};
        }
        if (first == 0xFF)
            return fail(out, 1);
        if (i + 1 == n)
            return fail(out, 1); // the end of the stream after the first byte
        unsigned char byte = p[i + 1];
        if (!in(byte, 0x30, 0x39)) {
            char32_t cp = 0;
            if (in(byte, 0x40, 0x7E) || in(byte, 0x80, 0xFE)) {
                unsigned offset = byte < 0x7F ? 0x40 : 0x41;
                cp = index::gb18030.code_point((first - 0x81) * 190 + (byte - offset));
            }
            return finish_pair(out, cp, byte);
        }
        // Four bytes: a failure after the second one reads everything after `first` again.
        unsigned char second = byte;
        if (i + 2 == n)
            return fail(out, 2);
        unsigned char third = p[i + 2];
        if (!in(third, 0x81, 0xFE))
            return fail(out, 1);
        if (i + 3 == n)
            return fail(out, 3);
        unsigned char fourth = p[i + 3];
        if (!in(fourth, 0x30, 0x39))
            return fail(out, 1);
        std::uint32_t pointer = (((first - 0x81) * 10 + second - 0x30) * 126 + third - 0x81) * 10 + fourth - 0x30;
        char32_t cp = ranges_code_point(pointer);
        if (cp == 0)
            return fail(out, 4);
        out.code_point(cp);
        return Step{4, false};
    });
}

std::optional<std::size_t> encode_gb18030(Gb variant, std::string_view text, ByteSink& out)
{
    // §10.2.2 gb18030 encoder, with "is GBK" for the GBK encoder (§10.1.2).
    const bool is_gbk = variant == Gb::Gbk;
    const ReverseIndex& table = reverse();
    return encode_multi_byte(text, out, [&](char32_t cp) {
        if (cp == 0xE5E5)
            return false;
        if (is_gbk && cp == 0x20AC) {
            out.room(1);
            out.put(0x80);
            return true;
        }
        std::uint32_t pointer = table.pointer(cp);
        if (pointer != ReverseIndex::none) {
            unsigned lead = pointer / 190 + 0x81;
            unsigned trail = pointer % 190;
            unsigned offset = trail < 0x3F ? 0x40 : 0x41;
            out.put2(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail + offset));
            return true;
        }
        if (is_gbk)
            return false;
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
        return true;
    });
}

} // namespace uvak::whatwg
