#include "editor/backend/textio/write.hh"

#include "editor/backend/textio/atomic_write.hh"
#include "editor/backend/textio/encode.hh"
#include "editor/backend/textio/line_breaks.hh"
#include "editor/backend/textio/read.hh"
#include "editor/backend/textio/whatwg/utf8.hh"

#include <optional>

namespace uvak::textio {

TextError unmappable(std::string_view text, std::size_t position, std::string_view ch, std::string_view label)
{
    const std::uint64_t line = 1 + count_breaks(text.substr(0, position)).total();
    TextError error;
    error.code = "unmappable";
    error.message = "Le caractère « " + std::string(ch) + " » (ligne " + std::to_string(line) +
        ") n'existe pas dans l'encodage " + std::string(label) + ".";
    error.ch = std::string(ch);
    error.line = line;
    return error;
}

Result<Stat, TextError> write_file(
    const FilePath& path, std::string_view text, std::string_view label, bool bom, Eol eol)
{
    const std::optional<Codec> codec = Codec::parse(label);
    if (!codec)
        return TextError::unknown_encoding(label);

    // The text is copied only when its breaks change: once to make them LFs, once more for CRLF.
    std::string owned;
    std::string_view converted = text;
    if (text.find('\r') != std::string_view::npos || eol != Eol::Lf) {
        owned = apply_eol(normalize_eol(std::string(text)), eol);
        converted = owned;
    }

    // UTF-8 without a mark is the converted text itself: it is written as it lies.
    std::string output;
    std::string_view bytes = converted;
    if (codec->kind != Codec::Kind::Utf8 || bom) {
        output.reserve(converted.size() + 3);
        if (bom)
            output.append(codec->bom());
        if (std::optional<std::size_t> stop = encode_with(*codec, converted, output)) {
            const whatwg::Scalar scalar = whatwg::read_scalar(converted, *stop);
            // Text that is not UTF-8 at all cannot come through the command layer; name it U+FFFD.
            const std::string_view ch = scalar.length == 0 ? "\uFFFD" : converted.substr(*stop, scalar.length);
            return unmappable(converted, *stop, ch, label);
        }
        owned = {};
        bytes = output;
    }

    if (std::optional<SysError> error = write_atomic(path.bytes, bytes))
        return *error == SysError::not_regular() ? TextError::special_save(path.shown)
                                                 : TextError::io(path.shown, *error);
    return stat(path.bytes);
}

} // namespace uvak::textio
