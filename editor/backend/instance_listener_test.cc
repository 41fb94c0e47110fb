/*
 * Tests the request's JSON, the listener and offer with real loopback sockets and with records in
 * a scratch directory. The Listener tests start the real listener, whose callback stores requests
 * in an Inbox, and talk to it through offer or, for input that offer cannot produce, through
 * RawClient. The Offer tests turn this round: they write the record by hand and let it point to
 * nothing or to a foreign server. Listener threads are never stopped, so whatever their callbacks
 * use must outlive the test that started them.
 */
#include "editor/backend/instance_listener.hh"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/backend/instance_record.hh"
#include "tests/support/scratch_dir.hh"

namespace uvak::instance {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(LaunchRequest, ParsesOnlyWellFormedRequests)
{
    struct Case {
        const char* line;
        std::optional<Launch> launch;
    };
    // The accepted lines show that member order does not matter, that unknown members are skipped
    // and that "new_window" may be missing. Among the refused ones, a single entry that is not a
    // string spoils the whole list, and text after the object spoils the request.
    const Case cases[] = {
        {R"({"files":["/a","/b"]})", Launch{{"/a", "/b"}, false}},
        {R"({"files":[],"new_window":true,"other":1})", Launch{{}, true}},
        {R"({"new_window":false,"files":["/x"]})", Launch{{"/x"}, false}},
        {R"({"new_window":true})", std::nullopt},
        {R"({"files":"/a"})", std::nullopt},
        {R"({"files":["/a",3]})", std::nullopt},
        {R"({"files":[],"new_window":"yes"})", std::nullopt},
        {R"(["/a"])", std::nullopt},
        {R"({"files":[]} trailing)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_launch(c.line), c.launch) << c.line;
    // The whole string is compared because member order, the lack of spaces and the unescaped "é"
    // are all part of the format.
    EXPECT_EQ(launch_json({{"/a b", "/é"}, false}), R"({"files":["/a b","/é"],"new_window":false})");
}

// A socket bound to a free loopback port; answers the port.
std::uint16_t bind_loopback(int fd)
{
    // Zeroed, so the port is 0 and bind picks a free one; getsockname then overwrites the address
    // with the real port, in network byte order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// Requests the listener handed over, for the test to wait on.
struct Inbox {
    // Guards the list, since add runs on the listener thread and taken on the test's.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Launch> launches;

    void add(const Launch& launch)
    {
        std::lock_guard lock(mutex);
        launches.push_back(launch);
        arrived.notify_all();
    }
    // Answers a copy made under the lock. Once a client has seen "ok" its request is already here,
    // because the listener calls the callback before it answers; tests can therefore look without
    // waiting.
    std::vector<Launch> taken()
    {
        std::lock_guard lock(mutex);
        return launches;
    }
};

// A client of our own over plain sockets, to say what `offer` never says.
class RawClient {
public:
    explicit RawClient(std::uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Kept for the test to assert on, as a constructor cannot use the ASSERT macros.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // Twice the listener's 3 s read limit, so a silent client sees the listener close the
        // connection before its own wait runs out.
        timeval limit{6, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~RawClient() { ::close(fd_); }
    bool connected() const { return connected_; }
    void send(std::string_view bytes)
    {
        // The listener may have hung up already; without MSG_NOSIGNAL the write could then end the
        // test process with SIGPIPE.
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    // Everything until the server closes (or 6 s pass).
    std::string receive()
    {
        std::string got;
        char buffer[256];
        ssize_t n;
        // An orderly close gives 0, a time-out or a reset gives -1. Each ends the loop, so a
        // refused client gets an empty string whichever way it was cut off.
        while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0)
            got.append(buffer, std::size_t(n));
        return got;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

class Listener : public ::testing::Test {
protected:
    test_support::ScratchDir scratch;
    // Neither of the two levels exists at first, so listen has to create both.
    std::filesystem::path user_dir = std::filesystem::path(scratch.root()) / "user" / "dir";
    // Shared with the callback, because the detached listener thread lives on after the fixture is
    // destroyed.
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    std::uint16_t port = 0;

    void start()
    {
        auto listening = listen(user_dir, [inbox = inbox](const Launch& launch) { inbox->add(launch); });
        ASSERT_TRUE(listening.port) << listening.error;
        port = *listening.port;
    }
    // Reads the token from disk as a real client would; it throws when no record has been written,
    // so start comes first.
    std::string token() { return read_endpoint(record_path(user_dir)).value().token; }
};

TEST_F(Listener, WritesAPrivateRecordAndAcceptsAnOffer)
{
    std::filesystem::create_directories(user_dir);
    // A leftover record with wider permissions: the new one must replace its text and must not
    // keep its 0644 mode.
    std::ofstream(record_path(user_dir)) << "old";
    ::chmod(record_path(user_dir).c_str(), 0644);
    start();

    auto record = test_support::ScratchDir::read(record_path(user_dir).string());
    EXPECT_TRUE(
        std::regex_match(record, std::regex(R"(\{"port":)" + std::to_string(port) + R"(,"token":"[0-9a-f]{64}"\})")))
        << record;
    struct stat info {};
    ASSERT_EQ(::stat(record_path(user_dir).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_TRUE(offer(user_dir, {{"/tmp/a b.txt", "/tmp/é"}, true}));
    // Spaces, non-ASCII letters and the new-window flag have to survive the whole way through both
    // processes' code.
    EXPECT_EQ(inbox->taken(), (std::vector<Launch>{{{"/tmp/a b.txt", "/tmp/é"}, true}}));
}

TEST_F(Listener, AcceptsCrLfAndAnswersOk)
{
    start();
    RawClient client(port);
    ASSERT_TRUE(client.connected());
    // The leading spaces and the "\r" before each newline are trimmed from both lines before they
    // are compared or parsed.
    client.send("  " + token() + "\r\n{\"files\":[\"/x\"]}\r\n");
    EXPECT_EQ(client.receive(), "ok\n");
    EXPECT_EQ(inbox->taken(), (std::vector<Launch>{{{"/x"}, false}}));
}

TEST_F(Listener, ClosesWithoutAnswerOnAWrongTokenOrABadRequest)
{
    start();
    const std::string good = token();
    std::string wrong = good;
    // Changes one digit and keeps the length, so the comparison of contents is tested and not just
    // the one of sizes.
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    // In order: a wrong digit, a token of 63 digits, a first line beyond the 4096-byte limit, a
    // request without "files" and one that is not JSON. The last two carry the right token and
    // still get no answer.
    for (std::string bytes : {wrong + "\n{\"files\":[\"/x\"]}\n", good.substr(1) + "\n{\"files\":[\"/x\"]}\n",
             std::string(10000, 'a') + "\n{\"files\":[\"/x\"]}\n", good + "\n{\"new_window\":true}\n",
             good + "\nnot json\n"}) {
        RawClient client(port);
        ASSERT_TRUE(client.connected());
        client.send(bytes);
        EXPECT_EQ(client.receive(), "") << bytes.substr(0, 80);
    }
    EXPECT_TRUE(inbox->taken().empty());
    // The refused clients must not have stopped the listener, and this request must be the first
    // to reach the callback.
    EXPECT_TRUE(offer(user_dir, {{"/y"}, false}));
    EXPECT_EQ(inbox->taken().size(), 1u);
}

TEST_F(Listener, DropsASilentClientAfterThreeSeconds)
{
    start();
    RawClient silent(port);
    ASSERT_TRUE(silent.connected());
    auto begin = Clock::now();
    EXPECT_EQ(silent.receive(), "");
    auto waited = Clock::now() - begin;
    // The bounds lie around the 3 s read limit, with room below for clock differences and above
    // for a loaded machine.
    EXPECT_GT(waited, 2500ms);
    EXPECT_LT(waited, 4500ms);
    // Clients are served in turn, so this succeeds only when the silent one has really been let
    // go.
    EXPECT_TRUE(offer(user_dir, {{"/after"}, false}));
}

TEST_F(Listener, FailsWithTheRecordPathWhenItCannotBeWritten)
{
    // A folder stands where the record belongs, and the file put inside keeps it from being empty.
    std::filesystem::create_directories(record_path(user_dir));
    std::ofstream(record_path(user_dir) / "x") << "x";
    auto listening = listen(user_dir, [](const Launch&) {});
    EXPECT_FALSE(listening.port);
    // The text must name the path as well as the cause; 21 is the value of EISDIR on Linux.
    EXPECT_EQ(listening.error, record_path(user_dir).string() + " : Is a directory (os error 21)");
}

TEST(Offer, IsRefusedWithoutALiveListener)
{
    test_support::ScratchDir scratch;
    std::filesystem::path dir = scratch.root();
    EXPECT_FALSE(offer(dir, {{"/a"}, false})); // no record

    // An empty file, a missing token, an array instead of an object and a port above 65535: none
    // yields an endpoint, so offer has nowhere to connect.
    for (const char* bad : {"", "{\"port\":1}", "[1,2]", "{\"port\":99999,\"token\":\"x\"}"}) {
        scratch.write("instance.json", bad);
        EXPECT_FALSE(offer(dir, {{"/a"}, false})) << bad;
    }

    // A port that was free a moment ago: nothing answers there.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    const std::uint16_t free_port = bind_loopback(probe);
    ::close(probe);
    scratch.write("instance.json", endpoint_json({free_port, std::string(64, 'a')}));
    auto begin = Clock::now();
    EXPECT_FALSE(offer(dir, {{"/a"}, false}));
    // The connection is refused at once or given up after 400 ms; the 3 s wait for an answer must
    // not come into play.
    EXPECT_LT(Clock::now() - begin, 1s);
}

TEST(Offer, IsRefusedWhenTheAnswerIsNotOk)
{
    // Another program holds the port: it reads the request and answers something else.
    test_support::ScratchDir scratch;
    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    const std::uint16_t port = bind_loopback(server);
    ::listen(server, 4);
    // The socket is listening already, so the connection succeeds even if the thread has not
    // reached accept yet.
    scratch.write("instance.json", endpoint_json({port, "t"}));
    std::thread other([server] {
        int client = ::accept(server, nullptr, nullptr);
        char buffer[256];
        // The request is taken in before the socket is closed; closing with unread bytes could
        // reset the connection and lose the answer.
        [[maybe_unused]] auto n = ::recv(client, buffer, sizeof buffer, 0);
        ::send(client, "okay\n", 5, MSG_NOSIGNAL);
        ::close(client);
    });
    // "okay" begins with "ok" but is not equal to it, so a comparison of the prefix alone would
    // fail here.
    EXPECT_FALSE(offer(scratch.root(), {{"/a"}, false}));
    other.join();
    ::close(server);
}

} // namespace
} // namespace uvak::instance
