/*
 * These tests run the frame protocol over real pipes and check its JSON helpers and callback names
 * directly. The pipe tests cover a full round trip, the exact bytes of a written frame, and the
 * error given when nobody can read. The parsing test covers malformed text and the nesting limit,
 * and the last one covers gaps in the callback numbering.
 */
#include "engine/protocol.hh"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace uvak::engine {
namespace {

// A closed end is set to -1, so a test may close either end early and the destructor will not
// close that descriptor number a second time.
struct Pipe {
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe()
    {
        close_read();
        close_write();
    }
    void close_read()
    {
        if (fd[0] >= 0)
            close(fd[0]);
        fd[0] = -1;
    }
    void close_write()
    {
        if (fd[1] >= 0)
            close(fd[1]);
        fd[1] = -1;
    }
    int fd[2];
};

TEST(Frames, RoundTripWithALargePayload)
{
    Pipe p;
    // Far more than a pipe holds, so the writer blocks until this thread reads; writing and
    // reading in one thread would hang.
    Bytes payload(5'000'003);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = std::uint8_t(i * 31 + 7);
    Json value = {{"z", 1}, {"a", "é"}, {"m", {3, nullptr}}};
    std::thread writer([&] {
        FdWriter w(p.fd[1]);
        EXPECT_FALSE(write_frame(w, value, payload));
        EXPECT_FALSE(write_frame(w, Json{{"cmd", "quit"}}, {}));
        // Closing the last write end is what turns the third read into EndOfInput.
        p.close_write();
    });
    FdReader r(p.fd[0]);
    auto first = read_frame(r);
    auto second = read_frame(r);
    auto third = read_frame(r);
    // Joined before the ASSERT lines, which return from the test on failure: destroying a joinable
    // std::thread ends the process.
    writer.join();
    ASSERT_TRUE(std::holds_alternative<Frame>(first));
    EXPECT_EQ(std::get<Frame>(first).value, value);
    EXPECT_TRUE(std::get<Frame>(first).payload == payload);
    ASSERT_TRUE(std::holds_alternative<Frame>(second));
    EXPECT_TRUE(std::get<Frame>(second).payload.empty());
    EXPECT_TRUE(std::holds_alternative<EndOfInput>(third));
}

TEST(Frames, WrittenCompactWithSortedKeys)
{
    Pipe p;
    FdWriter w(p.fd[1]);
    ASSERT_FALSE(write_frame(w, Json{{"ok", true}, {"id", nullptr}, {"engine", "0.2"}, {"B", "\xFF"}}, Bytes{1, 2}));
    p.close_write();
    char buffer[128];
    auto n = read(p.fd[0], buffer, sizeof buffer);
    std::string expected_json = "{\"B\":\"\xEF\xBF\xBD\",\"engine\":\"0.2\",\"id\":null,\"ok\":true}";
    // The length 8 is given because the header contains zero bytes, which would otherwise end the
    // literal. 0x2E is the 46 bytes of JSON, 2 the payload.
    std::string expected = std::string("\x2E\0\0\0\x02\0\0\0", 8) + expected_json + "\x01\x02";
    ASSERT_EQ(expected_json.size(), 0x2Eu);
    EXPECT_EQ(std::string(buffer, std::size_t(n)), expected);
}

TEST(Frames, WritingToAClosedPipeFails)
{
    Pipe p;
    p.close_read();
    // Without this, SIGPIPE would kill the test process; ignored, the write fails with EPIPE,
    // which is 32 on Linux.
    signal(SIGPIPE, SIG_IGN);
    FdWriter w(p.fd[1]);
    auto error = write_frame(w, Json{{"event", "ready"}}, {});
    ASSERT_TRUE(error);
    EXPECT_NE(error.text().find("(os error 32)"), std::string::npos) << error.text();
}

TEST(Json, ParseErrorsAreReadable)
{
    for (std::string text : {"", "{", "{} x", "[1,]", "\"\xFF\""}) {
        auto parsed = parse_json(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
        EXPECT_FALSE(std::get<std::string>(parsed).empty());
    }
    auto spaced = parse_json(" {\"a\" : [1, 2]} \n\t");
    ASSERT_TRUE(std::holds_alternative<Json>(spaced));
    EXPECT_EQ(std::get<Json>(spaced), (Json{{"a", {1, 2}}}));
    // Balanced but 129 levels deep, so it is refused for depth alone; brackets inside a string do
    // not count as nesting.
    auto deep = parse_json(std::string(129, '[') + std::string(129, ']'));
    EXPECT_TRUE(std::holds_alternative<std::string>(deep));
    auto deep_in_string = parse_json("\"" + std::string(500, '[') + "\"");
    EXPECT_TRUE(std::holds_alternative<Json>(deep_in_string));
}

TEST(Callbacks, Names)
{
    struct Case {
        int type;
        std::string_view name;
    } cases[] = {{0, "invalidate_tiles"}, {16, "uno_command_result"}, {23, "context_menu"}, {24, "other"},
        {34, "cell_address"}, {35, "other"}, {59, "export_file"}, {70, "other"}, {71, "tooltip"}, {72, "other"},
        {-1, "other"}, {1 << 30, "other"}};
    for (auto c : cases)
        EXPECT_EQ(callback_name(c.type), c.name) << c.type;
    EXPECT_EQ(to_json_text(callback_event(24, "x")), R"({"event":"callback","name":"other","payload":"x","type":24})");
}

} // namespace
} // namespace uvak::engine
