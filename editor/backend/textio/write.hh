// Saving the editor's text: line breaks in the chosen style, optional byte-order mark, encoding
// without replacement, then an atomic replacement of the file.
#pragma once

#include "base/failure.hh"
#include "base/result.hh"
#include "editor/backend/textio/atomic_write.hh"
#include "editor/backend/textio/digest.hh"
#include "editor/backend/textio/path_text.hh"
#include "editor/backend/textio/records.hh"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace uvak::textio {

// A text that comes in pieces while it is saved, each piece UTF-8 on its own.
class TextPieces {
public:
    virtual ~TextPieces() = default;
    // The next piece; nothing after the last one, or when the text stopped coming (`failure` says why).
    virtual std::optional<std::string> next() = 0;
    virtual base::Failure failure() const = 0;
    // Whether the pages caching the file being replaced may go before the save: not when they are read.
    virtual OldPages old_pages() const { return OldPages::forget; }
    // A piece given before, written and no longer needed: its memory may hold the next one.
    virtual void give_back(std::string piece) { (void)piece; }
};

// Stat of `path` after the write. Nothing reaches the disk unless the whole text encodes; a named
// pipe, socket or device is refused without being opened. `written`, when given, takes the bytes written.
base::Result<Stat, TextError> write_file(
    const FilePath& path, std::string_view text, std::string_view label, bool bom, Eol eol, Digest* written = nullptr);
// The same for a text that comes while it is written: each piece is converted and written as it comes,
// so that the whole text is never held; a text that stops coming is not saved either.
base::Result<Stat, TextError> write_file(
    const FilePath& path, TextPieces& text, std::string_view label, bool bom, Eol eol, Digest* written = nullptr);

// The "unmappable" error for the character starting at byte `position` of `text`, which follows
// `lines_before` line breaks of the same text.
TextError unmappable(std::string_view text, std::size_t position, std::string_view ch, std::string_view label,
    std::uint64_t lines_before = 0);

} // namespace uvak::textio
