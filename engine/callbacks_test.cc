/*
 * Checks the document handler by letting it write frames into a real pipe and reading them back in
 * order, and checks Signal on its own. Each handler test fills the save or waiter lists by hand,
 * calls the handler with a type and a payload, then compares the frames and what is left in the
 * lists. Type 16 is the command report throughout. Outside the racing test one thread writes and
 * then reads, so the unread frames must fit in the pipe's buffer.
 */
#include "engine/callbacks.hh"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <barrier>
#include <string>

#include <thread>

namespace uvak::engine {
namespace {

// The document handler writing into a pipe, and a reader of what it wrote.
struct Harness {
    // Members are built in declaration order, so fds holds the pipe before reader takes its read
    // end, and waiters and saves exist before this body hands them to the handler.
    Harness() : fds(make_pipe()), reader(fds[0])
    {
        out = std::make_shared<Output>(fds[1]);
        handler = document_callback(out, waiters, saves);
    }
    static std::array<int, 2> make_pipe()
    {
        std::array<int, 2> p{};
        if (::pipe(p.data()) != 0)
            std::abort();
        return p;
    }
    ~Harness()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    // Blocks until a frame arrives, as the write end stays open. A failed read gives a string,
    // which equals no expected object and so fails the comparison.
    Json next()
    {
        auto read = read_frame(reader);
        auto* frame = std::get_if<Frame>(&read);
        return frame ? frame->value : Json("no frame");
    }
    // Whether nothing else was written before this point.
    bool idle()
    {
        // The marker goes through the same output, so anything written earlier would be read
        // first. On success it is consumed here and the pipe is empty again.
        send(*out, Json{{"event", "mark"}});
        return next() == Json{{"event", "mark"}};
    }
    std::array<int, 2> fds;
    FdReader reader;
    std::shared_ptr<Output> out;
    std::shared_ptr<Waiters> waiters = std::make_shared<Waiters>();
    std::shared_ptr<PendingSaves> saves = std::make_shared<PendingSaves>();
    Callback handler;
};

Json event(int type, const std::string& payload)
{
    return Json{{"event", "callback"}, {"name", callback_name(type)}, {"payload", payload}, {"type", type}};
}

TEST(DocumentCallback, PendingSavesAnsweredInOrderBeforeTheirEvent)
{
    Harness h;
    // Ids of three JSON kinds, each to be echoed unchanged. The second report passes over "deux",
    // whose command differs, and answers [3].
    h.saves->list = {{1, ".uno:Save"}, {"deux", ".uno:Other"}, {Json::array({3}), ".uno:Save"}};
    const std::string ok = R"({"commandName":".uno:Save","success":true})";
    const std::string failed =
        R"({"commandName":".uno:Save","success":false,"result":{"type":"string","value":"disque plein"}})";
    h.handler(16, ok);
    EXPECT_EQ(h.next(), (Json{{"id", 1}, {"ok", true}}));
    EXPECT_EQ(h.next(), event(16, ok));
    h.handler(16, failed);
    EXPECT_EQ(h.next(),
        (Json{{"error", R"(échec de l'enregistrement : {"type":"string","value":"disque plein"})"},
            {"id", Json::array({3})}, {"ok", false}}));
    EXPECT_EQ(h.next(), event(16, failed));
    ASSERT_EQ(h.saves->list.size(), 1u);
    EXPECT_EQ(h.saves->list.front().id, "deux");

    // A report without "result" names it null; "success" must be the JSON value true.
    h.saves->list = {{7, ".uno:Save"}};
    const std::string text_success = R"({"commandName":".uno:Save","success":"true"})";
    h.handler(16, text_success);
    EXPECT_EQ(h.next(), (Json{{"error", "échec de l'enregistrement : null"}, {"id", 7}, {"ok", false}}));
    EXPECT_EQ(h.next(), event(16, text_success));
}

TEST(DocumentCallback, WaitersOfTheCompletedCommandAreWokenAndRemoved)
{
    Harness h;
    auto a = std::make_shared<Signal>(), b = std::make_shared<Signal>(), c = std::make_shared<Signal>();
    h.waiters->list = {{".uno:ModifiedStatus", a}, {".uno:Bold", b}, {".uno:ModifiedStatus", c}};
    h.handler(16, R"({"commandName":".uno:ModifiedStatus","success":true})");
    // A zero timeout only tests the flag, which the handler has already set by the time it
    // returns.
    EXPECT_TRUE(a->wait_for(std::chrono::milliseconds(0)));
    EXPECT_TRUE(c->wait_for(std::chrono::milliseconds(0)));
    EXPECT_FALSE(b->wait_for(std::chrono::milliseconds(0)));
    ASSERT_EQ(h.waiters->list.size(), 1u);
    EXPECT_EQ(h.waiters->list.front().command, ".uno:Bold");
    // Drops the forwarded event, so that idle would see only an unwanted reply.
    h.next();
    EXPECT_TRUE(h.idle()) << "no reply without a pending save";
}

TEST(DocumentCallback, EverythingElseIsForwardedUnchanged)
{
    Harness h;
    h.saves->list = {{1, ".uno:Save"}};
    auto waiter = std::make_shared<Signal>();
    h.waiters->list = {{".uno:Save", waiter}};
    // The first four have the report type but name no command: not JSON, no commandName, a number
    // as the name, an array. The fifth is a well-formed report under another type. None of them
    // may use up the save or the waiter.
    const std::pair<int, std::string> cases[] = {
        {16, "pas du JSON"},
        {16, R"({"success":true})"},
        {16, R"({"commandName":3,"success":true})"},
        {16, R"([".uno:Save"])"},
        {0, R"({"commandName":".uno:Save","success":true})"},
        {20, "file:///doc.odt"},
        {71, ""},
        {-1, "x"},
    };
    for (const auto& [type, payload] : cases) {
        h.handler(type, payload);
        EXPECT_EQ(h.next(), event(type, payload)) << type << " " << payload;
    }
    EXPECT_TRUE(h.idle());
    EXPECT_EQ(h.saves->list.size(), 1u);
    EXPECT_EQ(h.waiters->list.size(), 1u);
}

TEST(DocumentCallback, ReportsRacingOnManyThreadsAnswerTheOldestSaveEachBeforeItsEvent)
{
    Harness h;
    constexpr int threads = 4, rounds = 1000;
    // Ids run from 0 to 3999 in queue order, one save for each report to come.
    for (int i = 0; i < threads * rounds; ++i)
        h.saves->list.push_back({i, ".uno:Save"});
    // Every round starts the threads' reports at the same instant; other callbacks run in between.
    std::barrier start(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&h, &start, t] {
            for (int round = 0; round < rounds; ++round) {
                start.arrive_and_wait();
                h.handler(16, R"({"commandName":".uno:Save","success":true,"thread":)" + std::to_string(t) + "}");
                h.handler(8, std::string(1000 + t, 'x'));
            }
        });
    }
    int answered = 0, events = 0;
    bool awaiting_event = false;
    // Each of the 4000 passes yields a reply, its event and a type 8 event, 12000 frames in all.
    // They are read while the workers run, because writers block on a full pipe and joining them
    // first would never end.
    for (int n = 0; n < threads * rounds * 3; ++n) {
        Json frame = h.next();
        ASSERT_TRUE(frame.is_object()) << frame;
        if (!frame.contains("event")) {
            ASSERT_FALSE(awaiting_event) << "two replies without the first one's event between them";
            // Ids equal queue positions, so the count of replies so far is the id the next one
            // must carry.
            ASSERT_EQ(frame["id"], answered) << "a report answered a save that was not the oldest";
            ++answered;
            awaiting_event = true;
        } else if (frame["type"] == 16) {
            ASSERT_TRUE(awaiting_event) << "a report's event came before its reply";
            awaiting_event = false;
        } else {
            // Type 8 events take no part in the ordering and may fall between a reply and its
            // event.
            ++events;
        }
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(answered, threads * rounds);
    EXPECT_EQ(events, threads * rounds);
    EXPECT_TRUE(h.saves->list.empty());
}

TEST(Signal, WaitEndsOnNotifyFromAnotherThreadOrOnTimeOut)
{
    Signal late;
    EXPECT_FALSE(late.wait_for(std::chrono::milliseconds(20)));
    Signal signal;
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        signal.notify();
    });
    // Ten seconds is only a ceiling; the wait ends as soon as the other thread notifies.
    EXPECT_TRUE(signal.wait_for(std::chrono::seconds(10)));
    t.join();
    Signal early;
    // Notified before anyone waits: the flag stays set, so the wake-up is not lost.
    early.notify();
    EXPECT_TRUE(early.wait_for(std::chrono::milliseconds(0)));
}

} // namespace
} // namespace uvak::engine
