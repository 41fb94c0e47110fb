// The files both kinds of save make and write: the target's path resolved and split, the temporary files
// beside it, and pieces written into them.
#pragma once

#include "base/result.hh"
#include "base/unique_fd.hh"
#include "editor/backend/textio/pieces.hh"
#include "editor/backend/textio/sys_error.hh"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace uvak::textio {

// The failure errno names now.
std::optional<SysError> last_error();

// Everything `bytes` gives, written to `fd`; how many bytes that was.
base::Result<std::uint64_t, SysError> drain(int fd, Pieces& bytes);

// The bytes of the file open as `fd`, from its start: what a save wrote once and writes again elsewhere.
class FileBytes final : public Pieces {
public:
    explicit FileBytes(int fd);
    std::optional<std::string_view> next() override;
    base::Failure failure() const override { return failure_; }

private:
    static constexpr std::size_t piece_bytes = std::size_t(4) << 20;
    int fd_;
    std::string buffer_;
    off_t offset_ = 0;
    base::Failure failure_;
};

std::optional<SysError> sync(int fd);

// All symbolic links resolved, absolute; the path itself when that cannot be computed.
std::string resolve(const std::string& path);

// The directory and the final component of a path, as path components see them: "." components
// are ignored, a final ".." or a root has no name.
struct Split {
    std::string directory;
    std::optional<std::string> name;
};
Split split(const std::string& path);

// `name` in the directory of `parts`.
std::string beside(const Split& parts, std::string_view name);

// The creation mask may have narrowed `mode`: the bits are set exactly.
std::optional<SysError> set_mode(int fd, std::optional<mode_t> mode);

// The file opened for writing, only when it is a regular file: a pipe or device swapped in after the
// metadata was read fails the open (a pipe without a reader) or is refused, instead of blocking.
base::Result<base::UniqueFd, SysError> open_regular_for_writing(const std::string& path);

struct Temporary {
    std::string path;
    base::UniqueFd file;
};

// ".{name}.uvaktext-": what every temporary file of `name` begins with.
std::string temporary_prefix(std::string_view name);

// The name of the temporary file of attempt `attempt` for a file named `name`, in process `pid`:
// ".{name}.uvaktext-{pid}-{attempt}.tmp" (the name in its lossy UTF-8 form).
std::string temporary_name(std::string_view name, long pid, int attempt);

// A save killed between making its temporary file and renaming it leaves that file behind; the next
// save of the same file removes those whose process no longer runs. A process id in use again by
// another process keeps its file: nothing is removed that may still be written.
void remove_stale_temporaries(const Split& parts);

// Exclusive creation beside the file of `parts`, moving on to the next attempt number while the name is
// taken; readable too, so that a save that cannot rename it copies its bytes into the file instead.
std::optional<Temporary> create_temporary(const Split& parts, std::optional<mode_t> mode);

} // namespace uvak::textio
