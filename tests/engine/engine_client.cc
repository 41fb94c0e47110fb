/*
 * Drives a child process over pipes, exchanging frames made of an 8-byte header, JSON text and a
 * binary payload. Outgoing values are turned into bytes and written in full. Incoming bytes
 * collect in one buffer, from which whole frames are cut, so partial or extra data survives
 * between calls. Reads run against a deadline on the steady clock, and a request sets event frames
 * aside until a reply arrives. The child's status is reaped once and stored, which tells the
 * destructor whether there is still a process to kill.
 */
#include "engine_client.hh"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/little_endian.hh"
#include "tests/support/child.hh"
#include "tests/support/eventually.hh"

namespace uvak::engine::testing {

namespace {

// Folds both ways of ending into one number: exit code 3 gives 3, while death by SIGKILL (9) gives
// 128 + 9 = 137.
int decode_status(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

std::string frame_header(std::uint32_t j, std::uint32_t b)
{
    std::string h(8, '\0');
    // Least significant byte first on any host: a j of 258 (0x0102) is stored as 02 01 00 00, and
    // b follows in the same way from offset 4.
    for (int i = 0; i < 4; ++i) {
        h[i] = char((j >> (8 * i)) & 0xFF);
        h[4 + i] = char((b >> (8 * i)) & 0xFF);
    }
    return h;
}

std::string frame_bytes(const Json& value, const Bytes& payload)
{
    std::string text = value.dump();
    return frame_header(std::uint32_t(text.size()), std::uint32_t(payload.size())) + text +
        std::string(payload.begin(), payload.end());
}

EngineClient::EngineClient(const EngineSpec& spec)
{
    // Applies to the whole test process. Without it, writing to a pipe whose reader has gone would
    // kill the test; with it, write fails and send_raw returns false.
    std::signal(SIGPIPE, SIG_IGN);
    // A writable array, because mkstemp replaces the XXXXXX in place; the path is therefore copied
    // only after the call.
    char stderr_pattern[] = "/tmp/uvak-engine-stderr-XXXXXX";
    int err_fd = mkstemp(stderr_pattern);
    if (err_fd < 0)
        throw std::runtime_error("mkstemp failed");
    stderr_path_ = stderr_pattern;

    // The destructor does not run when a constructor throws, so the descriptor and the temporary
    // file are released here.
    try {
        auto child =
            test_support::spawn_piped(spec.program, spec.args, test_support::environment_with(spec.env), err_fd);
        pid_ = child.pid;
        input_ = child.input;
        output_ = child.output;
    } catch (...) {
        ::close(err_fd);
        ::unlink(stderr_path_.c_str());
        throw;
    }
    ::close(err_fd);
}

EngineClient::~EngineClient()
{
    if (!status_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status;
        // Reaps the killed child so that no zombie is left behind.
        waitpid(pid_, &status, 0);
    }
    close_input();
    close_output();
    ::unlink(stderr_path_.c_str());
}

bool EngineClient::send_raw(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (input_ < 0)
            return false;
        ssize_t n = ::write(input_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A pipe may accept only part of the bytes, so the loop goes on with the rest.
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

bool EngineClient::send(const Json& value, const Bytes& payload)
{
    return send_raw(frame_bytes(value, payload));
}

void EngineClient::close_input()
{
    if (input_ >= 0)
        ::close(input_);
    // The -1 makes a second close harmless and makes send_raw return false.
    input_ = -1;
}

void EngineClient::close_output()
{
    if (output_ >= 0)
        ::close(output_);
    output_ = -1;
}

bool EngineClient::read_more(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (output_ < 0) {
            output_ended_ = true;
            return false;
        }
        // Recomputed on every pass, so interrupted calls do not extend the wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{output_, POLLIN, 0};
        int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char chunk[1 << 16];
        ssize_t n = ::read(output_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means end of file; a read error other than an interruption is also treated as the
        // end. A time-out returns earlier and leaves the flag alone.
        if (n <= 0) {
            output_ended_ = true;
            return false;
        }
        buffer_.append(chunk, std::size_t(n));
        return true;
    }
}

std::optional<ClientFrame> EngineClient::next(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    output_ended_ = false;
    do {
        // The buffer is checked before reading, since one read may bring several frames; a
        // buffered frame is returned even if the time-out has passed. With j = 5 and b = 3, 16
        // bytes are needed and the payload starts at offset 13.
        if (buffer_.size() >= 8) {
            std::size_t j = base::load_le<std::uint32_t>(buffer_.data()),
                        b = base::load_le<std::uint32_t>(buffer_.data() + 4);
            if (buffer_.size() >= 8 + j + b) {
                ClientFrame frame;
                frame.json_text = buffer_.substr(8, j);
                frame.value = Json::parse(frame.json_text);
                frame.payload.assign(
                    buffer_.begin() + 8 + std::ptrdiff_t(j), buffer_.begin() + 8 + std::ptrdiff_t(j + b));
                buffer_.erase(0, 8 + j + b);
                return frame;
            }
        }
    } while (read_more(deadline));
    return std::nullopt;
}

std::string EngineClient::read_to_end(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (read_more(deadline)) {}
    return std::exchange(buffer_, std::string{});
}

std::optional<ClientFrame> EngineClient::request(const Json& value, std::chrono::milliseconds timeout)
{
    if (!send(value))
        return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto frame = next(left);
        if (!frame)
            return std::nullopt;
        // Replies are not matched to requests: the first frame that is not an object with an
        // "event" key is returned. Events share the one deadline.
        if (frame->value.is_object() && frame->value.contains("event")) {
            events.push_back(std::move(*frame));
            continue;
        }
        return frame;
    }
}

std::optional<int> EngineClient::wait(std::chrono::milliseconds timeout)
{
    if (status_)
        return status_;
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child runs and its pid once it is reaped, so the
    // condition holds just once.
    const bool ended = test_support::eventually(
        "the engine's end", [&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout);
    if (!ended) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    // Stored even after a kill: this call then returns none, but a later one returns 137.
    status_ = decode_status(status);
    return ended ? status_ : std::nullopt;
}

std::string EngineClient::stderr_text() const
{
    std::ifstream in(stderr_path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace uvak::engine::testing
