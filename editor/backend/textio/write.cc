#include "editor/backend/textio/write.hh"

#include "editor/backend/textio/atomic_write.hh"
#include "editor/backend/textio/encode.hh"
#include "editor/backend/textio/line_breaks.hh"
#include "editor/backend/textio/read.hh"
#include "editor/backend/textio/whatwg/utf8.hh"

#include <optional>
#include <utility>

namespace uvak::textio {

TextError unmappable(std::string_view text, std::size_t position, std::string_view ch, std::string_view label,
    std::uint64_t lines_before)
{
    const std::uint64_t line = 1 + lines_before + count_breaks(text.substr(0, position)).total();
    TextError error;
    error.code = "unmappable";
    error.message = "Le caractère « " + std::string(ch) + " » (ligne " + std::to_string(line) +
        ") n'existe pas dans l'encodage " + std::string(label) + ".";
    error.ch = std::string(ch);
    error.line = line;
    return error;
}

namespace {

// The text with breaks in the chosen style, the mark and the codec, one piece at a time. A CR that ends
// a piece waits for the next one, which may begin with the LF of the same break.
class Converter {
public:
    Converter(const Codec& codec, std::string_view label, bool bom, Eol eol)
        : codec_(codec), label_(label), bom_(bom), eol_(eol)
    {
    }

    // The bytes of `piece` (the last one when `last`), or the unmappable character that stops the save.
    base::Result<std::string_view, TextError> convert(std::string_view piece, bool last)
    {
        // The text is copied only when its breaks change: once to make them LFs, once more for CRLF.
        std::string_view converted = piece;
        if (carried_cr_ || piece.find('\r') != std::string_view::npos || eol_ != Eol::Lf) {
            std::string joined;
            joined.reserve(1 + piece.size());
            if (std::exchange(carried_cr_, false))
                joined.push_back('\r');
            joined.append(piece);
            if (!last && !joined.empty() && joined.back() == '\r') {
                joined.pop_back();
                carried_cr_ = true;
            }
            changed_ = apply_eol(normalize_eol(std::move(joined)), eol_);
            converted = changed_;
        }
        // UTF-8 without a mark is the converted text itself: it is written as it lies.
        if (codec_.kind == Codec::Kind::Utf8 && !bom_)
            return converted;
        // The line of a character the codec lacks counts the breaks before it; the UTF codecs lack none.
        const std::uint64_t lines_before = lines_;
        if (codec_.kind == Codec::Kind::Latin1 || codec_.kind == Codec::Kind::Other)
            lines_ += count_breaks(converted).total();
        output_.clear();
        output_.reserve(converted.size() + 3);
        if (std::exchange(first_, false) && bom_)
            output_.append(codec_.bom());
        if (std::optional<std::size_t> stop = encode_with(codec_, converted, output_)) {
            const whatwg::Scalar scalar = whatwg::read_scalar(converted, *stop);
            // Text that is not UTF-8 at all cannot come through the command layer; name it U+FFFD.
            const std::string_view ch = scalar.length == 0 ? "\uFFFD" : converted.substr(*stop, scalar.length);
            return unmappable(converted, *stop, ch, label_, lines_before);
        }
        changed_ = {};
        return std::string_view(output_);
    }

private:
    Codec codec_;
    std::string_view label_;
    bool bom_;
    Eol eol_;
    bool first_ = true;
    bool carried_cr_ = false;
    std::string changed_;
    std::string output_;
    std::uint64_t lines_ = 0;
};

// What a failed write answers: the reason the text's bytes stopped, else the file system's failure.
TextError write_failure(const FilePath& path, const SysError& error, std::optional<TextError> stopped)
{
    if (stopped)
        return std::move(*stopped);
    return error == SysError::not_regular() ? TextError::special_save(path.shown) : TextError::io(path.shown, error);
}

} // namespace

base::Result<Stat, TextError> write_file(
    const FilePath& path, std::string_view text, std::string_view label, bool bom, Eol eol, Digest* written)
{
    const std::optional<Codec> codec = Codec::parse(label);
    if (!codec)
        return TextError::unknown_encoding(label);
    Converter converter(*codec, label, bom, eol);
    auto bytes = converter.convert(text, true);
    if (!bytes)
        return std::move(bytes).error();
    if (written)
        written->add(bytes.value());
    if (std::optional<SysError> error = write_atomic(path.bytes, bytes.value()))
        return write_failure(path, *error, std::nullopt);
    return stat(path.bytes);
}

base::Result<Stat, TextError> write_file(
    const FilePath& path, TextPieces& text, std::string_view label, bool bom, Eol eol, Digest* written)
{
    const std::optional<Codec> codec = Codec::parse(label);
    if (!codec)
        return TextError::unknown_encoding(label);
    Converter converter(*codec, label, bom, eol);
    // ISO-2022-JP's encoder carries a state from one character to the next and closes it at the end of
    // the text: its text is converted in one piece, as a whole text is.
    const bool whole = codec->name() == "ISO-2022-JP";
    std::optional<TextError> stopped;
    const SysError stop = SysError::message("le texte n'a pas pu être converti");
    std::string current; // the piece whose bytes were given last: they stay valid until the next call
    bool done = false;
    NextBytes bytes = [&]() -> base::Result<std::optional<std::string_view>, SysError> {
        if (done)
            return std::optional<std::string_view>();
        text.give_back(std::move(current));
        std::optional<std::string> piece = text.next();
        if (whole && piece)
            while (auto more = text.next())
                piece->append(*more);
        if (auto why = text.failure()) {
            stopped = TextError::io(path.shown, SysError::message(why.text()));
            return stop;
        }
        // After the last piece come the break or the mark still owed, if any.
        done = whole || !piece;
        current = piece ? std::move(*piece) : std::string();
        auto converted = converter.convert(current, done);
        if (!converted) {
            stopped = std::move(converted).error();
            return stop;
        }
        if (written)
            written->add(converted.value());
        return std::optional<std::string_view>(converted.value());
    };
    if (std::optional<SysError> error = write_atomic(path.bytes, bytes, std::nullopt, text.old_pages()))
        return write_failure(path, *error, std::move(stopped));
    return stat(path.bytes);
}

} // namespace uvak::textio
