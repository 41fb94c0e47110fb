// Single instance: the first editor of a user listens on loopback and publishes its port and a token
// in the instance record; later starts offer their launch request there and quit when it says "ok".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace uvak::instance {

// What a start asks for: absolute paths in command-line order, and whether they want a new window.
struct Launch {
    std::vector<std::string> files;
    bool new_window = false;
    friend bool operator==(const Launch&, const Launch&) = default;
};

// Compact JSON: {"files":[...],"new_window":B}.
std::string launch_json(const Launch& launch);
std::optional<Launch> parse_launch(std::string_view text);

// True when the running editor took the request; the caller then exits with status 0. Waits at most
// 400 ms for the connection and 3 s for the answer.
bool offer(const std::filesystem::path& user_dir, const Launch& launch);

// Serves one client on the connected socket `fd`, which it closes, as the listener thread does:
// true when the request was routed to `callback` and answered "ok".
bool serve_connection(int fd, std::string_view token, const std::function<void(const Launch&)>& callback);

// The port listened on, or the failure's text.
struct Listening {
    std::optional<std::uint16_t> port;
    std::string error;
};

// Binds 127.0.0.1 on a free port, writes the record and starts the listener thread, which runs for
// the life of the process and calls `callback` with each accepted request.
Listening listen(const std::filesystem::path& user_dir, std::function<void(const Launch&)> callback);

} // namespace uvak::instance
