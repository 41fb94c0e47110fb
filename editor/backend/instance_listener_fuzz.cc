// Arbitrary bytes sent by a client to the single-instance listener, then the end of its stream; the
// same bytes also read as an instance record. When the first byte is odd, the rest follows the right
// token: the listener compares it in constant time, which gives the fuzzer nothing to learn it from.
// The bytes 1 and 2 stand for the request's member names, which the fuzzer cannot learn either.

#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

#include "editor/backend/instance_listener.hh"
#include "editor/backend/instance_record.hh"

namespace {

constexpr std::string_view token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

void check_record(std::string_view input)
{
    using namespace uvak::instance;
    auto endpoint = parse_endpoint(input);
    if (endpoint && parse_endpoint(endpoint_json(*endpoint)) != endpoint)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace uvak::instance;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check_record(bytes);
    if (bytes.empty())
        return 0;
    std::string input = bytes[0] & 1 ? std::string(token) : std::string();
    for (char c : bytes.substr(1))
        if (c == 1)
            input += "\"files\":";
        else if (c == 2)
            input += "\"new_window\":";
        else
            input += c;
    // What a socket buffer holds at once: the client never waits for the server while writing.
    if (input.size() > 64 * 1024)
        return 0;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return 0;
    int buffer = 256 * 1024;
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    if (::send(ends[0], input.data(), input.size(), MSG_NOSIGNAL) != ssize_t(input.size())) {
        ::close(ends[0]);
        ::close(ends[1]);
        return 0;
    }
    ::shutdown(ends[0], SHUT_WR);

    int calls = 0;
    Launch routed;
    bool answered = serve_connection(ends[1], token, [&](const Launch& launch) {
        ++calls;
        routed = launch;
    });
    std::string reply;
    char chunk[16];
    for (ssize_t n; (n = ::recv(ends[0], chunk, sizeof chunk, 0)) > 0;)
        reply.append(chunk, std::size_t(n));
    ::close(ends[0]);

    // One request at most, answered exactly when it was routed, and only after the token.
    if (calls > 1 || answered != (calls == 1) || reply != (answered ? "ok\n" : ""))
        std::abort();
    if (answered) {
        auto lf = input.find('\n');
        if (lf == std::string_view::npos || input.substr(0, lf).find(token) == std::string_view::npos)
            std::abort();
        if (parse_launch(launch_json(routed)) != routed)
            std::abort();
    }
    return 0;
}
