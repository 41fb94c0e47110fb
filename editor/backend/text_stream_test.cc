/*
 * Drives a TextStream from both sides and records what each push was told. The first test follows
 * a text that arrives whole, the second the ways it can stop early: a cut, a timeout, bad bytes, a
 * wrong index and a command that ends. Told collects the answers, and must outlive the stream
 * because its callbacks point back to it.
 */
#include "editor/backend/text_stream.hh"

#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace uvak {
namespace {

using namespace std::chrono_literals;

// What each slice's push was told: "taken", or the refusal's text.
struct Told {
    // Answers can come from the thread that takes a slice or from the one that cuts the text.
    std::mutex mutex;
    std::vector<std::string> answers;
    TextStream::Taken slice()
    {
        return [this](std::optional<std::string> refusal) {
            std::lock_guard lock(mutex);
            answers.push_back(refusal.value_or("taken"));
        };
    }
    std::vector<std::string> seen()
    {
        std::lock_guard lock(mutex);
        return answers;
    }
};

TEST(TextStream, SlicesAreTakenInOrderAndEachPushIsAnsweredOnceTaken)
{
    Told told;
    TextStream stream(2);
    stream.put(0, "é", told.slice());
    stream.put(1, "😀", told.slice());
    EXPECT_TRUE(told.seen().empty()) << "nothing is answered before the command takes it";
    EXPECT_EQ(stream.next(), "é");
    // next answers the push before it returns, so no waiting is needed here.
    EXPECT_EQ(told.seen().back(), "taken");
    EXPECT_EQ(stream.next(), "😀");
    // Both slices are taken, so this returns at once instead of waiting out the patience.
    EXPECT_EQ(stream.next(), std::nullopt);
    EXPECT_FALSE(stream.failure());

    // A command waiting on a worker gets a slice put in from another thread.
    TextStream later(1);
    // The slice may be put before or after join starts to wait; both orders give the same text.
    std::thread pusher([&] { later.put(0, "fin", told.slice()); });
    EXPECT_EQ(later.join(), "fin");
    pusher.join();
}

TEST(TextStream, ATextThatStopsComingFailsAndRefusesItsSlices)
{
    struct Case {
        const char* what;
        // May start a thread that stops the text later; it is joined once the command has seen the stop.
        std::function<void(TextStream&, Told&, std::thread&)> stop;
        std::string failure;
    };
    const Case cases[] = {
        {"cut while the command waits",
            [](TextStream& s, Told&, std::thread& later) {
                later = std::thread([&s] {
                    // Gives next time to start waiting. A cut that came first would give the same
                    // result.
                    std::this_thread::sleep_for(20ms);
                    s.cut("the page that sent this text is gone");
                });
            },
            "the page that sent this text is gone"},
        {"no slice within the patience", [](TextStream&, Told&, std::thread&) {}, "the text's slices stopped coming"},
        {"a slice that is not UTF-8", [](TextStream& s, Told& t, std::thread&) { s.put(1, "\xC3(", t.slice()); },
            "the text is not valid UTF-8"},
        {"a slice out of order", [](TextStream& s, Told& t, std::thread&) { s.put(2, "x", t.slice()); },
            "slice 2 pushed out of order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Told told;
        // The patience is well above the 20 ms before the cut, so that case does not end by
        // timeout, yet short enough for the case that does.
        TextStream stream(3, 200ms);
        stream.put(0, "début", told.slice());
        EXPECT_EQ(stream.next(), "début");
        std::thread later;
        c.stop(stream, told, later);
        EXPECT_EQ(stream.next(), std::nullopt);
        // Only the first case starts a thread, and destroying one still joinable would end the
        // program.
        if (later.joinable())
            later.join();
        EXPECT_EQ(stream.failure(), base::Failure(c.failure));
        // A closed stream is checked before the index, so the answer is the first failure and not
        // a complaint about the order.
        stream.put(2, "fin", told.slice());
        EXPECT_EQ(told.seen().back(), c.failure) << "a slice that comes later is refused";
    }

    // A command that ends early refuses the slices it did not take.
    Told told;
    {
        // The inner scope destroys the stream with "b" still queued, and its destructor refuses
        // that slice before the answers are compared.
        TextStream stream(3);
        stream.put(0, "a", told.slice());
        stream.put(1, "b", told.slice());
        EXPECT_EQ(stream.next(), "a");
    }
    EXPECT_EQ(told.seen(), (std::vector<std::string>{"taken", "the command that took this text has ended"}));
}

} // namespace
} // namespace uvak
