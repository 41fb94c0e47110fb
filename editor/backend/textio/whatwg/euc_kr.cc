#include "editor/backend/textio/whatwg/euc_kr.hh"

#include "editor/backend/textio/whatwg/index_tables.hh"
#include "editor/backend/textio/whatwg/reverse_index.hh"
#include "editor/backend/textio/whatwg/utf8.hh"

namespace uvak::whatwg {

bool decode_euc_kr(std::string_view bytes, ByteSink& out) {
    // §13.1.1 EUC-KR decoder: `lead` is the byte at i, `byte` the one after it.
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
        if (lead < 0x81 || lead > 0xFE) {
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
        char32_t cp = 0;
        if (byte >= 0x41 && byte <= 0xFE) cp = index::euc_kr.code_point((lead - 0x81) * 190 + (byte - 0x41));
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

std::optional<std::size_t> encode_euc_kr(std::string_view text, ByteSink& out) {
    // §13.1.2 EUC-KR encoder.
    static const ReverseIndex table(index::euc_kr, [](std::uint32_t) { return true; });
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
        out.put2(static_cast<unsigned char>(pointer / 190 + 0x81), static_cast<unsigned char>(pointer % 190 + 0x41));
        i += s.length;
    }
    return std::nullopt;
}

} // namespace uvak::whatwg
