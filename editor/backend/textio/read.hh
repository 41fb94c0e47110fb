// Turning a file into editable text: size limits, encoding detection, decoding, line endings.
#pragma once

#include "base/result.hh"
#include "editor/backend/textio/path_text.hh"
#include "editor/backend/textio/records.hh"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace uvak::textio {

inline constexpr std::uint64_t large_file_size = 50ull << 20; // opened only with `force`
inline constexpr std::uint64_t huge_file_size = 1ull << 30;   // never opened

// Reads and decodes the whole file; refuses folders, named pipes, sockets and devices. `label` names the
// encoding; absent means detect it. `force` lifts the 50 MiB limit, not the 1 GiB one. Blocking.
base::Result<Opened, TextError> read_file(const FilePath& path, std::optional<std::string_view> label, bool force);

// Metadata following symbolic links; the all-zero record when the path cannot be examined.
Stat stat(const std::string& path);

} // namespace uvak::textio
