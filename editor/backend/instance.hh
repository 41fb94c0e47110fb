// Single instance: the first editor of a user listens on loopback and publishes its port and a token
// in "instance.json"; later starts offer their launch request there and quit when it says "ok".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace uvak {
struct App;
}

namespace uvak::instance {

// What a start asks for: absolute paths in command-line order, and whether they want a new window.
struct Launch {
    std::vector<std::string> files;
    bool new_window = false;
    friend bool operator==(const Launch&, const Launch&) = default;
};

// The record of the running editor: its loopback port and the secret a client presents first.
struct Endpoint {
    std::uint16_t port = 0;
    std::string token;
    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// "instance.json" in the per-user directory.
std::filesystem::path record_path(const std::filesystem::path& user_dir);

// Compact JSON: {"files":[...],"new_window":B} and {"port":N,"token":"..."}.
std::string launch_json(const Launch& launch);
std::optional<Launch> parse_launch(std::string_view text);
std::string endpoint_json(const Endpoint& endpoint);
std::optional<Endpoint> parse_endpoint(std::string_view text);
std::optional<Endpoint> read_endpoint(const std::filesystem::path& record);

// 64 lowercase hexadecimal digits: four keyed SipHash-1-3 digests of the process id and the clock,
// keyed from the system's random source. Nothing when that source cannot be read (errno tells why).
std::optional<std::string> make_token();

// True when the running editor took the request; the caller then exits with status 0. Waits at most
// 400 ms for the connection and 3 s for the answer.
bool offer(const std::filesystem::path& user_dir, const Launch& launch);

// The port listened on, or the failure's text.
struct Listening {
    std::optional<std::uint16_t> port;
    std::string error;
};

// Binds 127.0.0.1 on a free port, writes the record (0600) and starts the listener thread, which
// runs for the life of the process and calls `callback` with each accepted request.
Listening listen(const std::filesystem::path& user_dir, std::function<void(const Launch&)> callback);

// Routes a request to the last-focused open window, or creates a window on the event-loop thread.
// Callable from any thread.
void on_launch(App& app, const Launch& launch);

// At exit: removes the record when it still names this process's port.
void exit_cleanup(App& app);

} // namespace uvak::instance
