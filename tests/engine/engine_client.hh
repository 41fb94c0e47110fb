// A test client for uvak-engine: starts the program with a chosen environment, speaks frames to it
// over its standard input and output, keeps its standard error in a file, and never waits longer
// than told (a process that overstays is killed).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "tests/support/scratch_dir.hh"
#include <nlohmann/json.hpp>

namespace uvak::engine::testing {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

struct ClientFrame {
    Json value;
    Bytes payload;
    std::string json_text; // as the engine wrote it
};

struct EngineSpec {
    std::string program;
    std::vector<std::string> args;
    // Variables to set (a value) or remove (none) on top of the test's own environment.
    std::map<std::string, std::optional<std::string>> env;
};

class EngineClient {
public:
    explicit EngineClient(const EngineSpec& spec);
    ~EngineClient(); // kills the engine if it still runs
    EngineClient(const EngineClient&) = delete;
    EngineClient& operator=(const EngineClient&) = delete;

    // False when the engine no longer reads.
    bool send(const Json& value, const Bytes& payload = {});
    bool send_raw(std::string_view bytes);
    void close_input();
    // Stops reading the engine's output, so that its next write fails.
    void close_output();

    // The next frame, or none at end of output or after the time-out.
    std::optional<ClientFrame> next(std::chrono::milliseconds timeout = 30s);
    // Sends a request and returns its reply; events met on the way are kept in `events`.
    std::optional<ClientFrame> request(const Json& value, std::chrono::milliseconds timeout = 30s);
    // Every byte the engine writes until its output ends (or the time-out), read as plain text.
    std::string read_to_end(std::chrono::milliseconds timeout = 30s);
    // Whether the output ended (as opposed to a time-out) at the last `next` that found no frame.
    bool output_ended() const { return output_ended_; }

    // The exit status (or 128 + signal), or none if it did not end in time (it is then killed).
    std::optional<int> wait(std::chrono::milliseconds timeout = 30s);
    pid_t pid() const { return pid_; }
    // Everything written to standard error so far.
    std::string stderr_text() const;

    std::vector<ClientFrame> events;

private:
    // Appends the engine's next output to the buffer; false at the deadline or at the end of the output
    // (`output_ended_` is then set).
    bool read_more(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string stderr_path_;
    std::string buffer_;
    bool output_ended_ = false;
    std::optional<int> status_;
};

// A fresh directory of the engine's tests, removed by the destructor.
struct ScratchDir : test_support::ScratchDir {
    ScratchDir() : test_support::ScratchDir("uvak-engine-test") {}
};

// The frame bytes for a value and payload, as the engine expects them.
std::string frame_bytes(const Json& value, const Bytes& payload = {});
std::string frame_header(std::uint32_t json_length, std::uint32_t binary_length);

} // namespace uvak::engine::testing
