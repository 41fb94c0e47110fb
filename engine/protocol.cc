/*
 * Turns a byte stream into frames and back, and names the callbacks sent as events. On the way in,
 * read_frame takes the header through FdReader, then the two parts it announces, and parses the
 * JSON last. On the way out, send holds the output lock while write_frame passes header, JSON and
 * payload through FdWriter and flushes. Failures travel as values up to the caller, except in
 * send, which ends the process.
 */
#include "engine/protocol.hh"

#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "base/fd_io.hh"
#include "base/little_endian.hh"
#include "engine/private_temp.hh"

namespace uvak::engine {

namespace {

std::string errno_text(int error)
{
    return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

// Reads exactly `size` bytes into `into`. The buffer's address space is reserved at once but only
// filled as bytes arrive, so a header announcing half a gigabyte costs nothing until the bytes are
// really sent.
base::Failure read_part(FdReader& reader, Bytes& into, std::size_t size)
{
    // The buffer grows to 1 MiB first and then doubles, capped at the announced size: a part of 5
    // MiB goes through 1, 2, 4 and 5 MiB. Each step waits until the previous one is full.
    constexpr std::size_t first_step = 1u << 20;
    into.clear();
    into.reserve(size);
    std::size_t have = 0;
    while (have < size) {
        if (have == into.size())
            into.resize(std::min(size, have + std::max(have, first_step)));
        // The room asked for is never zero here, so a result of 0 can only mean that the input
        // ended inside the part.
        long n = reader.read_some(into.data() + have, into.size() - have);
        if (n < 0)
            return base::Failure(errno_text(errno));
        if (n == 0)
            return base::Failure("entrée terminée au milieu d'une trame");
        have += static_cast<std::size_t>(n);
    }
    return base::Failure::none();
}

// Containers nested deeper than this are refused: copying or writing such a value back would
// recurse once per level.
constexpr int max_nesting = 128;

// Counts brackets in the raw text, skipping those inside strings. It relies on the text having
// parsed already: only then are brackets balanced and strings closed.
bool nesting_within_limit(std::string_view text)
{
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            // A backslash covers exactly one following character, so an escaped quote does not end
            // the string, while a quote after an escaped backslash does.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // 128 open containers pass; opening the 129th is refused.
            if (++depth > max_nesting)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace

// May return fewer bytes than asked for: whatever the buffer still holds is handed out first,
// without reading the descriptor again.
long FdReader::read_some(std::uint8_t* into, std::size_t size)
{
    if (size == 0)
        return 0;
    // The descriptor is read only once the buffer is empty; otherwise newer bytes would overtake
    // buffered ones. If reading an 8-byte header filled the buffer, a part of 10000 bytes first
    // gets the 8184 left over, then the remaining 1816.
    if (start_ == end_) {
        // Large reads go straight to their destination.
        if (size >= buffer_.size()) {
            for (;;) {
                ssize_t n = ::read(fd_, into, size);
                if (n >= 0)
                    return n;
                // A signal can interrupt a read before any byte arrives; that is no failure, so
                // the read is tried again.
                if (errno != EINTR)
                    return -1;
            }
        }
        for (;;) {
            ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
            if (n == 0)
                return 0;
            if (n > 0) {
                start_ = 0;
                end_ = static_cast<std::size_t>(n);
                break;
            }
            if (errno != EINTR)
                return -1;
        }
    }
    std::size_t n = std::min(size, end_ - start_);
    std::memcpy(into, buffer_.data() + start_, n);
    start_ += n;
    return static_cast<long>(n);
}

// Repeats read_some, since a single call may stop short on a pipe or at the end of the buffer. A
// failure returns -1 even when some bytes were already stored.
long FdReader::read_exact(std::uint8_t* into, std::size_t size)
{
    std::size_t have = 0;
    while (have < size) {
        long n = read_some(into + have, size - have);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    return static_cast<long>(have);
}

base::Failure FdWriter::write_through(const std::uint8_t* data, std::size_t size)
{
    const int error = base::write_all(fd_, std::string_view(reinterpret_cast<const char*>(data), size));
    // This value has its own message; any other non-zero result is treated as an errno value.
    if (error == base::wrote_nothing)
        return base::Failure("écriture interrompue");
    if (error != 0)
        return base::Failure(errno_text(error));
    return base::Failure::none();
}

base::Failure FdWriter::write(const std::uint8_t* data, std::size_t size)
{
    // Flushing before the buffer would overflow keeps the bytes in order and the buffer within its
    // reserved 8192 bytes. With 8000 bytes waiting, a write of 200 flushes first and is then
    // buffered.
    if (buffer_.size() + size > stream_buffer_size) {
        if (auto error = flush())
            return error;
    }
    // The buffer is empty by now: anything in it plus at least 8192 bytes would have exceeded the
    // limit above.
    if (size >= stream_buffer_size)
        return write_through(data, size);
    buffer_.insert(buffer_.end(), data, data + size);
    return base::Failure::none();
}

base::Failure FdWriter::flush()
{
    if (buffer_.empty())
        return base::Failure::none();
    auto error = write_through(buffer_.data(), buffer_.size());
    // Cleared even after a failure, so the lost bytes are not sent again by a later flush. After
    // an error the stream may end in the middle of a frame.
    buffer_.clear();
    return error;
}

ReadResult read_frame(FdReader& reader)
{
    std::array<std::uint8_t, 8> header;
    long got = reader.read_exact(header.data(), header.size());
    if (got < 0)
        return FrameError{errno_text(errno)};
    // Input that ends within the header counts as a plain end of input; only an end within one of
    // the two parts is an error.
    if (got < static_cast<long>(header.size()))
        return EndOfInput{};
    std::uint32_t json_length = base::load_le<std::uint32_t>(header.data());
    std::uint32_t binary_length = base::load_le<std::uint32_t>(header.data() + 4);
    // Both lengths are checked before any memory is reserved for either part.
    if (json_length > max_frame_part || binary_length > max_frame_part)
        return FrameError{"trame trop grande"};

    Bytes text;
    if (auto error = read_part(reader, text, json_length))
        return FrameError{std::move(error).text()};
    Frame frame;
    if (auto error = read_part(reader, frame.payload, binary_length))
        return FrameError{std::move(error).text()};

    auto parsed = parse_json(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    if (auto* message = std::get_if<std::string>(&parsed))
        return FrameError{std::move(*message)};
    frame.value = std::move(std::get<Json>(parsed));
    return frame;
}

std::string to_json_text(const Json& value)
{
    // With the library's default error handler, dump would throw on invalid UTF-8 instead of
    // replacing it.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::variant<Json, std::string> parse_json(std::string_view text)
{
    try {
        Json value = Json::parse(text.begin(), text.end());
        // Runs after the parse because the bracket count is only meaningful for valid JSON.
        if (!nesting_within_limit(text)) {
            return std::string("JSON imbriqué sur plus de " + std::to_string(max_nesting) + " niveaux");
        }
        return value;
    } catch (const Json::exception& e) {
        return std::string(e.what());
    }
}

base::Failure write_frame(FdWriter& writer, const Json& value, const Bytes& payload)
{
    std::string text;
    text.reserve(128);
    // The text is built before anything is written, since the header needs its length in bytes.
    text = to_json_text(value);
    std::array<std::uint8_t, 8> header;
    base::store_le(header.data(), static_cast<std::uint32_t>(text.size()));
    base::store_le(header.data() + 4, static_cast<std::uint32_t>(payload.size()));
    if (auto error = writer.write(header.data(), header.size()))
        return error;
    if (auto error = writer.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
        return error;
    if (!payload.empty()) {
        if (auto error = writer.write(payload.data(), payload.size()))
            return error;
    }
    // Without this flush, a small frame would stay in the buffer and the parent would wait for it.
    return writer.flush();
}

void send(Output& out, const Json& value, const Bytes& payload)
{
    // Held for the whole frame, flush included, so another thread can neither split it nor touch
    // the writer's buffer.
    std::lock_guard guard(out.lock);
    if (write_frame(out.writer, value, payload))
        end_process(0);
}

std::string_view callback_name(int type)
{
    static constexpr std::array<std::string_view, 72> names = [] {
        std::array<std::string_view, 72> n{};
        // Filled first so that the gaps in the numbering, such as 24 to 33, read "other". Types
        // outside 0 to 71 are caught by the range check below; a name for a higher type needs a
        // larger array.
        for (auto& name : n)
            name = "other";
        n[0] = "invalidate_tiles";
        n[1] = "invalidate_visible_cursor";
        n[2] = "text_selection";
        n[3] = "text_selection_start";
        n[4] = "text_selection_end";
        n[5] = "cursor_visible";
        n[6] = "graphic_selection";
        n[7] = "hyperlink_clicked";
        n[8] = "state_changed";
        n[9] = "status_indicator_start";
        n[10] = "status_indicator_set_value";
        n[11] = "status_indicator_finish";
        n[12] = "search_not_found";
        n[13] = "document_size_changed";
        n[14] = "set_part";
        n[15] = "search_result_selection";
        n[16] = "uno_command_result";
        n[17] = "cell_cursor";
        n[18] = "mouse_pointer";
        n[19] = "cell_formula";
        n[20] = "document_password";
        n[21] = "document_password_to_modify";
        n[22] = "error";
        n[23] = "context_menu";
        n[34] = "cell_address";
        n[36] = "window";
        n[38] = "clipboard_changed";
        n[39] = "context_changed";
        n[42] = "cell_selection_area";
        n[46] = "jsdialog";
        n[50] = "invalidate_sheet_geometry";
        n[52] = "document_background_color";
        n[57] = "fonts_missing";
        n[59] = "export_file";
        n[71] = "tooltip";
        return n;
    }();
    if (type < 0 || type >= static_cast<int>(names.size()))
        return "other";
    return names[static_cast<std::size_t>(type)];
}

Json callback_event(int type, const std::string& payload)
{
    // The number goes along with the name, so types that share "other" can still be told apart.
    // The payload stays a string even when it holds JSON.
    return Json{{"event", "callback"}, {"name", callback_name(type)}, {"payload", payload}, {"type", type}};
}

} // namespace uvak::engine
