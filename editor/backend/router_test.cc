/*
 * Runs Router against small tables of sample commands, so that argument decoding, run modes and
 * failure replies are checked without the editor's own commands. Each test builds its own Router.
 * Most go through `call`, which turns the reply callback into a blocking wait and so treats
 * inline, task and worker entries alike. The overlap test calls the router directly, because it
 * needs two calls pending at once.
 */
#include "editor/backend/router.hh"
#include "tests/support/eventually.hh"

#include <algorithm>
#include <chrono>
#include <future>
#include <numeric>
#include <thread>

#include <gtest/gtest.h>

namespace uvak {
namespace {

// Calls one command and waits for its reply.
Reply call(Router& router, std::string_view name, const Json& args, CallText text = {})
{
    // An inline entry fulfils the promise before `router.call` returns, a pooled one later from
    // its own thread; `get` covers both. A call that is never answered hangs the test here.
    std::promise<Reply> promise;
    auto future = promise.get_future();
    // `args` is copied into the call, since the router takes its arguments over; callers can still
    // print theirs when a check fails.
    router.call(
        name, args, Context{"main", nullptr}, [&promise](Reply r) { promise.set_value(std::move(r)); },
        std::move(text));
    return future.get();
}

// The `echo` handler serves an inline and a worker entry, so one expectation can be checked in
// both modes. The two failing entries differ in having an `on_failure` or not.
std::vector<Entry> sample_table()
{
    auto echo = [](const Args& a, const Context&) {
        Json out = Json::object();
        out["path"] = a.string("path");
        out["encoding"] = a.opt_string("encoding") ? Json(*a.opt_string("encoding")) : Json(nullptr);
        out["force"] = a.opt_boolean("force").value_or(false);
        return Reply::success(out);
    };
    return {
        {"echo", {string_arg("path"), opt_string_arg("encoding"), opt_bool_arg("force")}, echo},
        {"save", {string_arg("path"), string_arg("text")},
            [](const Args& a, const Context&) {
                // The 0 under "text" only reserves the first position: `with_text` overwrites it
                // with null, and a replaced member keeps its place in an ordered object.
                // `a.string` is also where the job waits when the text comes in slices.
                return Reply::with_text(Json{{"text", 0}, {"path", a.string("path")}}, a.string("text") + "!");
            },
            RunMode::Worker},
        {"echo_worker", {string_arg("path"), opt_string_arg("encoding"), opt_bool_arg("force")}, echo, RunMode::Worker},
        {"lists", {strings_arg("paths"), bool_arg("flag"), any_arg("value")},
            [](const Args& a, const Context&) {
                return Reply::success(Json{a.strings("paths"), a.boolean("flag"), a.any("value")});
            }},
        {"explodes", {}, [](const Args&, const Context&) -> Reply { throw std::runtime_error("boom"); },
            RunMode::Worker,
            [](const std::string& text) {
                return Reply::error(Json{{"code", "io"}, {"message", text}});
            }},
        {"explodes_plain", {}, [](const Args&, const Context&) -> Reply { throw std::runtime_error("boom"); },
            RunMode::Task},
        {"sum",
            {{"numbers", false, {},
                [](Json& v, std::any& decoded) -> base::Failure {
                    // The third field of this spec, `check`, is left empty because `decode`
                    // replaces it.
                    if (!v.is_array() ||
                        !std::all_of(v.begin(), v.end(), [](const Json& n) { return n.is_number_integer(); }))
                        return base::Failure("expected numbers");
                    // The type stored here must be the one the handler names in `take`:
                    // `std::any_cast` to another type throws.
                    decoded = v.get<std::vector<int>>();
                    return base::Failure::none();
                }}},
            [](const Args& a, const Context&) {
                const auto numbers = a.take<std::vector<int>>("numbers");
                return Reply::success(std::accumulate(numbers.begin(), numbers.end(), 0));
            }},
    };
}

TEST(Router, UnknownCommandsAreRefusedByExactName)
{
    Router router(sample_table());
    for (std::string name : {"nope", "Echo", "ECHO", "echo "}) {
        auto r = call(router, name, Json::object());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.value, "Command " + name + " not found");
    }
}

TEST(Router, DecodingErrorsNameTheFirstFailingKey)
{
    Router router(sample_table());
    struct Case {
        std::string cmd;
        Json args;
        std::string error;
    };
    // Specs are checked in table order and the first failure ends decoding. In the case where
    // "paths" is "a", "flag" and "value" are missing as well, yet only `paths` is named. A bad
    // list element is described by its own value, as with the integer 1 after "a".
    const Case cases[] = {
        {"echo", Json::object(), "invalid args `path` for command `echo`: command echo missing required key path"},
        {"echo", {{"path", nullptr}}, "invalid args `path` for command `echo`: invalid type: null, expected a string"},
        {"echo", {{"path", 3}}, "invalid args `path` for command `echo`: invalid type: integer `3`, expected a string"},
        {"echo", {{"path", "a"}, {"encoding", true}},
            "invalid args `encoding` for command `echo`: invalid type: boolean `true`, expected a string"},
        {"echo", {{"path", "a"}, {"force", "yes"}},
            "invalid args `force` for command `echo`: invalid type: string \"yes\", expected a boolean"},
        {"lists", {{"paths", {"a", 1}}, {"flag", true}, {"value", 1}},
            "invalid args `paths` for command `lists`: invalid type: integer `1`, expected a string"},
        {"lists", {{"paths", "a"}},
            "invalid args `paths` for command `lists`: invalid type: string \"a\", expected a sequence"},
        {"lists", {{"paths", Json::array()}},
            "invalid args `flag` for command `lists`: command lists missing required key flag"},
        {"lists", {{"paths", Json::array()}, {"flag", false}},
            "invalid args `value` for command `lists`: command lists missing required key value"},
        {"echo_worker", {{"path", 1.5}},
            "invalid args `path` for command `echo_worker`: invalid type: floating point `1.5`, expected a string"},
        {"sum", {{"numbers", {1, "2"}}}, "invalid args `numbers` for command `sum`: expected numbers"},
    };
    for (const auto& c : cases) {
        auto r = call(router, c.cmd, c.args);
        EXPECT_FALSE(r.ok) << c.args.dump();
        EXPECT_EQ(r.value, c.error) << c.args.dump();
    }
}

// A value decoded into a form that is not JSON reaches its handler as made, without a second reading.
TEST(Router, AValueDecodedOutOfJsonIsTakenByItsHandler)
{
    Router router(sample_table());
    auto r = call(router, "sum", {{"numbers", {1, 2, 39}}});
    ASSERT_TRUE(r.ok) << r.value.dump();
    EXPECT_EQ(r.value, 42);
}

TEST(Router, OptionalArgumentsMayBeAbsentOrNullAndUnknownKeysAreIgnored)
{
    Router router(sample_table());
    for (const char* cmd : {"echo", "echo_worker"}) {
        // "encoding" is null and "force" absent, and both pass as optional. Comparing the dumped
        // text, not the parsed value, also checks the order of the fields.
        auto r = call(router, cmd, {{"path", "p"}, {"encoding", nullptr}, {"extra", 1}});
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.value.dump(), R"({"path":"p","encoding":null,"force":false})");
    }
    // `any_arg` is required but accepts null: a null "value" passes here, while leaving the key
    // out is refused.
    auto r = call(router, "lists", {{"paths", {"a", "b"}}, {"flag", true}, {"value", nullptr}});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value.dump(), R"([["a","b"],true,null])");
}

TEST(Router, ATextBesideTheArgumentsIsDecodedInItsPlace)
{
    Router router(sample_table());
    // The length is given because the text holds a NUL, at which a plain literal would end: 1 + 1
    // + 2 + 4 + 2 = 10 bytes.
    const std::string text = std::string("a\0é😀\r\n", 10);
    for (bool beside : {true, false}) {
        Json args = {{"path", "p"}};
        if (!beside)
            args["text"] = text;
        auto r = call(router, "save", args, beside ? std::optional(text) : std::optional<std::string>());
        ASSERT_TRUE(r.ok) << r.value.dump();
        EXPECT_EQ(r.value.dump(), R"({"text":null,"path":"p"})");
        EXPECT_EQ(r.text, text + "!");
        // `whole` consumes the reply, so it comes after the checks of `value` and `text`.
        EXPECT_EQ(std::move(r).whole(), (Json{{"text", text + "!"}, {"path", "p"}}));
    }
    // Bytes that a JSON parser would have refused never reach the handler.
    for (std::string bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf"}) {
        // In turn: a byte that never occurs in UTF-8, a two-byte sequence cut after its first
        // byte, an encoded surrogate (U+D800), and an overlong form of "/".
        auto r = call(router, "save", {{"path", "p"}}, std::optional(bad));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.value, "invalid args `text` for command `save`: the text is not valid UTF-8");
    }
    // "path" is valid, so the refusal comes from the text alone: `echo` has no spec for that key.
    auto r = call(router, "echo", {{"path", "p"}}, std::optional<std::string>("x"));
    EXPECT_EQ(r.value, "invalid args `text` for command `echo`: the command takes no text");
}

// A text that comes in slices while its command waits for them on a worker: read whole by a command
// that reads it so, its failure answered when it stops coming, and refused where nothing may wait.
TEST(Router, ATextInSlicesReachesAWorkersCommandOnly)
{
    Router router(sample_table());
    auto taken = [](std::optional<std::string>) {};
    auto slices = std::make_shared<TextStream>(2);
    // The slices come from a second thread because this one is blocked in `call` until the command
    // has read them all.
    std::thread pusher([&] {
        slices->put(0, "é", taken);
        slices->put(1, "😀", taken);
    });
    auto r = call(router, "save", {{"path", "p"}}, slices);
    // Joined before the ASSERT, which returns from the test on failure: destroying a thread that
    // is still joinable terminates the program.
    pusher.join();
    ASSERT_TRUE(r.ok) << r.value.dump();
    EXPECT_EQ(r.text, "é😀!");

    // Slice 1 never comes. The stream is cut before the call, so no second thread is needed;
    // reading the text throws on the worker, and as `save` has no `on_failure`, the reason given
    // to `cut` becomes the error string.
    auto cut = std::make_shared<TextStream>(2);
    cut->put(0, "début", taken);
    cut->cut("the page that sent this text is gone");
    r = call(router, "save", {{"path", "p"}}, cut);
    EXPECT_EQ(r.value, "the page that sent this text is gone");

    // `echo` runs inline, where waiting for slices would block the caller, so the call is refused
    // without a slice being put.
    r = call(router, "echo", {{"path", "p"}}, std::make_shared<TextStream>(1));
    EXPECT_EQ(r.value, "the command `echo` takes no text in slices");
}

TEST(Router, AFailingJobRepliesThroughItsEntrysFailureRule)
{
    Router router(sample_table());
    auto r = call(router, "explodes", Json::object());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value.dump(), R"({"code":"io","message":"boom"})");
    r = call(router, "explodes_plain", Json::object());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, "boom");
}

TEST(Router, WorkerJobsOverlapAndReplyInCompletionOrder)
{
    std::promise<void> release;
    // Shared because a handler is kept in a `std::function`, which needs a copyable callable; a
    // plain future can't be copied.
    auto released = release.get_future().share();
    std::vector<Entry> table = {
        {"slow", {},
            [released](const Args&, const Context&) {
                released.wait();
                return Reply::success("slow");
            },
            RunMode::Worker},
        {"fast", {}, [](const Args&, const Context&) { return Reply::success("fast"); }, RunMode::Worker},
    };
    Router router(std::move(table));
    std::mutex m;
    std::vector<std::string> order;
    auto record = [&](Reply r) {
        std::lock_guard l(m);
        order.push_back(r.value.get<std::string>());
    };
    // The slow job is queued first and held, so a fast reply can only arrive if the two jobs
    // overlap.
    router.call("slow", Json::object(), {}, record);
    router.call("fast", Json::object(), {}, record);
    // EXPECT and not ASSERT: the test must go on to `release`, or the slow job would stay blocked.
    EXPECT_TRUE(test_support::eventually(
        "the fast call's reply",
        [&] {
            std::lock_guard l(m);
            return !order.empty();
        },
        std::chrono::seconds(1), std::chrono::milliseconds(2)));
    release.set_value();
    // `record` writes to locals of this test, so both jobs must be over before `order` is read
    // without the lock and before the locals go away.
    router.wait_idle();
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
}

} // namespace
} // namespace uvak
