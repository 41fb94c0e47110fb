// Request lines read from a descriptor into one buffer, for the harness's standard input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace uvak::headless {

// Request lines from a descriptor, read into one buffer that grows to the longest line seen and is
// kept: memory touched for the first time costs far more than reading into it, and large requests come
// again (each save of a large file).
class LineReader {
public:
    explicit LineReader(int fd);

    // The next line without its end, valid until the next call; nothing at end of input. A last line
    // without an end still counts.
    std::optional<std::string_view> next();

private:
    // Moves the line begun to the front, or doubles the buffer when that line fills it.
    void make_room();

    static constexpr std::size_t first_bytes = std::size_t(4) << 20;

    int fd_;
    std::string buffer_;
    std::size_t start_ = 0, scanned_ = 0, used_ = 0;
};

} // namespace uvak::headless
