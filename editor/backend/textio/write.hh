// Saving the editor's text: line breaks in the chosen style, optional byte-order mark, encoding
// without replacement, then an atomic replacement of the file.
#pragma once

#include "editor/backend/textio/path_text.hh"
#include "editor/backend/textio/records.hh"
#include "editor/backend/textio/result.hh"

#include <cstddef>
#include <string>
#include <string_view>

namespace uvak::textio {

// Stat of `path` after the write. Nothing reaches the disk unless the whole text encodes; a named
// pipe, socket or device is refused without being opened.
Result<Stat, TextError> write_file(
    const FilePath& path, std::string_view text, std::string_view label, bool bom, Eol eol);

// The "unmappable" error for the character starting at byte `position` of `text`.
TextError unmappable(std::string_view text, std::size_t position, std::string_view ch, std::string_view label);

} // namespace uvak::textio
