// The recovery rows through the harness: two editors running at once, one ending, the other taking
// over what it left; and the copy a save cut short left beside a file.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/headless/headless_client.hh"

namespace uvak::headless {
namespace {

// Each test makes a temporary home, starts one or more editors on it and calls the recovery
// commands by name, comparing the JSON replies. Editors that share a home see the same stored
// documents, so the results depend on which editors are running and on the order in which they
// end. `meta` is the description most of the calls share: its length of 5 counts the characters of
// "Début", which takes six bytes in UTF-8.
const Json meta = {{"path", nullptr}, {"title", "Sans titre"}, {"encoding", "UTF-8"}, {"length", 5}};

TEST(RecoveryRows, AnEndedEditorsDocumentsGoToTheNextOneOnly)
{
    TempHome home;
    // Held by pointer so that it can be ended and destroyed midway while `second` keeps running.
    auto first = std::make_unique<Harness>(home.path());
    Harness second(home.path());
    auto started =
        first->call("recovery_start", {{"key", "main-1"}, {"meta", meta}, {"text", "Début"}, {"file", nullptr}});
    ASSERT_TRUE(started.ok) << started.value;
    // The change keeps the first 5 characters, then replaces none with the 7 of " et fin": 5 + 7 =
    // 12, the length sent with it.
    auto appended = first->call("recovery_append",
        {{"key", "main-1"}, {"meta", nullptr}, {"changes", Json::array({Json::parse(R"([5,[0," et fin"]])")})},
            {"length", 12}});
    ASSERT_TRUE(appended.ok) << appended.value;
    EXPECT_GT(appended.value["bytes"].get<std::uint64_t>(), started.value["bytes"].get<std::uint64_t>());
    // Both run: neither is offered the other's documents.
    EXPECT_EQ(second.call("recovery_list").value, Json::array());
    EXPECT_EQ(first->call("recovery_list").value, Json::array());

    ASSERT_EQ(first->finish(), 0);
    first.reset();
    // The size of 12 is the length given by the last append, not the 5 of `meta`.
    auto listed = second.call("recovery_list").value;
    ASSERT_EQ(listed.size(), 1u) << listed;
    EXPECT_EQ(listed[0]["meta"]["title"], "Sans titre");
    EXPECT_EQ(listed[0]["size"], 12);
    EXPECT_EQ(listed[0]["damage"], "none");
    EXPECT_GT(listed[0]["time"].get<std::uint64_t>(), 0u);

    // `second` has already listed the documents, which makes them its own: an editor started
    // afterwards is offered nothing.
    Harness third(home.path());
    EXPECT_EQ(third.call("recovery_list").value, Json::array());

    // Taking puts the document under a key of the new editor. The text and its changes come back
    // apart, not merged.
    auto taken = second.call("recovery_take", {{"id", listed[0]["id"]}, {"key", "main-7"}});
    ASSERT_TRUE(taken.ok) << taken.value;
    EXPECT_EQ(taken.value["text"], "Début");
    EXPECT_EQ(taken.value["changes"], Json::parse(R"([[5,[0," et fin"]]])"));
    EXPECT_EQ(taken.value["continued"], true);
    // This append needs no recovery_start for "main-7", since the take above opened that key.
    EXPECT_TRUE(
        second.call("recovery_append", {{"key", "main-7"}, {"meta", meta}, {"changes", nullptr}, {"length", nullptr}})
            .ok);
    // Removed before the end, or the document would outlive this editor as it outlived the first.
    second.call("recovery_remove", {{"key", "main-7"}});
    ASSERT_EQ(second.finish(), 0);
    // Nothing is left for a later editor.
    Harness fourth(home.path());
    EXPECT_EQ(fourth.call("recovery_list").value, Json::array());
}

TEST(RecoveryRows, RefuseWhatWouldReachOtherFiles)
{
    TempHome home;
    Harness editor(home.path());
    auto bad_key =
        editor.call("recovery_start", {{"key", "../../x"}, {"meta", meta}, {"text", "a"}, {"file", nullptr}});
    EXPECT_FALSE(bad_key.ok);
    EXPECT_EQ(bad_key.value["code"], "invalid");
    // No listing offered this id to this editor.
    auto foreign = editor.call("recovery_take", {{"id", "0123456789abcdef.main-1"}, {"key", "main-1"}});
    EXPECT_FALSE(foreign.ok);
    EXPECT_EQ(foreign.value["code"], "invalid");
    // With both text and file null, there is no content to start from.
    auto neither =
        editor.call("recovery_start", {{"key", "main-1"}, {"meta", meta}, {"text", nullptr}, {"file", nullptr}});
    EXPECT_FALSE(neither.ok);
    // "main-2" was not started, and an append does not create it.
    auto never = editor.call(
        "recovery_append", {{"key", "main-2"}, {"meta", nullptr}, {"changes", Json::array()}, {"length", 0}});
    EXPECT_FALSE(never.ok);
    EXPECT_EQ(never.value["code"], "missing");
}

TEST(RecoveryRows, TheCopyOfACutShortSaveIsNamedFromItsFileOnly)
{
    TempHome home;
    Harness editor(home.path());
    const auto file = home.path() / "lettre.txt";
    const auto copy = home.path() / ".lettre.txt.uvaktext-recovery";
    std::ofstream(file) << "la moi";
    EXPECT_EQ(editor.call("leftover_copy", {{"path", file.string()}, {"remove", false}}).value, nullptr);
    std::ofstream(copy) << "la moitié";
    EXPECT_EQ(editor.call("leftover_copy", {{"path", file.string()}, {"remove", false}}).value, copy.string());
    EXPECT_TRUE(std::filesystem::exists(copy));
    // The answer still names the copy that this very call removes.
    EXPECT_EQ(editor.call("leftover_copy", {{"path", file.string()}, {"remove", true}}).value, copy.string());
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(std::filesystem::exists(file));
}

} // namespace
} // namespace uvak::headless
