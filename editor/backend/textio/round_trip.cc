#include "editor/backend/textio/round_trip.hh"

#include "base/utf8.hh"
#include "editor/backend/textio/decode.hh"
#include "editor/backend/textio/encode.hh"
#include "editor/backend/textio/whatwg/utf8.hh"

#include <optional>
#include <string>

namespace uvak::textio {

namespace {

std::optional<std::string> encoded(const Codec& codec, std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    if (encode_with(codec, text, out))
        return std::nullopt;
    return out;
}

// The characters of one line whose bytes differ. Each character is encoded alone and compared with the
// bytes at the same place; where they differ, the bytes it was read from are the shortest run that
// decodes to it (or to it and the characters after it: some sequences decode to two).
std::uint64_t rewritten_in_line(const Codec& codec, std::string_view bytes, std::string_view text)
{
    std::uint64_t count = 0;
    std::size_t at = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = whatwg::read_scalar(text, i).length;
        const std::string_view ch = text.substr(i, length == 0 ? 1 : length);
        const std::optional<std::string> own = encoded(codec, ch);
        if (own && bytes.substr(at).starts_with(*own)) {
            at += own->size();
            i += ch.size();
            continue;
        }
        std::size_t read_from = 0, decoded_to = 0;
        for (std::size_t k = 1; k <= 4 && at + k <= bytes.size(); ++k) {
            const Decoded run = decode_with(codec, std::string(bytes.substr(at, k)));
            if (!run.lossy && !run.text.empty() && text.substr(i).starts_with(run.text)) {
                read_from = k;
                decoded_to = run.text.size();
                break;
            }
        }
        if (read_from == 0)
            return count + base::code_points(text.substr(i));
        count += base::code_points(text.substr(i, decoded_to));
        at += read_from;
        i += decoded_to;
    }
    return count;
}

} // namespace

std::uint64_t rewritten_characters(const Codec& codec, std::string_view bytes, std::string_view text)
{
    if (codec.kind != Codec::Kind::Other)
        return 0;
    if (encoded(codec, text) == bytes)
        return 0;
    // Every legacy encoding writes a line feed as the byte 0A and uses that byte for nothing else, so the
    // lines of the text and of the bytes match one for one. ISO-2022-JP carries a state from character to
    // character: a line of it that differs counts whole.
    const bool stateful = codec.name() == "ISO-2022-JP";
    std::uint64_t count = 0;
    std::size_t b = 0, t = 0;
    while (b <= bytes.size() && t <= text.size()) {
        std::size_t b_end = bytes.find('\n', b), t_end = text.find('\n', t);
        if (b_end == std::string_view::npos)
            b_end = bytes.size();
        if (t_end == std::string_view::npos)
            t_end = text.size();
        const std::string_view line_bytes = bytes.substr(b, b_end - b), line = text.substr(t, t_end - t);
        if (encoded(codec, line) != line_bytes)
            count += stateful ? base::code_points(line) : rewritten_in_line(codec, line_bytes, line);
        b = b_end + 1;
        t = t_end + 1;
    }
    return count;
}

} // namespace uvak::textio
