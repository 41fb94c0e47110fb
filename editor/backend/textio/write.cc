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

// What a write the file system failed answers.
TextError write_failure(const FilePath& path, const SysError& error)
{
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
        return write_failure(path, *error);
    return stat(path.bytes);
}

namespace {

// The bytes of a text that comes in pieces, each piece converted as it comes. The unmappable character
// or the text's own failure stops them.
class ConvertedPieces final : public Pieces {
public:
    ConvertedPieces(Pieces& text, const Codec& codec, std::string_view label, bool bom, Eol eol, Digest* written)
        : text_(text),
          converter_(codec, label, bom, eol),
          written_(written),
          // ISO-2022-JP's encoder carries a state from one character to the next and closes it at the end
          // of the text: its text is converted in one piece, as a whole text is.
          whole_(codec.name() == "ISO-2022-JP")
    {
    }

    std::optional<std::string_view> next() override
    {
        if (done_ || stopped_)
            return std::nullopt;
        std::optional<std::string_view> piece = text_.next();
        if (whole_ && piece) {
            joined_.assign(*piece);
            while (auto more = text_.next())
                joined_.append(*more);
            piece = joined_;
        }
        if (auto why = text_.failure()) {
            stopped_ = std::move(why);
            return std::nullopt;
        }
        // After the last piece come the break or the mark still owed, if any.
        done_ = whole_ || !piece;
        // An empty view that points somewhere: the counts below pass it to memchr.
        auto converted = converter_.convert(piece.value_or(""), done_);
        if (!converted) {
            unmappable_ = std::move(converted).error();
            stopped_ = base::Failure(unmappable_->message);
            return std::nullopt;
        }
        if (written_)
            written_->add(converted.value());
        return converted.value();
    }
    base::Failure failure() const override { return stopped_; }
    OldPages old_pages() const override { return text_.old_pages(); }

    // Why the bytes stopped: the character the codec lacks, else the text's own failure, its text after
    // the name of the file saved.
    std::optional<TextError> stop(const FilePath& path) const
    {
        if (unmappable_ || !stopped_)
            return unmappable_;
        return TextError::about(path.shown, std::string(text_.failure_code()), stopped_.text());
    }

private:
    Pieces& text_;
    Converter converter_;
    Digest* written_;
    const bool whole_;
    std::string joined_;
    bool done_ = false;
    base::Failure stopped_;
    std::optional<TextError> unmappable_;
};

} // namespace

base::Result<Stat, TextError> write_file(
    const FilePath& path, Pieces& text, std::string_view label, bool bom, Eol eol, Digest* written)
{
    const std::optional<Codec> codec = Codec::parse(label);
    if (!codec)
        return TextError::unknown_encoding(label);
    ConvertedPieces bytes(text, *codec, label, bom, eol, written);
    if (std::optional<SysError> error = write_atomic(path.bytes, bytes)) {
        if (std::optional<TextError> stopped = bytes.stop(path))
            return std::move(*stopped);
        return write_failure(path, *error);
    }
    return stat(path.bytes);
}

} // namespace uvak::textio
