// Frames between the engine and its parent: an 8-byte little-endian header (JSON length, binary
// length), compact JSON with sorted keys, then raw bytes. Replies and events share one output,
// guarded by one lock, so that frames written from LibreOffice's threads never interleave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/failure.hh"
#include "engine/large_buffer.hh"

namespace uvak::engine {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t, LargeBufferAllocator<std::uint8_t>>;

// Input limit on each of the two lengths of a frame (2^29 bytes).
inline constexpr std::uint32_t max_frame_part = 536'870'912;
inline constexpr std::size_t stream_buffer_size = 8192;

// Buffered reading from a descriptor; large reads bypass the buffer.
class FdReader {
public:
    explicit FdReader(int fd) : fd_(fd), buffer_(stream_buffer_size) {}
    // Reads up to `size` bytes; 0 at end of input; -1 with errno set on failure.
    long read_some(std::uint8_t* into, std::size_t size);
    // Fills `into` entirely; returns how many bytes were read before the end of input (== size when
    // complete) or -1 with errno set on failure.
    long read_exact(std::uint8_t* into, std::size_t size);

private:
    int fd_;
    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

// Buffered writing to a descriptor; large writes bypass the buffer. Errors are the C library's
// description of errno.
class FdWriter {
public:
    explicit FdWriter(int fd) : fd_(fd) { buffer_.reserve(stream_buffer_size); }
    base::Failure write(const std::uint8_t* data, std::size_t size);
    base::Failure flush();
    int fd() const { return fd_; }

private:
    base::Failure write_through(const std::uint8_t* data, std::size_t size);
    int fd_;
    std::vector<std::uint8_t> buffer_;
};

struct EndOfInput {};
struct FrameError {
    std::string description;
};
struct Frame {
    Json value;
    Bytes payload;
};
using ReadResult = std::variant<EndOfInput, FrameError, Frame>;

ReadResult read_frame(FdReader& reader);
// Writes header, JSON and payload, then flushes. The error, if any, describes the failed write.
base::Failure write_frame(FdWriter& writer, const Json& value, const Bytes& payload);

// Compact, keys in ascending byte order, raw UTF-8; invalid UTF-8 in strings becomes U+FFFD.
std::string to_json_text(const Json& value);
// Parses one JSON value (trailing white space allowed); the error is the reader's message.
std::variant<Json, std::string> parse_json(std::string_view text);

// The one output of frames: the lock and the writer it guards.
struct Output {
    explicit Output(int fd) : writer(fd) {}
    std::mutex lock;
    FdWriter writer;
};

// Writes one frame under the output lock; when it cannot be written the parent is gone and the
// process ends at once with status 0.
void send(Output& out, const Json& value, const Bytes& payload = {});

// The event name of a LibreOfficeKit callback type; "other" for every type without one.
std::string_view callback_name(int type);

// {"event": "callback", "name", "payload", "type"}: how every forwarded callback is sent.
Json callback_event(int type, const std::string& payload);

} // namespace uvak::engine
