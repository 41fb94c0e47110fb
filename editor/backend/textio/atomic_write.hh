// Replacing a file's content so that an interrupted save leaves the old or the new content:
// a complete, synchronised temporary file beside the target is renamed over it. Hard links, owner,
// group and permission bits of an existing file survive the save.
#pragma once

#include "editor/backend/textio/pieces.hh"
#include "editor/backend/textio/sys_error.hh"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace uvak::textio {

// Nothing on success. Falls back to write_in_place (in_place.hh) for files with several hard links, files whose
// owner or group the temporary file cannot take over, and when no temporary file can be made.
// Temporary files of this file left by processes that no longer run (a save killed midway) are removed.
// With `mode`, the file ends with exactly these permission bits instead of those it had, and the
// bytes are never readable with wider ones. Pieces that stop fail the save with their failure's text.
std::optional<SysError> write_atomic(const std::string& path, Pieces& bytes, std::optional<mode_t> mode = std::nullopt);
std::optional<SysError> write_atomic(
    const std::string& path, std::string_view bytes, std::optional<mode_t> mode = std::nullopt);

} // namespace uvak::textio
