// Rewriting a file where it lies, for the files an atomic replacement cannot take (several hard links,
// an owner or group the temporary file cannot take over, a folder that takes no new file): the new bytes
// are first kept whole beside the file, so that a save cut short leaves its leftover copy.
#pragma once

#include "editor/backend/textio/pieces.hh"
#include "editor/backend/textio/sys_error.hh"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace uvak::textio {

// Rewrites the existing file with `bytes`, then synchronises. Not atomic, so the bytes are first
// written and synchronised into a temporary file beside it, which then takes the name of its leftover
// copy (`leftover_name`), replacing any copy a save cut short left; the file is rewritten from there
// and the copy removed once the file holds it. So a copy under that name is always whole, and at every
// moment the file or the copy holds a whole version. A failure after the file was touched names the
// copy. The disk blocks of the new bytes are reserved before the file is touched: a disk too full for
// them leaves the file as it was. Where the folder takes no new file, the file is rewritten without a
// copy.
std::optional<SysError> write_in_place(
    const std::string& path, Pieces& bytes, std::optional<mode_t> mode = std::nullopt);
std::optional<SysError> write_in_place(
    const std::string& path, std::string_view bytes, std::optional<mode_t> mode = std::nullopt);

// The moments of an in-place save at which a crash leaves different things on disk: the copy whole
// under its temporary name, then under its own name before the file is touched.
enum class InPlaceStep { copy_written, copy_named };

// Called at each of them; nothing by default. The crash tests stop a save there.
extern void (*in_place_reached)(InPlaceStep);

// ".{name}.uvaktext-recovery": the copy of the new bytes an in-place save of `name` keeps while it runs,
// and leaves when it is cut short. Copies left by earlier versions bear that name too.
std::string leftover_name(std::string_view name);

// The full path of the leftover copy that an in-place save of `path` (through its symbolic links)
// cut short left beside the file; none when there is none.
std::optional<std::string> leftover_path(const std::string& path);

// Removes the leftover copy beside `path` when the file already holds exactly its bytes: the save it
// belonged to got through. Answers whether a copy is left.
bool settle_leftover(const std::string& path);

// Removes the leftover copy beside `path`, whatever it holds: the user chose to. Answers the failure's
// text, or nothing.
std::optional<SysError> remove_leftover(const std::string& path);

} // namespace uvak::textio
