#include "editor/backend/textio/whatwg/big5.hh"

#include "editor/backend/textio/whatwg/index_tables.hh"
#include "editor/backend/textio/whatwg/reverse_index.hh"
#include "editor/backend/textio/whatwg/utf8.hh"

namespace uvak::whatwg {

namespace {

bool in(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// §5 index Big5 pointer: the index without the pointers below (0xA1 − 0x81) × 157 (the
// Hong Kong extensions are decoded, never encoded), and the last pointer for six code points.
const ReverseIndex& reverse() {
    static const ReverseIndex r = [] {
        constexpr std::uint32_t hkscs_end = (0xA1 - 0x81) * 157;
        ReverseIndex table(index::big5, [](std::uint32_t pointer) { return pointer >= hkscs_end; });
        for (char32_t cp : {0x2550, 0x255E, 0x2561, 0x256A, 0x5341, 0x5345}) {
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

bool decode_big5(std::string_view bytes, ByteSink& out) {
    // §11.1.1 Big5 decoder: `lead` is the byte at i, `byte` the one after it.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    bool errors = false;
    std::size_t i = 0;
    while (i < n) {
        std::size_t ascii = ascii_prefix(bytes.data() + i, n - i);
        out.bytes(bytes.data() + i, ascii);
        i += ascii;
        if (i == n) break;
        unsigned char lead = p[i];
        if (!in(lead, 0x81, 0xFE)) {
            out.replacement();
            errors = true;
            ++i;
            continue;
        }
        if (i + 1 == n) {
            out.replacement();
            return true;
        }
        unsigned char byte = p[i + 1];
        std::uint32_t pointer = 0xFFFFFFFF;
        if (in(byte, 0x40, 0x7E) || in(byte, 0xA1, 0xFE)) {
            unsigned offset = byte < 0x7F ? 0x40 : 0x62;
            pointer = (lead - 0x81) * 157 + (byte - offset);
        }
        // Four pointers decode to two code points.
        char32_t pair_base = 0, pair_mark = 0;
        switch (pointer) {
        case 1133: pair_base = 0x00CA; pair_mark = 0x0304; break;
        case 1135: pair_base = 0x00CA; pair_mark = 0x030C; break;
        case 1164: pair_base = 0x00EA; pair_mark = 0x0304; break;
        case 1166: pair_base = 0x00EA; pair_mark = 0x030C; break;
        default: break;
        }
        if (pair_base) {
            out.code_point(pair_base);
            out.code_point(pair_mark);
            i += 2;
            continue;
        }
        char32_t cp = pointer == 0xFFFFFFFF ? 0 : index::big5.code_point(pointer);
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

std::optional<std::size_t> encode_big5(std::string_view text, ByteSink& out) {
    // §11.1.2 Big5 encoder.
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
        std::uint32_t pointer = table.pointer(s.code_point);
        if (pointer == ReverseIndex::none) return i;
        unsigned lead = pointer / 157 + 0x81;
        unsigned trail = pointer % 157;
        unsigned offset = trail < 0x3F ? 0x40 : 0x62;
        out.put2(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail + offset));
        i += s.length;
    }
    return std::nullopt;
}

} // namespace uvak::whatwg
