// Saving the editor's text: line breaks in the chosen style, optional byte-order mark, encoding
// without replacement, then an atomic replacement of the file.
#pragma once

#include "base/result.hh"
#include "editor/backend/textio/atomic_write.hh"
#include "editor/backend/textio/digest.hh"
#include "editor/backend/textio/path_text.hh"
#include "editor/backend/textio/pieces.hh"
#include "editor/backend/textio/records.hh"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace uvak::textio {

// Stat of `path` after the write. Nothing reaches the disk unless the whole text encodes; a named
// pipe, socket or device is refused without being opened. `written`, when given, takes the bytes written.
base::Result<Stat, TextError> write_file(
    const FilePath& path, std::string_view text, std::string_view label, bool bom, Eol eol, Digest* written = nullptr);
// The same for a text that comes while it is written: each piece is converted and written as it comes,
// so that the whole text is never held; a text that stops coming is not saved either, and fails with its
// pieces' failure code and text.
base::Result<Stat, TextError> write_file(
    const FilePath& path, Pieces& text, std::string_view label, bool bom, Eol eol, Digest* written = nullptr);

// The "unmappable" error for the character starting at byte `position` of `text`, which follows
// `lines_before` line breaks of the same text.
TextError unmappable(std::string_view text, std::size_t position, std::string_view ch, std::string_view label,
    std::uint64_t lines_before = 0);

} // namespace uvak::textio
