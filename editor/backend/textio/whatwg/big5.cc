/*
 * Converts between Big5 bytes and Unicode through a pointer, which is row × 157 + column. The
 * decoder turns a byte pair into a pointer and looks it up in the index; the encoder asks a
 * reverse table, built once on first use, and splits the pointer into bytes again. Both hand a
 * lambda for one character to a shared multi-byte routine.
 */
#include "editor/backend/textio/whatwg/big5.hh"

#include "editor/backend/textio/whatwg/index_tables.hh"
#include "editor/backend/textio/whatwg/multi_byte.hh"
#include "editor/backend/textio/whatwg/reverse_index.hh"

namespace uvak::whatwg {

namespace {

// §5 index Big5 pointer: the index without the pointers below (0xA1 − 0x81) × 157 (the
// Hong Kong extensions are decoded, never encoded), and the last pointer for six code points.
const ReverseIndex& reverse()
{
    static const ReverseIndex r = [] {
        // 32 × 157 = 5024, so the lead bytes written by the encoder start at 0xA1.
        constexpr std::uint32_t hkscs_end = (0xA1 - 0x81) * 157;
        ReverseIndex table(index::big5, [](std::uint32_t pointer) { return pointer >= hkscs_end; });
        for (char32_t cp : {0x2550, 0x255E, 0x2561, 0x256A, 0x5341, 0x5345}) {
            // The comparison comes before the decrement, so the search runs from the last pointer
            // down to hkscs_end itself, and the first hit is the highest pointer.
            for (std::uint32_t pointer = index::big5.first + index::big5.count; pointer-- > hkscs_end;) {
                if (index::big5.code_point(pointer) == cp) {
                    table.set(cp, pointer);
                    break;
                }
            }
        }
        return table;
    }();
    return r;
}

} // namespace

bool decode_big5(std::string_view bytes, ByteSink& out)
{
    // §11.1.1 Big5 decoder: `lead` is the byte at i, `byte` the one after it.
    return decode_multi_byte(bytes, out, [&](const unsigned char* p, std::size_t i, std::size_t n) {
        unsigned char lead = p[i];
        // The end check must precede the read of p[i + 1].
        if (!in(lead, 0x81, 0xFE) || i + 1 == n)
            return fail(out, 1);
        unsigned char byte = p[i + 1];
        if (!in(byte, 0x40, 0x7E) && !in(byte, 0xA1, 0xFE))
            return finish_pair(out, 0, byte);
        // Closes the gap between the trail ranges: 0x40 to 0x7E give columns 0 to 62, 0xA1 to 0xFE
        // give 63 to 156. Bytes A1 A1 give 32 × 157 + 63 = 5087.
        unsigned offset = byte < 0x7F ? 0x40 : 0x62;
        std::uint32_t pointer = (lead - 0x81) * 157 + (byte - offset);
        // Four pointers decode to two code points.
        char32_t base = 0, mark = 0;
        // A lookup yields a single code point, so these are spelled out; 1133 is 7 × 157 + 34,
        // bytes 88 62.
        switch (pointer) {
        case 1133:
            base = 0x00CA;
            mark = 0x0304;
            break;
        case 1135:
            base = 0x00CA;
            mark = 0x030C;
            break;
        case 1164:
            base = 0x00EA;
            mark = 0x0304;
            break;
        case 1166:
            base = 0x00EA;
            mark = 0x030C;
            break;
        default: return finish_pair(out, index::big5.code_point(pointer), byte);
        }
        out.code_point(base);
        out.code_point(mark);
        return Step{2, false};
    });
}

std::optional<std::size_t> encode_big5(std::string_view text, ByteSink& out)
{
    // §11.1.2 Big5 encoder.
    const ReverseIndex& table = reverse();
    return encode_multi_byte(text, out, [&](char32_t cp) {
        // Works on one code point at a time, so a base and mark from the decoder's special cases
        // are not joined again.
        std::uint32_t pointer = table.pointer(cp);
        if (pointer == ReverseIndex::none)
            return false;
        unsigned lead = pointer / 157 + 0x81;
        unsigned trail = pointer % 157;
        // Reverses the decoder's offset: pointer 5087 splits into 32 and 63, giving A1 A1.
        unsigned offset = trail < 0x3F ? 0x40 : 0x62;
        out.put2(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail + offset));
        return true;
    });
}

} // namespace uvak::whatwg
