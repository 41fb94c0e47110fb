// Any bytes through detection, each codec of the codec's own and the line-break handling:
// decoded text is always UTF-8, exact decodings encode back to the same bytes, and line breaks
// keep their number through normalisation and conversion.
#include "base/utf8.hh"
#include "editor/backend/textio/decode.hh"
#include "editor/backend/textio/detection.hh"
#include "editor/backend/textio/encode.hh"
#include "editor/backend/textio/line_breaks.hh"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace uvak::textio;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    looks_binary(bytes);
    if (bytes.size() >= 4)
        utf16_without_bom(bytes);

    for (const Codec& codec : {Codec::utf8(), Codec::utf16le(), Codec::utf16be(), Codec::latin1()}) {
        const Decoded decoded = decode_with(codec, bytes);
        check(uvak::base::is_valid_utf8(decoded.text));
        if (!decoded.lossy) {
            std::string back;
            check(!encode_with(codec, decoded.text, back));
            check(back == bytes);
        }

        const BreakCounts counts = count_breaks(decoded.text);
        const std::string normal = normalize_eol(decoded.text);
        check(normal.find('\r') == std::string::npos);
        check(std::uint64_t(std::count(normal.begin(), normal.end(), '\n')) == counts.total());
        for (Eol eol : {Eol::Lf, Eol::Crlf, Eol::Cr}) {
            const BreakCounts styled = count_breaks(apply_eol(normal, eol));
            check(styled.total() == counts.total());
            check(styled.total() == 0 || !styled.mixed());
        }
    }
    return 0;
}
