/*
 * Cuts a byte stream into lines with three offsets into one buffer, where start_ <= scanned_ <=
 * used_. The line begun starts at start_, the bytes from there to scanned_ hold no newline, and
 * those up to used_ have been read. next searches, then reads more, calling make_room only when
 * the buffer is full.
 */
#include "editor/headless/line_reader.hh"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace uvak::headless {

LineReader::LineReader(int fd) : fd_(fd)
{
    // A larger pipe means fewer wake-ups while a large request arrives; not every descriptor is a pipe.
    ::fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
}

std::optional<std::string_view> LineReader::next()
{
    for (;;) {
        const auto* from = buffer_.data() + scanned_;
        if (const auto* end = static_cast<const char*>(std::memchr(from, '\n', used_ - scanned_))) {
            const std::size_t at = std::size_t(end - buffer_.data());
            std::string_view line(buffer_.data() + start_, at - start_);
            start_ = scanned_ = at + 1;
            return line;
        }
        scanned_ = used_;
        // A full buffer would make read ask for zero bytes and return 0, which looks like end of
        // input.
        if (used_ == buffer_.size())
            make_room();
        const ssize_t n = ::read(fd_, buffer_.data() + used_, buffer_.size() - used_);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error other than EINTR ends the input just as end of file does.
        if (n <= 0) {
            if (start_ == used_)
                return std::nullopt;
            std::string_view line(buffer_.data() + start_, used_ - start_);
            start_ = scanned_ = used_;
            return line;
        }
        used_ += std::size_t(n);
    }
}

void LineReader::make_room()
{
    if (start_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, used_ - start_);
        used_ -= start_;
        scanned_ -= start_;
        start_ = 0;
        return;
    }
    buffer_.resize(buffer_.empty() ? first_bytes : 2 * buffer_.size());
}

} // namespace uvak::headless
