/*
 * Passes a launch request from a new process to the running editor over loopback TCP. On the
 * serving side, listen opens a port, makes the token and writes the record, and then detaches a
 * thread that accepts clients one after another and runs converse on each. On the client side,
 * offer reads that record, connects, sends token and request as two lines and waits for the
 * answer. Both sides put a deadline on asynchronous operations through run_within. The callback
 * runs on the listener thread, so a slow one delays the next client.
 */
#include "editor/backend/instance_listener.hh"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <thread>
#include <unistd.h>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>
#include <nlohmann/json.hpp>

#include "editor/backend/instance_record.hh"
#include "editor/backend/textio/sys_error.hh"

namespace uvak::instance {

namespace {

using asio::ip::tcp;
using namespace std::chrono_literals;

constexpr auto connect_limit = 400ms;
// Covers one read or write, not the whole conversation: a client that sends its token after 2 s
// still has 3 s for its request line.
constexpr auto read_limit = 3s;
// A first line longer than this cannot hold the token: the unauthenticated peer is cut off early.
constexpr std::size_t first_line_limit = 4096;

std::string_view trim(std::string_view s)
{
    constexpr std::string_view space = " \t\n\r\f\v";
    auto begin = s.find_first_not_of(space);
    if (begin == std::string_view::npos)
        return {};
    auto end = s.find_last_not_of(space);
    return s.substr(begin, end - begin + 1);
}

// Compares in time that depends only on the lengths, so the token cannot be guessed byte by byte.
bool same_secret(std::string_view given, std::string_view secret)
{
    // Leaving early here reveals the length alone, which is no secret for a token of 64 digits.
    if (given.size() != secret.size())
        return false;
    unsigned char diff = 0;
    // Differences are gathered without leaving the loop: '0' against '1' sets bit 0 of diff, and
    // no later equal byte can clear it.
    for (std::size_t i = 0; i < secret.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ secret[i]);
    return diff == 0;
}

std::string system_text(const std::error_code& error)
{
    // listen passes in errors from both asio and std::filesystem. In either system category the
    // value is an errno, so both get the same wording.
    if (error.category() == std::system_category() || error.category() == asio::error::get_system_category())
        return textio::SysError::from_errno(error.value()).text();
    return error.message();
}

// Runs the context's pending operation for at most `limit`. On time-out the socket is closed, which
// aborts the operation, and false is answered.
bool run_within(asio::io_context& io, tcp::socket& socket, std::chrono::milliseconds limit)
{
    // A context that ran out of work stays stopped, and run_for would return at once without this.
    io.restart();
    io.run_for(limit);
    // Stopped means that the handler has run, not that the operation succeeded; callers look at
    // their own result as well.
    if (io.stopped())
        return true;
    std::error_code ignored;
    socket.close(ignored);
    io.restart();
    // The aborted handler must run before we return, because it writes to locals that the caller
    // captured by reference.
    io.run();
    return false;
}

// One line from `socket`, bytes after it staying in `buffer`. The end of the stream also ends a line.
std::optional<std::string> read_line(asio::io_context& io, tcp::socket& socket, std::string& buffer,
    std::size_t limit = std::numeric_limits<std::size_t>::max())
{
    std::error_code result = asio::error::would_block;
    std::size_t length = 0;
    // Bytes already in the buffer are searched first, so a second line that came along with the
    // first needs no further read. A buffer that reaches the limit without a newline ends in an
    // error, hence in no line.
    asio::async_read_until(
        socket, asio::dynamic_buffer(buffer, limit), '\n', [&](std::error_code error, std::size_t n) {
            result = error;
            length = n;
        });
    if (!run_within(io, socket, read_limit))
        return std::nullopt;
    if (result == asio::error::eof) {
        // A stream that ends without a byte gives an empty line, not nullopt; the token or request
        // check then refuses it.
        std::string line = std::move(buffer);
        buffer.clear();
        return line;
    }
    if (result)
        return std::nullopt;
    // The length counts the newline: with "ab\ncd" it is 3, the line is "ab" and "cd" stays for
    // the next call.
    std::string line = buffer.substr(0, length - 1);
    buffer.erase(0, length);
    return line;
}

void set_cloexec(int fd)
{
    // Programs we start must not inherit the listener: they would keep its port after we exit.
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

// One client's conversation: the token line, the request line, then "ok" once it is routed.
bool converse(asio::io_context& io, tcp::socket& socket, std::string_view token,
    const std::function<void(const Launch&)>& callback)
{
    set_cloexec(socket.native_handle());
    std::string buffer;
    auto first = read_line(io, socket, buffer, first_line_limit);
    if (!first || !same_secret(trim(*first), token))
        return false;
    // Read without a length limit, since the client has shown the token by now and a list of files
    // may be long.
    auto second = read_line(io, socket, buffer);
    if (!second)
        return false;
    auto launch = parse_launch(trim(*second));
    if (!launch)
        return false;
    // Runs before the answer goes out, so a client that reads "ok" knows that the callback has
    // returned.
    callback(*launch);
    std::error_code ignored;
    // A failed write changes nothing in the result: the request is already routed.
    asio::write(socket, asio::buffer("ok\n", 3), ignored);
    return true;
}

// Everything the listener thread needs; it lives as long as the thread, the life of the process.
struct Server {
    asio::io_context io;
    // Declared after the context it is built on, so that it is destroyed first.
    tcp::acceptor acceptor{io};
    std::string token;
    std::function<void(const Launch&)> callback;

    void run()
    {
        for (;;) {
            // A new socket for each round; its destructor closes the connection, which is how a
            // refused client learns the outcome.
            tcp::socket socket(io);
            std::error_code error;
            acceptor.accept(socket, error);
            if (error) {
                if (!acceptor.is_open())
                    return;
                // Out of descriptors and the like: wait a little instead of spinning.
                std::this_thread::sleep_for(10ms);
                continue;
            }
            converse(io, socket, token, callback);
        }
    }
};

} // namespace

std::string launch_json(const Launch& launch)
{
    nlohmann::ordered_json value;
    value["files"] = launch.files;
    value["new_window"] = launch.new_window;
    // The indent of -1 keeps the JSON on one line, and a newline inside a path is escaped, as the
    // line protocol needs. Bytes that are not UTF-8 are replaced instead of making dump throw.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<Launch> parse_launch(std::string_view text)
{
    // With exceptions off, malformed text gives a discarded value, which fails the object test
    // below. Unknown members are ignored, and a missing "new_window" leaves false.
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    auto files = value.find("files");
    if (files == value.end() || !files->is_array())
        return std::nullopt;
    Launch launch;
    for (const auto& file : *files) {
        if (!file.is_string())
            return std::nullopt;
        launch.files.push_back(file.get<std::string>());
    }
    if (auto flag = value.find("new_window"); flag != value.end()) {
        if (!flag->is_boolean())
            return std::nullopt;
        launch.new_window = flag->get<bool>();
    }
    return launch;
}

bool serve_connection(int fd, std::string_view token, const std::function<void(const Launch&)>& callback)
{
    asio::io_context io;
    tcp::socket socket(io);
    std::error_code error;
    // On success the socket owns the descriptor and closes it; on failure it is still ours to
    // close.
    socket.assign(tcp::v4(), fd, error);
    if (error) {
        ::close(fd);
        return false;
    }
    return converse(io, socket, token, callback);
}

bool offer(const std::filesystem::path& user_dir, const Launch& launch)
{
    auto endpoint = read_endpoint(record_path(user_dir));
    if (!endpoint)
        return false;

    asio::io_context io;
    tcp::socket socket(io);
    std::error_code result = asio::error::would_block;
    socket.async_connect(
        {asio::ip::address_v4::loopback(), endpoint->port}, [&](std::error_code error) { result = error; });
    if (!run_within(io, socket, connect_limit) || result)
        return false;

    // The asio buffer refers to this string without copying it, so it must outlive the write.
    std::string request = endpoint->token + "\n" + launch_json(launch) + "\n";
    result = asio::error::would_block;
    asio::async_write(socket, asio::buffer(request), [&](std::error_code error, std::size_t) { result = error; });
    if (!run_within(io, socket, read_limit) || result)
        return false;

    std::string buffer;
    auto answer = read_line(io, socket, buffer);
    return answer && trim(*answer) == "ok";
}

Listening listen(const std::filesystem::path& user_dir, std::function<void(const Launch&)> callback)
{
    auto server = std::make_shared<Server>();
    server->callback = std::move(callback);
    std::error_code error;
    // Port 0 lets the system choose a free port; local_endpoint tells below which one it was.
    tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
    server->acceptor.open(loopback.protocol(), error);
    if (!error) {
        set_cloexec(server->acceptor.native_handle());
        server->acceptor.bind(loopback, error);
    }
    if (!error)
        server->acceptor.listen(asio::socket_base::max_listen_connections, error);
    std::uint16_t port = 0;
    if (!error)
        port = server->acceptor.local_endpoint(error).port();
    if (error)
        return {std::nullopt, system_text(error)};

    auto token = make_token();
    // make_token reports its cause through errno, so nothing may come between that call and this
    // use.
    if (!token)
        return {std::nullopt, textio::SysError::from_errno(errno).text()};
    server->token = *token;

    std::filesystem::create_directories(user_dir, error);
    if (error)
        return {std::nullopt, system_text(error)};
    // Written once the socket is listening: a client that reads the record at once can connect and
    // is queued until the thread accepts it. On failure the last reference to the server goes,
    // which closes the port.
    if (auto failure = write_record(user_dir, {port, server->token}))
        return {std::nullopt, std::move(failure).text()};

    // The lambda's shared pointer keeps the server alive after this function returns.
    std::thread([server] { server->run(); }).detach();
    return {port, {}};
}

} // namespace uvak::instance
