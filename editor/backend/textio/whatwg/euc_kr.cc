/*
 * Converts between EUC-KR and UTF-8 through one index of two-byte characters. Shared multi-byte
 * loops walk the input and call a lambda per character; it turns a byte pair into an index
 * pointer, or a pointer into a pair.
 */
#include "editor/backend/textio/whatwg/euc_kr.hh"

#include "editor/backend/textio/whatwg/index_tables.hh"
#include "editor/backend/textio/whatwg/multi_byte.hh"
#include "editor/backend/textio/whatwg/reverse_index.hh"

namespace uvak::whatwg {

bool decode_euc_kr(std::string_view bytes, ByteSink& out)
{
    // §13.1.1 EUC-KR decoder: `lead` is the byte at i, `byte` the one after it.
    return decode_multi_byte(bytes, out, [&](const unsigned char* p, std::size_t i, std::size_t n) {
        unsigned char lead = p[i];
        // ASCII must be consumed before this lambda runs, since it would count as an error here.
        if (lead < 0x81 || lead > 0xFE)
            return fail(out, 1);
        if (i + 1 == n)
            return fail(out, 1);
        unsigned char byte = p[i + 1];
        char32_t cp = 0;
        if (byte >= 0x41 && byte <= 0xFE)
            cp = index::euc_kr.code_point((lead - 0x81) * 190 + (byte - 0x41));
        // With cp still 0, "C9 A1" loses both bytes, but after "B0 20" the space is read again.
        return finish_pair(out, cp, byte);
    });
}

std::optional<std::size_t> encode_euc_kr(std::string_view text, ByteSink& out)
{
    // §13.1.2 EUC-KR encoder.
    static const ReverseIndex table(index::euc_kr, [](std::uint32_t) { return true; });
    return encode_multi_byte(text, out, [&](char32_t cp) {
        std::uint32_t pointer = table.pointer(cp);
        if (pointer == ReverseIndex::none)
            return false;
        // Pointer 9026 is 47 * 190 + 96, which gives B0 A1.
        out.put2(static_cast<unsigned char>(pointer / 190 + 0x81), static_cast<unsigned char>(pointer % 190 + 0x41));
        return true;
    });
}

} // namespace uvak::whatwg
