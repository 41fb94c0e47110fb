/*
 * Adapts the UTF-8 scanning in base to the codecs' conventions: errors as a bool, stops as a byte
 * offset.
 */
#include "editor/backend/textio/whatwg/utf8.hh"

#include "base/utf8.hh"

namespace uvak::whatwg {

Scalar read_scalar(std::string_view text, std::size_t i)
{
    // `i` must be below text.size(); nothing here checks it.
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80)
        return {lead, 1};
    const base::Utf8Sequence sequence = base::utf8_sequence(text, i);
    if (sequence.kind != base::Utf8Sequence::whole)
        return {0, 0};
    const unsigned length = sequence.length;
    // The shift leaves the lead byte's payload bits: for E2 82 AC, length 3 gives mask 0x0F and 2,
    // then 0x82, then 0x20AC.
    char32_t cp = lead & (0x7F >> length);
    for (unsigned k = 1; k < length; ++k)
        cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return {cp, length};
}

bool decode_utf8(std::string_view bytes, ByteSink& out)
{
    return base::for_each_utf8_run(
        bytes, [&](std::string_view run) { out.bytes(run.data(), run.size()); }, [&] { out.replacement(); });
}

std::optional<std::size_t> encode_utf8(std::string_view text, ByteSink& out)
{
    std::size_t valid = base::valid_utf8_prefix(text);
    out.bytes(text.data(), valid);
    if (valid < text.size())
        return valid;
    return std::nullopt;
}

} // namespace uvak::whatwg
