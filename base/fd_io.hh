// Whole byte strings through a file descriptor: short transfers are continued and interrupted calls
// retried, which every caller would otherwise have to loop for.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace uvak::base {

// The system wrote nothing and reported no error.
inline constexpr int wrote_nothing = -1;

// 0 when all of `bytes` was written; otherwise the error number, or `wrote_nothing`.
int write_all(int fd, std::string_view bytes);

struct ReadAll {
    std::string bytes;
    int error = 0;           // the error number that ended the read early; 0 at the end of the stream
    bool over_limit = false; // more than `limit` bytes came: `bytes` holds the first limit + 1
};

// Everything until the end of the stream. `expected` (a file's size, say) sizes the first buffer, so
// that a file read in one go is never copied.
ReadAll read_all(int fd, std::size_t expected = 0, std::size_t limit = std::numeric_limits<std::size_t>::max() - 1);

} // namespace uvak::base
