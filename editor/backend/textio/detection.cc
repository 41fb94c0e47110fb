/*
 * Classifies raw bytes by counting over a bounded prefix: control bytes for binary content, zero
 * bytes at even and odd offsets for the UTF-16 byte order.
 */
#include "editor/backend/textio/detection.hh"

#include <algorithm>
#include <cstdint>

namespace uvak::textio {

bool looks_binary(std::string_view bytes)
{
    const std::string_view sample = bytes.substr(0, 8192);
    std::size_t suspicious = 0;
    for (unsigned char b : sample) {
        if (b == 0)
            return true;
        suspicious += b < 0x20 && !(b >= 0x08 && b <= 0x0D) && b != 0x1B;
    }
    return suspicious * 10 > sample.size();
}

std::optional<Codec> utf16_without_bom(std::string_view bytes)
{
    const std::size_t length = std::min<std::size_t>(bytes.size(), 4096) & ~std::size_t(1);
    const std::uint64_t units = length / 2;
    std::uint64_t zero_even = 0, zero_odd = 0;
    for (std::size_t i = 0; i < length; i += 2) {
        zero_even += bytes[i] == 0;
        zero_odd += bytes[i + 1] == 0;
    }
    // ASCII in little-endian order has its zero high bytes at odd offsets. Of 100 units, at most 5
    // may have a zero at the even offset and at least 70 need one at the odd offset. With no units
    // both comparisons hold.
    if (zero_even * 20 <= units && zero_odd * 10 >= units * 7)
        return Codec::utf16le();
    if (zero_even * 10 >= units * 7 && zero_odd * 20 <= units)
        return Codec::utf16be();
    return std::nullopt;
}

} // namespace uvak::textio
