// Turning a file into editable text: size limits, encoding detection, decoding, line endings.
#pragma once

#include "base/result.hh"
#include "base/unique_fd.hh"
#include "editor/backend/textio/path_text.hh"
#include "editor/backend/textio/records.hh"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace uvak::textio {

inline constexpr std::uint64_t large_file_bytes = 50ull << 20; // opened only with `force`
inline constexpr std::uint64_t huge_file_bytes = 1ull << 30;   // never opened
// From this size on, a UTF-8 file read without a fault is given with the digest of its bytes, so that
// its later saves can send only their changes (ChangedFile).
inline constexpr std::uint64_t digest_bytes = 4ull << 20;

// Whether a file of `size` bytes in `codec`, read or written, is given with its digest: the one rule for
// both, a UTF-8 file of `digest_bytes` or more, so that the file a save wrote reads back as the same
// text.
inline bool carries_digest(const Codec& codec, std::uint64_t size)
{
    return codec.kind == Codec::Kind::Utf8 && size >= digest_bytes;
}

// Reads and decodes the whole file; refuses folders, named pipes, sockets and devices. `label` names the
// encoding; absent means detect it. `force` lifts the 50 MiB limit, not the 1 GiB one. Blocking.
base::Result<Opened, TextError> read_file(const FilePath& path, std::optional<std::string_view> label, bool force);

// The file opened for reading only when it is a regular file: opening a named pipe waits for a writer,
// and a device may never end. The check is made on the descriptor, so that a file replaced by a pipe
// after its metadata was read is refused all the same.
base::Result<base::UniqueFd, TextError> open_regular(const FilePath& path);

// Metadata following symbolic links; the all-zero record when the path cannot be examined.
Stat stat(const std::string& path);

} // namespace uvak::textio
