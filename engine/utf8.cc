/*
 * Classifies UTF-8 bytes and repairs invalid ones, leaving the walk over the bytes to
 * base/utf8.hh.
 */
#include "engine/utf8.hh"

#include "base/utf8.hh"

namespace uvak::engine {

Utf8Check check_utf8(std::string_view bytes, std::size_t& valid_len)
{
    const std::size_t valid = base::valid_utf8_prefix(bytes);
    // Only a sequence cut by the end is not an error; on the invalid path valid_len is left
    // unwritten.
    if (valid < bytes.size() && base::utf8_sequence(bytes, valid).kind != base::Utf8Sequence::cut)
        return Utf8Check::invalid;
    valid_len = valid;
    return valid == bytes.size() ? Utf8Check::valid : Utf8Check::cut_at_end;
}

std::string utf8_lossy(std::string_view bytes)
{
    if (base::is_valid_utf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 16);
    base::for_each_utf8_run(
        bytes, [&](std::string_view run) { out.append(run); }, [&] { out.append("\xEF\xBF\xBD"); });
    return out;
}

} // namespace uvak::engine
