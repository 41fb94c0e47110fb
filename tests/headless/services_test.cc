// Preferences, recent files, single instance, word processor and grammar checker, through the harness.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <thread>

#include "editor/backend/instance_listener.hh"
#include "editor/backend/instance_record.hh"
#include "editor/backend/launch_args.hh"
#include "tests/headless/headless_client.hh"
#include "tests/support/eventually.hh"
#include "tests/support/scratch_dir.hh"

namespace uvak::headless {
namespace {

using test_support::eventually;
using test_support::ScratchDir;

using namespace std::chrono_literals;

// Makes the missing parent folders, so a test can plant a file in the per-user directory before
// the harness has created it.
void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Makes an executable shell script and returns its path. The script is closed before it is used:
// starting a program still open for writing can fail.
std::string program(const std::filesystem::path& path, const std::string& body)
{
    write_file(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path.string();
}

// Gives entries such as "prefs@w1" in the order of arrival, so one comparison checks the names,
// the receivers, their order and that nothing else was sent.
std::vector<std::string> windows_of(const std::vector<Event>& events)
{
    std::vector<std::string> out;
    for (const auto& e : events)
        out.push_back(e.name + "@" + e.window);
    return out;
}

// Holds just the home directory. Each test starts its own harness, which lets it plant files or
// set the environment beforehand.
class Services : public ::testing::Test {
protected:
    TempHome home;
};

TEST_F(Services, PreferencesReachEveryOtherWindow)
{
    Harness editor(home.path());
    EXPECT_EQ(editor.call("prefs_load").value, Json::object());
    editor.call("harness.open_window");
    editor.call("harness.open_window");

    // The keys are deliberately out of order: the stored file has them sorted by byte value, so
    // "Font" with its capital comes before "list".
    Json prefs = Json::parse(R"({"zoom":1.25,"theme":"dark","Font":"Mono","list":[]})");
    auto saved = editor.call("prefs_save", {{"prefs", prefs}});
    ASSERT_TRUE(saved.ok) << saved.value;
    EXPECT_EQ(saved.value, nullptr);
    // There is no waiting here: the reader handles lines in order, so the check counts on the
    // events being printed before the reply that call() waits for.
    auto events = editor.take_events();
    EXPECT_EQ(windows_of(events), (std::vector<std::string>{"prefs@w1", "prefs@w2"}));
    // An ordered Json also compares the order of keys, so the other windows must get the object as
    // it was sent, not in the sorted form that goes to the file.
    for (const auto& e : events)
        EXPECT_EQ(e.payload, prefs);

    EXPECT_EQ(ScratchDir::read(editor.user_dir() / "preferences.json"),
        "{\n  \"Font\": \"Mono\",\n  \"list\": [],\n  \"theme\": \"dark\",\n  \"zoom\": 1.25\n}");
    EXPECT_EQ(editor.call("prefs_load").value.dump(), R"({"Font":"Mono","list":[],"theme":"dark","zoom":1.25})");
    // New windows follow the stored theme.
    auto label = editor.call("harness.open_window").value.get<std::string>();
    EXPECT_EQ(editor.call("harness.window_theme", {{"label", label}}).value, "dark");

    // From w2 this time: main and w1 hear of it, and the harness's own windows as they are now.
    editor.take_events();
    ASSERT_TRUE(editor.call("prefs_save", {{"prefs", nullptr}}, "w2").ok);
    EXPECT_EQ(windows_of(editor.take_events()), (std::vector<std::string>{"prefs@main", "prefs@w1", "prefs@w3"}));
    // A stored null is a value of its own and comes back as null; only a missing or unreadable
    // file loads as an empty object.
    EXPECT_EQ(editor.call("prefs_load").value, nullptr);

    // An absent `prefs` is refused although null was accepted above. This differs from the
    // optional arguments of other commands, where null and absent mean the same.
    auto missing = editor.call("prefs_save", Json::object());
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(
        missing.value, "invalid args `prefs` for command `prefs_save`: command prefs_save missing required key prefs");
}

TEST_F(Services, UnreadablePreferencesLoadAsAnEmptyObject)
{
    Harness editor(home.path());
    // In turn: JSON cut short, a valid value followed by something else, an empty file and a byte
    // that is not UTF-8. The first still contains "dark" in its text, yet the new window must be
    // light: nothing is salvaged from a broken file.
    for (const char* bytes : {"{\"theme\": \"dark\"", "[1] 2", "", "\xff"}) {
        write_file(editor.user_dir() / "preferences.json", bytes);
        EXPECT_EQ(editor.call("prefs_load").value, Json::object()) << bytes;
        auto label = editor.call("harness.open_window").value.get<std::string>();
        EXPECT_EQ(editor.call("harness.window_theme", {{"label", label}}).value, "light");
    }
    // Valid JSON of an unexpected kind is not an error: the array is handed over as it is.
    write_file(editor.user_dir() / "preferences.json", "[1,\"a\"]");
    EXPECT_EQ(editor.call("prefs_load").value, Json::parse("[1,\"a\"]"));
}

TEST_F(Services, PreferencesThatCannotBeStoredSendNothing)
{
    // The configuration folder is a file: the per-user directory cannot be made.
    write_file(home.path() / ".config", "");
    Harness editor(home.path());
    editor.call("harness.open_window");
    auto saved = editor.call("prefs_save", {{"prefs", {{"theme", "dark"}}}});
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.value, "Not a directory (os error 20)");
    // w1 is open and would have been told, so an empty queue shows that preferences are announced
    // only once they are stored.
    EXPECT_TRUE(editor.take_events().empty());
}

TEST_F(Services, RecentFilesFollowTheirRules)
{
    Harness editor(home.path());
    editor.call("harness.open_window");
    auto recent = [&](Json args) { return editor.call("recent_files", std::move(args)).value; };
    const auto file = editor.user_dir() / "recent.json";

    EXPECT_EQ(recent(Json::object()), Json::array());
    // Asking for the list must not create its file.
    EXPECT_FALSE(std::filesystem::exists(file));

    EXPECT_EQ(recent({{"add", "/p"}}), Json::parse(R"(["/p"])"));
    EXPECT_EQ(ScratchDir::read(file), "[\n  \"/p\"\n]");
    // The window that made the call is told as well, unlike with preferences, where the sender is
    // left out.
    EXPECT_EQ(windows_of(editor.take_events()), (std::vector<std::string>{"recent@main", "recent@w1"}));

    EXPECT_EQ(recent({{"add", "/q"}}), Json::parse(R"(["/q","/p"])"));
    editor.take_events();
    // Already first: nothing written, nothing sent.
    std::filesystem::remove(file);
    // Planted in compact form, while the editor writes one entry per line. A needless rewrite
    // would therefore show in the bytes even though the list is the same.
    write_file(file, R"(["/q","/p"])");
    EXPECT_EQ(recent({{"add", "/q"}}), Json::parse(R"(["/q","/p"])"));
    EXPECT_EQ(ScratchDir::read(file), R"(["/q","/p"])");
    EXPECT_TRUE(editor.take_events().empty());
    EXPECT_EQ(recent({{"add", "/p"}}), Json::parse(R"(["/p","/q"])"));
    // Paths are compared with their case, so "/P" and "/p" are two entries.
    EXPECT_EQ(recent({{"add", "/P"}}), Json::parse(R"(["/P","/p","/q"])"));
    // `remove` is applied before `add`: ["/P","/p","/q"] first loses "/p", then gets it back at
    // the front. In the other order "/p" would be gone.
    EXPECT_EQ(recent({{"remove", "/p"}, {"add", "/p"}}), Json::parse(R"(["/p","/P","/q"])"));
    EXPECT_EQ(recent({{"remove", "/P"}, {"add", nullptr}, {"clear", nullptr}}), Json::parse(R"(["/p","/q"])"));
    // `clear` also comes before `add`, which leaves just the new path.
    EXPECT_EQ(recent({{"clear", true}, {"add", "/r"}}), Json::parse(R"(["/r"])"));

    // The list is full with /f0 to /f14. Adding /new makes 16, so the oldest, /f14, drops off and
    // /f13 is last. The editor picks up the planted list at the next call, so it reads the file
    // each time.
    Json fifteen = Json::array();
    for (int i = 0; i < 15; ++i)
        fifteen.push_back("/f" + std::to_string(i));
    write_file(file, fifteen.dump());
    Json after = recent({{"add", "/new"}});
    ASSERT_EQ(after.size(), 15u);
    EXPECT_EQ(after.front(), "/new");
    EXPECT_EQ(after.back(), "/f13");

    editor.take_events();
    auto event = [&] { return editor.wait_event("recent", 1s); };
    EXPECT_EQ(recent({{"clear", true}}), Json::array());
    ASSERT_TRUE(event());
    EXPECT_EQ(ScratchDir::read(file), "[]");
}

TEST_F(Services, BadRecentFilesAreAnEmptyList)
{
    Harness editor(home.path());
    const auto file = editor.user_dir() / "recent.json";
    // One wrong entry spoils the whole list: ["/a",2] gives an empty list and not ["/a"]. Reading
    // leaves the bad file as it is; a later `add` starts from the empty list.
    for (const char* bytes : {"[1,2,3]", "[\"/a\",2]", "{\"a\":1}", "[\"/a\"", "\"/a\""}) {
        write_file(file, bytes);
        EXPECT_EQ(editor.call("recent_files").value, Json::array()) << bytes;
        EXPECT_EQ(ScratchDir::read(file), bytes);
    }
    EXPECT_TRUE(editor.take_events().empty());
    EXPECT_EQ(editor.call("recent_files", {{"add", "/b"}}).value, Json::parse(R"(["/b"])"));

    auto wrong = editor.call("recent_files", {{"add", 3}});
    EXPECT_FALSE(wrong.ok);
    EXPECT_TRUE(wrong.value.get<std::string>().starts_with("invalid args `add` for command `recent_files`: "))
        << wrong.value;
}

TEST_F(Services, RecentFilesThatCannotBeStoredAreStillAnnounced)
{
    Harness editor(home.path());
    // A directory that is not empty stands where the file should go, so it can be neither written
    // nor replaced by a rename.
    std::filesystem::create_directories(editor.user_dir() / "recent.json" / "in the way");
    auto reply = editor.call("recent_files", {{"add", "/x"}});
    // Unlike preferences, a list that cannot be stored is not an error for the page: it gets the
    // new list and the event all the same.
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.value, Json::parse(R"(["/x"])"));
    auto event = editor.wait_event("recent", 1s);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->payload, Json::parse(R"(["/x"])"));
    // Nothing was stored, so the next call starts from the empty list again.
    EXPECT_EQ(editor.call("recent_files").value, Json::array());
}

// --- single instance ---

class Instance : public Services {
protected:
    // `home` belongs to the base class and so exists before the editor is started and outlives it.
    Harness editor{home.path()};
    std::uint16_t port = 0;
    // Listening starts before each test body, because offer() finds the editor through the record
    // this writes. A fatal failure here keeps the body from running.
    void SetUp() override
    {
        auto listening = editor.call("harness.listen");
        ASSERT_TRUE(listening.ok) << listening.value;
        port = listening.value.get<std::uint16_t>();
    }
    // Runs in the test's own process and plays the second launch: it looks up the record in the
    // user directory and hands the files to the listening editor.
    bool offer(std::vector<std::string> files, bool new_window = false)
    {
        return instance::offer(editor.user_dir(), {std::move(files), new_window});
    }
    Json windows() { return editor.call("harness.windows").value; }
};

TEST_F(Instance, PathsGoToTheLastFocusedWindow)
{
    auto record = instance::read_endpoint(instance::record_path(editor.user_dir()));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->port, port);

    editor.call("harness.open_window"); // w1, now the last focused
    ASSERT_TRUE(offer({"/tmp/a.txt", "/tmp/b.txt"}));
    auto launch = editor.wait_event("launch");
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->window, "w1");
    // The event carries no paths. It only tells the page to ask, and take_launches then hands over
    // what is queued for that window and empties the queue, so a second call gets nothing.
    EXPECT_EQ(launch->payload, nullptr);
    EXPECT_EQ(editor.call("take_launches", Json::object(), "w1").value, Json::parse(R"(["/tmp/a.txt","/tmp/b.txt"])"));
    EXPECT_EQ(editor.call("take_launches", Json::object(), "w1").value, Json::array());

    // Two launches before the page asks: one call answers both, in arrival order.
    editor.call("harness.focus", {{"label", "main"}});
    ASSERT_TRUE(offer({"/1"}));
    ASSERT_TRUE(offer({"/2", "/3"}));
    EXPECT_TRUE(editor.wait_event("launch"));
    EXPECT_TRUE(editor.wait_event("launch"));
    EXPECT_EQ(editor.call("take_launches").value, Json::parse(R"(["/1","/2","/3"])"));
    // Both windows were there already: handing over paths without the flag opened no new one.
    EXPECT_EQ(windows(), Json::parse(R"(["main","w1"])"));
}

// A file whose name is not UTF-8, handed over by a second launch, opens with its content and is saved
// back into itself: its path keeps its bytes from the command line to the page and back.
TEST_F(Instance, ANameThatIsNotUtf8OpensAndSavesAsItself)
{
    const std::filesystem::path folder = home.path() / "docs";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "caf\xe9.txt", std::ios::binary) << "ancien";
    // The neighbour has the same name spelled in UTF-8. If the byte E9 were converted to "é"
    // anywhere on the way, the editor would open or overwrite this file instead.
    std::ofstream(folder / "caf\xc3\xa9.txt", std::ios::binary) << "voisin";

    // The same file is named twice, by its raw bytes relative to the folder and by a URL with the
    // byte escaped; both must become the same string. That string has to be valid UTF-8 itself,
    // since dump() in call() throws on anything else.
    const auto launch = launch_from_args({"caf\xe9.txt", "file://" + folder.string() + "/caf%E9.txt"}, folder);
    ASSERT_EQ(launch.files.size(), 2u);
    EXPECT_EQ(launch.files[0], launch.files[1]);
    ASSERT_TRUE(offer(launch.files));
    ASSERT_TRUE(editor.wait_event("launch"));
    const Json taken = editor.call("take_launches").value;
    ASSERT_EQ(taken, Json(launch.files));
    const std::string path = taken[0];

    auto opened = editor.call("read_text", {{"path", path}});
    ASSERT_TRUE(opened.ok) << opened.value;
    EXPECT_EQ(opened.value["text"], "ancien");
    auto saved = editor.call(
        "write_text", {{"path", path}, {"text", "nouveau"}, {"encoding", "UTF-8"}, {"bom", false}, {"eol", "lf"}});
    ASSERT_TRUE(saved.ok) << saved.value;
    EXPECT_EQ(saved.value["size"], 7);
    EXPECT_EQ(editor.call("stat_files", {{"paths", {path}}}).value[0]["size"], 7);

    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = ScratchDir::read(entry.path());
    // The full listing shows three things at once: the save went to the right file, the neighbour
    // kept its content and no third name appeared.
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"caf\xc3\xa9.txt", "voisin"}, {"caf\xe9.txt", "nouveau"}}));
}

TEST_F(Instance, AClosedWindowPassesItsTurn)
{
    editor.call("harness.open_window");
    editor.call("harness.close_window", {{"label", "w1"}});
    ASSERT_TRUE(offer({"/x"}));
    auto launch = editor.wait_event("launch");
    ASSERT_TRUE(launch);
    // w1 was focused last but is closed, so the turn goes back to main.
    EXPECT_EQ(launch->window, "main");
    EXPECT_EQ(editor.call("take_launches").value, Json::parse(R"(["/x"])"));

    // With no window left, a new one is made for the paths.
    editor.call("harness.close_window", {{"label", "main"}});
    ASSERT_TRUE(offer({"/y"}));
    // The new window is w2 and not w1: the label of a closed window is not given out again.
    EXPECT_EQ(windows(), Json::parse(R"(["w2"])"));
    EXPECT_EQ(editor.call("take_launches", Json::object(), "w2").value, Json::parse(R"(["/y"])"));
}

TEST_F(Instance, NewWindowsForTheFlagOrNoPaths)
{
    ASSERT_TRUE(offer({"/n"}, true));
    ASSERT_TRUE(offer({}));
    EXPECT_EQ(windows(), Json::parse(R"(["main","w1","w2"])"));
    EXPECT_EQ(editor.call("take_launches", Json::object(), "w1").value, Json::parse(R"(["/n"])"));
    EXPECT_EQ(editor.call("take_launches", Json::object(), "w2").value, Json::array());
    // A window made for a launch gets no event. Its paths wait in its queue until its page asks,
    // and without paths that queue is simply empty.
    EXPECT_TRUE(editor.take_events().empty());
}

TEST_F(Instance, AWrongTokenChangesNothing)
{
    auto record = instance::read_endpoint(instance::record_path(editor.user_dir())).value();
    // Picks a letter that is certain to differ from the one there, so the token stays the same
    // length but never matches by chance.
    record.token[5] = record.token[5] == 'a' ? 'b' : 'a';
    // The altered record goes into a folder of its own. The editor's record stays intact, and the
    // port is still the right one, so the offer reaches the listener and fails on the token alone.
    const auto other = home.path() / "forged";
    write_file(instance::record_path(other), instance::endpoint_json(record));
    EXPECT_FALSE(instance::offer(other, {{"/forged"}, false}));
    // Tried with the flag as well, because that request would show as a new window and not as an
    // event.
    EXPECT_FALSE(instance::offer(other, {{"/forged"}, true}));
    EXPECT_TRUE(editor.take_events().empty());
    EXPECT_EQ(windows(), Json::parse(R"(["main"])"));
    EXPECT_EQ(editor.call("take_launches").value, Json::array());
}

TEST_F(Instance, TheRecordGoesAtExitUnlessAnotherEditorWroteIt)
{
    const auto record = instance::record_path(editor.user_dir());
    EXPECT_EQ(editor.finish(), 0);
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_FALSE(offer({"/late"}));

    Harness second(home.path());
    ASSERT_TRUE(second.call("harness.listen").ok);
    // Stands in for another editor that has started since: the record no longer holds what
    // `second` wrote, so `second` must leave it in place when it ends.
    write_file(record, instance::endpoint_json({1, std::string(64, '0')}));
    EXPECT_EQ(second.finish(), 0);
    EXPECT_TRUE(std::filesystem::exists(record));
}

TEST_F(Services, AStaleRecordIsReplacedByTheNextListener)
{
    std::string stale;
    std::filesystem::path record;
    {
        // The block ends the first editor, and an orderly end removes the record. Its text is
        // therefore kept in `stale` and put back by hand afterwards.
        Harness first(home.path());
        ASSERT_TRUE(first.call("harness.listen").ok);
        record = instance::record_path(first.user_dir());
        stale = ScratchDir::read(record);
    }
    // As if that editor had crashed: its record names a port nobody listens on any more.
    write_file(record, stale);
    Harness second(home.path());
    auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(instance::offer(second.user_dir(), {{"/a"}, false}));
    // A dead port must be found out quickly, because a launch waits for this answer before it can
    // carry on by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
    ASSERT_TRUE(second.call("harness.listen").ok);
    // The new listener overwrites the leftover record instead of respecting it, and the offer that
    // failed before now goes through.
    EXPECT_NE(ScratchDir::read(record), stale);
    EXPECT_TRUE(instance::offer(second.user_dir(), {{"/a"}, false}));
}

// --- word processor ---

TEST_F(Services, OpensTheWordProcessor)
{
    const auto out = home.path() / "writer-args";
    // The script prints each argument on its own line, so the space in "doc 1.txt" shows whether
    // the path arrived as one argument. The result is moved into place when complete, which makes
    // its existence enough to wait for.
    auto exe = program(home.path() / "bin" / "uvakoffice",
        "printf '%s\\n' \"$@\" > '" + out.string() + ".tmp'\nmv '" + out.string() + ".tmp' '" + out.string() + "'\n");
    {
        Harness editor(home.path(), {{"UVAK_OFFICE_EXE", exe}});
        auto reply = editor.call("open_in_writer", {{"path", "/tmp/doc 1.txt"}});
        EXPECT_TRUE(reply.ok) << reply.value;
        ASSERT_TRUE(eventually(
            "the word processor's arguments", [&] { return std::filesystem::exists(out); }, 5s));
        EXPECT_EQ(ScratchDir::read(out), "--app\nwriter\n/tmp/doc 1.txt\n");
    }
    // The variable is unset and PATH leads to a folder with no programs, so an installation on the
    // machine running the tests cannot be found.
    Harness without(home.path(), {{"UVAK_OFFICE_EXE", std::nullopt}, {"PATH", (home.path() / "empty").string()}});
    EXPECT_EQ(without.call("open_in_writer", {{"path", "/tmp/a"}}).value, "UvakOffice n'est pas installé.");
}

// --- grammar checker ---

class Checker : public Services {
protected:
    std::filesystem::path settings = home.path() / ".config" / "Evrane" / "uvakcorrect.json";
    std::filesystem::path marker = home.path() / "checker-ran";

    // The script first adds a line to `marker`, whatever its body does, so a test can tell whether
    // the checker was started at all.
    std::string checker(const std::string& body)
    {
        return program(home.path() / "uvakcorrect-cli", "echo ran >> '" + marker.string() + "'\n" + body);
    }
    // Writes the settings as the checker's own installation would leave them. `app` is left out
    // when empty, so that its absence can be tested too.
    void settle(const std::string& cli, bool enabled, const std::string& app = "")
    {
        Json value = {
            {"uvakcorrect_version", "3.0"}, {"cli", cli}, {"products", {{"uvaktext", {{"enabled", enabled}}}}}};
        if (!app.empty())
            value["app"] = app;
        write_file(settings, value.dump());
    }
};

TEST_F(Checker, StatusFollowsTheSettingsFile)
{
    Harness editor(home.path());
    EXPECT_EQ(editor.call("uvakcorrect_status").value.dump(),
        R"({"installed":false,"enabled":false,"version":null,"hasApp":false})");
    settle(checker("echo '[]'\n"), true);
    EXPECT_EQ(editor.call("uvakcorrect_status").value.dump(),
        R"({"installed":true,"enabled":true,"version":"3.0","hasApp":false})");
    // `cli` now names a directory. The settings still say enabled, but the status answers false
    // because there is no program to run, and a check is refused with the same message as when it
    // is switched off.
    settle((home.path() / ".config").string(), true);
    EXPECT_EQ(editor.call("uvakcorrect_status").value.dump(),
        R"({"installed":true,"enabled":false,"version":"3.0","hasApp":false})");
    auto refused = editor.call("uvakcorrect_check", {{"text", "la"}, {"international", false}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "UvakCorrect n'est pas activé pour UvakText");
    EXPECT_EQ(editor.call("uvakcorrect_open").value, "UvakCorrect n'est pas installé");
}

TEST_F(Checker, ChecksOnlyWhenSwitchedOn)
{
    Harness editor(home.path());
    // The script reads its whole input before it answers; otherwise it could end while the editor
    // is still writing the text to it.
    settle(checker("cat > /dev/null\necho "
                   "'[{\"start_char\":0,\"end_char\":2,\"category\":\"grammaire\",\"suggestions\":[\"Là\"],\"rule_id\":"
                   "\"R\"}]'\n"),
        false);
    auto off = editor.call("uvakcorrect_check", {{"text", "la maison"}, {"international", false}});
    EXPECT_EQ(off.value, "UvakCorrect n'est pas activé pour UvakText");
    // The refusal alone would not show it: the missing marker proves that the text was not handed
    // to any program.
    EXPECT_FALSE(std::filesystem::exists(marker));

    settle(checker("cat > /dev/null\necho "
                   "'[{\"start_char\":0,\"end_char\":2,\"category\":\"grammaire\",\"suggestions\":[\"Là\"],\"rule_id\":"
                   "\"R\"}]'\n"),
        true);
    auto on = editor.call("uvakcorrect_check", {{"text", "😀 la maison"}, {"international", true}});
    ASSERT_TRUE(on.ok) << on.value;
    // The checker counts whole characters and the page UTF-16 units. Its range 0 to 2 covers the
    // emoji and the space; the emoji takes two units and the space one, so `to` is 3. Fields the
    // checker left out, such as the severity, become empty strings.
    EXPECT_EQ(on.value.dump(),
        R"([{"from":0,"to":3,"category":"grammaire","severity":"","message":"","suggestions":["Là"],"rule":"R"}])");

    auto missing = editor.call("uvakcorrect_check", {{"text", "x"}});
    EXPECT_EQ(missing.value,
        "invalid args `international` for command `uvakcorrect_check`: command uvakcorrect_check missing required key "
        "international");
}

TEST_F(Checker, ReportsTheCheckersFailures)
{
    Harness editor(home.path());
    // Nothing is printed on the standard output, so there is no JSON to read; the line from the
    // error output ends up in the message, without its line break.
    settle(checker("cat > /dev/null\necho 'Licence expirée' >&2\n"), true);
    auto garbled = editor.call("uvakcorrect_check", {{"text", "x"}, {"international", false}});
    EXPECT_FALSE(garbled.ok);
    EXPECT_EQ(garbled.value, "réponse d'UvakCorrect illisible : Licence expirée");
}

TEST_F(Checker, GivesUpOnACheckerAfterTwentySeconds)
{
    Harness editor(home.path());
    // With exec the sleep takes the shell's place, so the process the editor started is the one
    // that hangs, and not a child of it.
    settle(checker("exec sleep 60\n"), true);
    auto begin = std::chrono::steady_clock::now();
    // The limit is raised to 30 s because call() gives up after 10 by default, before the editor's
    // own limit of 20 s is reached.
    auto reply = editor.call("uvakcorrect_check", {{"text", "x"}, {"international", false}}, "main", 30s);
    auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(reply.value, "UvakCorrect n'a pas répondu à temps");
    EXPECT_GE(took, 20s);
    EXPECT_LT(took, 22s);
}

TEST_F(Checker, OpensTheCheckersApplication)
{
    Harness editor(home.path());
    const auto started = home.path() / "app-started";
    // Written aside and renamed, so that the file never shows before its content.
    auto app = program(home.path() / "UvakCorrect.app",
        "echo \"$#\" > '" + started.string() + ".part' && mv '" + started.string() + ".part' '" + started.string() +
            "'\n");
    // The checker is switched off here, yet the application must open: that depends on `app`
    // alone.
    settle(checker(""), false, app);
    EXPECT_EQ(editor.call("uvakcorrect_status").value["hasApp"], true);
    auto reply = editor.call("uvakcorrect_open");
    EXPECT_TRUE(reply.ok) << reply.value;
    ASSERT_TRUE(eventually(
        "the app's start", [&] { return std::filesystem::exists(started); }, 5s));
    // "$#" is the number of arguments, so the application is started without any.
    EXPECT_EQ(ScratchDir::read(started), "0\n");

    ::chmod(app.c_str(), 0644);
    // The file is still there but can no longer be executed; the system's error reaches the page
    // instead of the message for a missing application.
    EXPECT_EQ(editor.call("uvakcorrect_open").value, "Permission denied (os error 13)");
}

} // namespace
} // namespace uvak::headless
