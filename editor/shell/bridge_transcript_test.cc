// The example exchange written down in docs/bridge.md, played against the shell's slices and the
// backend's real commands: the document and the code cannot drift apart.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <variant>

#include "editor/shell/slices.hh"
#include "tests/support/scratch_dir.hh"

namespace uvak::shell {
namespace {

// The example cuts texts in slices this short, so that it stays readable; its messages are whole.
constexpr std::size_t example_slice = 8;

Outgoing example_outgoing(Reply reply)
{
    return outgoing(std::move(reply), example_slice, slice_bytes);
}

// Collects the lines inside the document's transcript blocks. A file that cannot be opened gives
// an empty list, which the test's check on the line count catches.
std::vector<std::string> transcript_lines()
{
    std::ifstream in(UVAK_SOURCE_DIR "/docs/bridge.md");
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // A bare fence counts only inside a transcript block, so the fences of other code blocks
        // change nothing.
        if (line == "```transcript" || (inside && line == "```")) {
            inside = !inside;
            continue;
        }
        if (inside)
            lines.push_back(line);
    }
    return lines;
}

// `expected` with "…" standing for any value; objects keep their members' order.
bool matches(const Json& expected, const Json& actual)
{
    // Tested before the types are compared, so that "…" can stand for an object or a number too.
    if (expected.is_string() && expected.get<std::string>() == "…")
        return true;
    // Equal sizes let the loops below walk both values in step without checking the end of the
    // second.
    if (expected.type() != actual.type() || expected.size() != actual.size())
        return false;
    if (expected.is_object()) {
        auto a = actual.begin();
        for (auto e = expected.begin(); e != expected.end(); ++e, ++a)
            if (e.key() != a.key() || !matches(e.value(), a.value()))
                return false;
        return true;
    }
    if (expected.is_array()) {
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (!matches(expected[i], actual[i]))
                return false;
        return true;
    }
    return expected == actual;
}

// The page's side of the exchange: what it sends, and what comes back in the order it comes.
class Page {
public:
    // A type of its own, so that the variant can tell a refusal from a pulled slice, which is a
    // plain string.
    struct Refused {
        std::string text;
    };
    using Answer = std::variant<Outgoing, std::string, Refused>; // a reply, a pulled slice, a refusal

    explicit Page(std::string dir) : dir_(std::move(dir)) {}

    void send(std::string line)
    {
        // The directory is put into the JSON text before parsing, so it must hold no quote,
        // backslash or dollar sign, which JSON or the regex replacement would read specially.
        line = std::regex_replace(line, std::regex("DIR/"), dir_ + "/");
        Json message = Json::parse(line);
        if (message.contains("push")) {
            // The callback gets the refusal's text, or nothing when the slice was accepted; the
            // page then sees an empty success reply.
            slices_.push(message["push"], message["index"], message["data"], [this](std::optional<std::string> no) {
                arrived(no ? Answer(Refused{*no}) : Answer(example_outgoing(Reply::success())));
            });
            return;
        }
        const std::string cmd = message["cmd"];
        Json args = message.value("args", Json::object());
        // The example's handle number is exchanged for the process's, so the reply that announced
        // it must have been taken and learned before this line is sent.
        if (args.contains("handle"))
            args["handle"] = handle(args["handle"]);
        if (cmd == "bridge.pull") {
            auto slice = slices_.pull(args["handle"], args["index"]);
            // A string here is a refusal and a Slice is data. The bytes are put into a string, so
            // the queued answer owns them.
            if (auto* refusal = std::get_if<std::string>(&slice))
                arrived(Refused{*refusal});
            else
                arrived(std::string(std::get<Slice>(slice).bytes));
        } else if (cmd == "bridge.release") {
            slices_.release(args["handle"]);
            arrived(example_outgoing(Reply::success()));
        } else {
            CallText text;
            if (message.contains("text"))
                text = slices_.stream(message["text"]["stream"], message["text"]["count"]);
            // The context has no application, so the example can only use commands that do without
            // one. The reply may come from another thread, which is why arrived locks.
            router_.call(
                cmd, std::move(args), Context{"main", nullptr},
                [this](Reply reply) { arrived(example_outgoing(std::move(reply))); }, std::move(text));
        }
    }

    // The next answer as the page sees it: a reply message made here, on the page's side, as the
    // shell's event loop makes it.
    std::variant<Json, std::string, Refused> next()
    {
        std::unique_lock lock(mutex_);
        // The time limit turns a missing answer into a failed test instead of one that hangs.
        if (!came_.wait_for(lock, std::chrono::seconds(20), [&] { return !answers_.empty(); }))
            throw std::runtime_error("no answer came");
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        // The lock is released before the message is built and parsed, so arrived need not wait
        // for that.
        lock.unlock();
        if (auto* reply = std::get_if<Outgoing>(&answer))
            return Json::parse(slices_.message(std::move(*reply), example_slice));
        if (auto* slice = std::get_if<std::string>(&answer))
            return *slice;
        return std::get<Refused>(answer);
    }

    // The example's handles are 1, 2…; the process's are whatever comes next.
    std::uint64_t handle(std::uint64_t documented) const
    {
        // A number that was never learned passes unchanged, so the example can also name a handle
        // that does not exist.
        auto found = handles_.find(documented);
        return found == handles_.end() ? documented : found->second;
    }
    void learn(std::uint64_t documented, std::uint64_t actual) { handles_[documented] = actual; }

    void wait_idle() { router_.wait_idle(); }

private:
    void arrived(Answer answer)
    {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(answer));
        came_.notify_one();
    }

    std::string dir_;
    Router router_{command_table()};
    Slices slices_;
    std::mutex mutex_;
    std::condition_variable came_;
    std::deque<Answer> answers_;
    std::map<std::uint64_t, std::uint64_t> handles_;
};

// Plays the transcript in order: a page line is sent, and a shell line takes the next answer and
// compares it. What follows "shell " chooses the kind expected: "refused " a refusal, a quote a
// pulled slice, anything else a reply message. Answers are compared in order of arrival, so the
// example must list them in that order.
TEST(BridgeDocument, TheExampleExchangeIsWhatTheBridgeDoes)
{
    test_support::ScratchDir dir;
    Page page(dir.root());
    const auto lines = transcript_lines();
    // Without this, a renamed fence or an emptied block would pass with nothing compared.
    ASSERT_GT(lines.size(), 20u);
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        if (line.starts_with("page  ")) {
            // "page" is followed by two spaces, so that both prefixes are six characters long.
            page.send(line.substr(6));
            continue;
        }
        ASSERT_TRUE(line.starts_with("shell ")) << "a line of the example is neither the page's nor the shell's";
        std::string expected = line.substr(6);
        auto got = page.next();
        if (expected.starts_with("refused ")) {
            auto* refused = std::get_if<Page::Refused>(&got);
            ASSERT_NE(refused, nullptr);
            std::string text = Json::parse(expected.substr(8));
            std::smatch number;
            // A refusal that names a handle shows the example's number. If handle 1 was learned as
            // 7, "handle 1" becomes "handle 7" before comparing. The first number found replaces
            // them all, so an expected text may name only one handle.
            if (std::regex_search(text, number, std::regex("handle (\\d+)")))
                text = std::regex_replace(
                    text, std::regex("handle \\d+"), "handle " + std::to_string(page.handle(std::stoull(number[1]))));
            EXPECT_EQ(refused->text, text);
        } else if (expected.starts_with("\"")) {
            auto* slice = std::get_if<std::string>(&got);
            ASSERT_NE(slice, nullptr);
            EXPECT_EQ(*slice, Json::parse(expected).get<std::string>());
        } else {
            auto* reply = std::get_if<Json>(&got);
            ASSERT_NE(reply, nullptr);
            Json want = Json::parse(expected);
            if (want.contains("pull") && reply->contains("pull")) {
                // With handle 1 in the example and 7 in the reply, this records 1 as 7 for later
                // lines, and the expected message gets 7 so that matches compares the rest.
                page.learn(want["pull"]["handle"], (*reply)["pull"]["handle"]);
                want["pull"]["handle"] = (*reply)["pull"]["handle"];
                // The result's text member repeats the handle. Filling it from the reply's pull
                // member checks that the two agree.
                if (want.contains("ok") && want["ok"].contains("text"))
                    want["ok"]["text"] = (*reply)["pull"]["handle"];
            }
            EXPECT_TRUE(matches(want, *reply)) << "the bridge answered " << reply->dump();
        }
    }
    // Work still running is waited for before the saved file is read.
    page.wait_idle();
    std::ifstream saved(dir.path("a.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "Bonjour, le monde !\n");
}

} // namespace
} // namespace uvak::shell
