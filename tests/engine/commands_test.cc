// The document commands of uvak-engine as its parent sees them, on the fake LibreOfficeKit
// library: what each request makes of its parameters (the library's call log), the replies, the
// failures, and the replies and events that LibreOffice's callbacks produce.

#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/stat.h>

#include "engine_client.hh"

namespace uvak::engine::testing {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::optional<std::string>>;

// Nothing is percent-encoded here: callers write the escapes themselves, as in
// "/mon%20rapport%20%231.odt".
std::string url_of(const std::string& path)
{
    return "file://" + path;
}

// Runs the real engine program against the fake library. A test starts an engine, sends requests
// with call or call_frame, then compares the replies with the expected JSON and the library's log
// with the expected calls. Both the documents and the log live in the test's scratch directory.
class Commands : public ::testing::Test {
protected:
    // Starts an engine with a known environment and returns once its ready event has come, so that
    // the first request of a test meets an engine past its startup. That event must be the first
    // frame received.
    void start(Env extra = {})
    {
        EngineSpec spec{ENGINE_PROGRAM, {}, {}};
        // These are cleared so that values set where the tests run do not reach the engine; a test
        // that needs one passes it in extra.
        for (const char* name : {"UVAK_ENGINE_PROFILE", "UVAK_ENGINE_LANG", "UVAK_ENGINE_AUTHOR",
                 "UVAK_ENGINE_PROFILE_ROOT", "UVAK_ENGINE_DOC_LANG", "UVAK_ENGINE_GRAMMAR_URL", "UVAK_LOK_ANY_LAYOUT"})
            spec.env[name] = std::nullopt;
        // The switches of the fake library are cleared the same way, so that a test gets only the
        // behaviour it asks for.
        for (const char* name : {"FAKE_LOK_OFFICE_SIZE", "FAKE_LOK_DOCUMENT_SIZE", "FAKE_LOK_REFUSE", "FAKE_LOK_ABSENT",
                 "FAKE_LOK_VERSION", "FAKE_LOK_LOAD_ERROR", "FAKE_LOK_TILE_MODE", "FAKE_LOK_SAVE_FAILS",
                 "FAKE_LOK_NOISE", "FAKE_LOK_OFFICE_CALLBACKS", "FAKE_LOK_DOCUMENT_TYPE", "FAKE_LOK_PASSWORD",
                 "FAKE_LOK_UNO_REPORT", "FAKE_LOK_UNO_FAILS"})
            spec.env[name] = std::nullopt;
        spec.env["UVAK_ENGINE_PROGRAM_DIR"] = FAKE_LOK_PROGRAM_DIR;
        spec.env["FAKE_LOK_LOG"] = log_path();
        // Applied last, so that a test's own values win over everything set above.
        for (auto& [name, value] : extra)
            spec.env[name] = value;
        // The new client is built before the assignment lets go of the previous one, which is why
        // tests that restart send quit first.
        engine = std::make_unique<EngineClient>(spec);
        auto ready = engine->next();
        ASSERT_TRUE(ready) << engine->stderr_text();
        ASSERT_EQ(ready->value["event"], "ready");
    }

    // Starts an engine and loads a document named `name` in the temporary directory.
    void start_with_document(Env extra = {}, const std::string& name = "doc.odt")
    {
        start(std::move(extra));
        tmp.write(name, "contenu");
        Json reply = call({{"cmd", "load"}, {"path", path(name)}});
        ASSERT_EQ(reply["ok"], true) << reply;
        // The load has logged its own calls; dropping them lets a test compare the whole log with
        // what its own requests caused.
        clear_log();
    }

    std::string path(const std::string& name) const { return tmp.path(name); }
    std::string log_path() const { return tmp.path("calls.log"); }
    std::string log() const { return ScratchDir::read(log_path()); }
    // The log with the random directory where saved copies are staged written "staged:".
    std::string staged_log() const
    {
        // The class [^'] keeps a match inside one quoted argument, and the six characters are
        // those mkdtemp puts in place of XXXXXX. A URL that points straight at the target does not
        // match and stays as it is, so a test can tell a staged save from a direct one.
        static const std::regex staging("file://[^']*/uvak-engine-[A-Za-z0-9]{6}/");
        return std::regex_replace(log(), staging, "staged:");
    }
    void clear_log() const { std::ofstream(log_path(), std::ios::trunc); }

    // The reply to a request (events met on the way go to engine->events).
    Json call(const Json& request, std::chrono::milliseconds timeout = 15s)
    {
        auto reply = engine->request(request, timeout);
        // Without a reply the result is a plain string, so a comparison with an expected object
        // fails and prints it.
        return reply ? reply->value : Json("no reply");
    }
    // Sends a request with an optional binary payload and returns the whole reply frame, where
    // call keeps only its JSON. The first frame without an "event" key is taken as the reply,
    // whatever its id, so this suits one request at a time.
    ClientFrame call_frame(const Json& request, const Bytes& payload = {})
    {
        EXPECT_TRUE(engine->send(request, payload));
        while (auto frame = engine->next()) {
            if (!frame->value.contains("event"))
                return *frame;
            engine->events.push_back(std::move(*frame));
        }
        // Reached when no further frame comes. ADD_FAILURE records the failure without leaving the
        // function, which still has to return a frame.
        ADD_FAILURE() << "no reply to " << request << ": " << engine->stderr_text();
        return {};
    }
    // Requests that must succeed with an empty result; returns what the library was asked.
    std::string calls_of(const Json& request)
    {
        // Clearing before the request and reading after its reply leaves just the calls made for
        // that request.
        clear_log();
        Json reply = call(request);
        EXPECT_EQ(reply, (Json{{"id", nullptr}, {"ok", true}})) << request;
        return log();
    }
    // The id is null because these requests carry none; a test that sends an id writes out its
    // expected reply.
    Json failure(const std::string& message) { return Json{{"error", message}, {"id", nullptr}, {"ok", false}}; }

    // Declared before the client so that it is destroyed after it: the directory outlives the
    // object that runs the engine.
    ScratchDir tmp;
    std::unique_ptr<EngineClient> engine;
};

// The path and the pixel sizes are given so that a missing path or a bad tile size cannot be what
// refuses the request. The uno request still lacks its command and gets the same answer, so the
// check for a document comes before the check of that field.
TEST_F(Commands, EveryDocumentCommandNeedsADocument)
{
    start();
    for (const char* cmd :
        {"info", "set_part", "set_part_mode", "save", "save_in_place", "save_as_location", "paint", "paint_window",
            "key", "mouse", "text", "window_key", "window_mouse", "window_text", "window_close", "client_zoom",
            "visible_area", "selection", "set_text_selection", "reset_selection", "paste", "uno", "command_values"}) {
        EXPECT_EQ(
            call({{"cmd", cmd}, {"path", path("x.odt")}, {"px_w", 1}, {"px_h", 1}}), failure("aucun document chargé"))
            << cmd;
    }
    // Commands are matched exactly.
    EXPECT_EQ(call({{"cmd", "Load"}}), failure("commande inconnue : Load"));
    // The trailing space is neither trimmed nor lost: it comes back in the message.
    EXPECT_EQ(call({{"cmd", "paint "}}), failure("commande inconnue : paint "));
}

// Follows one load from request to reply and through the library's calls. The author's name holds
// quotes, which must come out escaped inside the JSON argument, and the file name holds a space
// and a '#', which must come out escaped in the URL.
TEST_F(Commands, LoadPassesOptionsAndPreparesTheView)
{
    start({{"UVAK_ENGINE_LANG", "fr-CA"}, {"UVAK_ENGINE_AUTHOR", "Zoé \"Z\" Tremblay"}});
    tmp.write("mon rapport #1.odt", "x");
    clear_log();
    // The id is an object here, to show that it is returned as received and need not be a number
    // or a string.
    Json reply = call({{"cmd", "load"}, {"path", path("mon rapport #1.odt")}, {"id", {{"n", 1}}}});
    EXPECT_EQ(reply,
        (Json{{"height", 16838}, {"id", {{"n", 1}}}, {"locked_by", nullptr}, {"ok", true},
            {"pages", "0, 0, 11906, 16838"}, {"part", 0}, {"part_names", {"Partie 1", "Partie 2", "Partie 3"}},
            {"parts", 3}, {"read_only", false}, {"type", "text"}, {"width", 11906}}));
    // An unescaped '#' would begin a URL fragment and cut the file name short, so it has to become
    // %23.
    std::string url = url_of(tmp.root()) + "/mon%20rapport%20%231.odt";
    // Comparing the whole log also fixes the order: the document callback is registered before
    // rendering is initialised, and the view's language is set after that.
    EXPECT_EQ(log(),
        "documentLoadWithOptions '" + url +
            "' 'Language=fr-CA'\n"
            "registerCallback document\n"
            R"(initializeForRendering '{".uno:Author":{"type":"string","value":"Zoé \"Z\" Tremblay"},)"
            R"(".uno:HideWhitespace":{"type":"boolean","value":"false"},)"
            R"(".uno:SpellOnline":{"type":"boolean","value":"true"}}')"
            "\n"
            "setViewLanguage 5 'fr-CA'\n");

    EXPECT_EQ(call({{"cmd", "load"}, {"path", path("mon rapport #1.odt")}}),
        failure("un document est déjà chargé dans ce moteur"));
    // The refused second load has left the first document in place, so info still describes its
    // three parts.
    EXPECT_EQ(call({{"cmd", "info"}})["part_names"].size(), 3u);
}

// An absent, numeric or null path gives the same reply as a missing field, while a path with a NUL
// inside is refused as invalid and quoted in full. A refusal from the library passes its message
// on unchanged.
TEST_F(Commands, LoadRefusals)
{
    start({{"FAKE_LOK_LOAD_ERROR", "Unsupported URL <file:///x>: \"type detection failed\""}});
    EXPECT_EQ(call({{"cmd", "load"}}), failure("champ path manquant"));
    EXPECT_EQ(call({{"cmd", "load"}, {"path", 3}}), failure("champ path manquant"));
    EXPECT_EQ(call({{"cmd", "load"}, {"path", nullptr}}), failure("champ path manquant"));
    // The length is explicit because the literal would otherwise end at the NUL: 6 characters
    // before it, the NUL itself and 5 after it make 12.
    std::string nul("/tmp/a\0b.odt", 12);
    EXPECT_EQ(call({{"cmd", "load"}, {"path", nul}}), failure("chemin invalide : " + nul));
    // A failed load leaves the engine ready for another.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(call({{"cmd", "load"}, {"path", tmp.root()}}),
            failure("Unsupported URL <file:///x>: \"type detection failed\""));
    }
    // Two failed loads have left no half-open document behind.
    EXPECT_EQ(call({{"cmd", "info"}}), failure("aucun document chargé"));
}

// With "-" the fake refuses without giving a message, and the engine supplies its own text.
TEST_F(Commands, LoadRefusedWithoutMessage)
{
    start({{"FAKE_LOK_LOAD_ERROR", "-"}});
    EXPECT_EQ(call({{"cmd", "load"}, {"path", "relatif.odt"}}), failure("erreur inconnue"));
    // A relative path is resolved against the current directory before it becomes a URL; the
    // engine and the test share that directory.
    EXPECT_NE(log().find("'" + url_of(fs::current_path().string()) + "/relatif.odt'"), std::string::npos) << log();
}

// Checks which fields a description has for each type number. Types 4 and -1 both read as "other",
// the page rectangles stay out of all these descriptions, and only the presentation has part
// hashes.
TEST_F(Commands, DescriptionByDocumentType)
{
    struct Case {
        const char* type;
        const char* kind;
        const char* extra_key;
    };
    const Case cases[] = {{"1", "spreadsheet", nullptr}, {"2", "presentation", "part_hashes"},
        {"3", "drawing", nullptr}, {"4", "other", nullptr}, {"-1", "other", nullptr}};
    for (const auto& c : cases) {
        // The type is chosen through the environment, which is fixed when the engine starts, so
        // each case needs an engine of its own.
        start_with_document({{"FAKE_LOK_DOCUMENT_TYPE", c.type}});
        Json info = call({{"cmd", "info"}});
        EXPECT_EQ(info["type"], c.kind);
        EXPECT_FALSE(info.contains("pages")) << c.type;
        if (c.extra_key)
            EXPECT_EQ(info[c.extra_key], (Json{"hash0", "hash1", "hash2"}));
        else
            EXPECT_FALSE(info.contains("part_hashes"));
        call({{"cmd", "quit"}});
    }
}

// When the library lacks the functions that describe a document, the reply falls back to fixed
// values: size 0 by 0, type "other" and one part with an empty name. Asking for part 2 still
// succeeds but reports part 0, since the part can be neither set nor read.
TEST_F(Commands, DescriptionWithoutTheFunctions)
{
    start_with_document({{"FAKE_LOK_ABSENT",
        "getDocumentType,getParts,getPart,getDocumentSize,getPartName,getPartPageRectangles,setPart"}});
    EXPECT_EQ(call({{"cmd", "set_part"}, {"part", 2}}),
        (Json{{"height", 0}, {"id", nullptr}, {"ok", true}, {"part", 0}, {"part_names", {""}}, {"parts", 1},
            {"type", "other"}, {"width", 0}}));
}

TEST_F(Commands, SetPartAndPartMode)
{
    start_with_document();
    Json reply = call({{"cmd", "set_part"}, {"part", 2}});
    EXPECT_EQ(reply["part"], 2);
    EXPECT_EQ(reply["parts"], 3);
    clear_log();
    // The string "1" is not converted: it counts as no number, and the part falls back to 0.
    EXPECT_EQ(call({{"cmd", "set_part"}, {"part", "1"}})["part"], 0);
    // Ten characters are exactly "setPart 0" and its line end, so later calls in the log do not
    // matter.
    EXPECT_EQ(log().substr(0, 10), "setPart 0\n");
    EXPECT_EQ(calls_of({{"cmd", "set_part_mode"}, {"mode", 1}}), "setPartMode 1\n");
    // 4294967298 is 2^32 + 2, so keeping the low 32 bits leaves 2.
    EXPECT_EQ(calls_of({{"cmd", "set_part_mode"}, {"mode", 4294967298LL}}), "setPartMode 2\n");
}

// A lock holds five fields separated by commas and closed by ';': a name that the reply leaves
// out, then user, host, date and profile URL. A lock whose profile is this engine's own or lies
// under the profile root is removed and the document opens for writing. A foreign lock stays and
// makes the document read-only, unless the request says to ignore it.
TEST_F(Commands, LockFilesBesideTheDocument)
{
    ScratchDir profiles;
    std::string own = profiles.path("moteur-1");
    start({{"UVAK_ENGINE_PROFILE", own}, {"UVAK_ENGINE_PROFILE_ROOT", profiles.root()}});
    // canonical needs an existing directory, so this comes after start, which has prepared the
    // profile by then.
    std::string own_url = url_of(fs::canonical(own).string());
    std::string root_url = url_of(fs::canonical(profiles.root()).string());
    struct Case {
        const char* what;
        std::string lock;
        bool ignore_lock;
        Json locked_by; // null when the lock is removed
    };
    const Case cases[] = {
        {"someone else", "Jean Dupont,u1,h1,01.02.2025 10:11,file:///home/u1/profil;\n", false,
            {{"date", "01.02.2025 10:11"}, {"host", "h1"}, {"profile", "file:///home/u1/profil"}, {"user", "u1"}}},
        {"fewer fields", "Jean,u2\r\n", false, {{"date", ""}, {"host", ""}, {"profile", ""}, {"user", "u2"}}},
        {"empty lock file", "", false, {{"date", ""}, {"host", ""}, {"profile", ""}, {"user", ""}}},
        {"the root itself is not a suite profile", "n,u3,h,d," + root_url + "/;", false,
            {{"date", "d"}, {"host", "h"}, {"profile", root_url + "/"}, {"user", "u3"}}},
        {"this engine's profile", "n,u,h,d," + own_url + "/;\n", false, nullptr},
        {"this engine's profile without slash", "n,u,h,d," + own_url + ";", false, nullptr},
        {"another engine of the suite", "n,u,h,d," + root_url + "/moteur-2/;", false, nullptr},
        {"told to ignore it", "n,u4,h,d,file:///ailleurs;", true, nullptr},
    };
    int i = 0;
    for (const auto& c : cases) {
        // An engine takes one document, so every case after the first gets a fresh one; the first
        // case uses the engine started above.
        if (i++) {
            call({{"cmd", "quit"}});
            start({{"UVAK_ENGINE_PROFILE", own}, {"UVAK_ENGINE_PROFILE_ROOT", profiles.root()}});
        }
        const std::string doc = tmp.write("rapport.odt", "x");
        tmp.write(".~lock.rapport.odt#", c.lock);
        Json reply = call({{"cmd", "load"}, {"path", doc}, {"ignore_lock", c.ignore_lock}});
        EXPECT_EQ(reply["locked_by"], c.locked_by) << c.what;
        // Here read_only follows the lock alone, since the file itself is writable.
        EXPECT_EQ(reply["read_only"], !c.locked_by.is_null()) << c.what;
        // A foreign lock must survive, because its owner still relies on it.
        EXPECT_EQ(fs::exists(path(".~lock.rapport.odt#")), !c.locked_by.is_null()) << c.what;
    }
}

TEST_F(Commands, ReadOnlyFiles)
{
    start();
    tmp.write("lecture.odt", "x");
    // This replaces the whole mode with 0440: the file can still be read and loaded, but the reply
    // has to mark it read-only.
    fs::permissions(path("lecture.odt"), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(call({{"cmd", "load"}, {"path", path("lecture.odt")}})["read_only"], true);
}

// The options are built from a sample of the file. The column separator is ';', code 59, and the
// comma inside the quoted name must not be taken for it; 34 is the code of the quote. The
// upper-case extension is recognised too.
TEST_F(Commands, CsvFilesGetImportOptions)
{
    start();
    tmp.write("Table.CSV", "nom;ville\n\"Dupont, Jean\";Paris\n");
    Json reply = call({{"cmd", "load"}, {"path", path("Table.CSV")}});
    EXPECT_EQ(reply["ok"], true);
    EXPECT_NE(log().find("'Language=fr-FR,59,34,76,1,,0,false,true'"), std::string::npos) << log();
}

// The library asks for a password through a callback during the load, and each question is also
// sent to the parent as an event telling whether a password was provided. A wrong one leads to a
// second question, answered with none, which is how "incorrect" differs from "required".
TEST_F(Commands, PasswordsGoThroughTheOfficeCallback)
{
    start({{"FAKE_LOK_PASSWORD", "sésame"}});
    tmp.write("secret.odt", "x");
    std::string url = url_of(tmp.root()) + "/secret.odt";
    struct Case {
        Json password;
        std::string error; // empty: loaded
        std::vector<bool> provided;
    };
    // An empty or numeric password counts as none. For "faux" the events are true then false; for
    // the right password there is a single true.
    const Case cases[] = {
        {nullptr, "mot de passe requis", {false}},
        {"", "mot de passe requis", {false}},
        {42, "mot de passe requis", {false}},
        {"faux", "mot de passe incorrect", {true, false}},
        {"sésame", "", {true}},
    };
    for (const auto& c : cases) {
        // The engine serves all the cases, so events and log from the previous one are dropped
        // first. That works because a failed load leaves it ready and the successful case comes
        // last.
        engine->events.clear();
        clear_log();
        Json request{{"cmd", "load"}, {"path", path("secret.odt")}};
        // Null in the table stands for a request without the field at all.
        if (!c.password.is_null())
            request["password"] = c.password;
        Json reply = call(request);
        if (c.error.empty())
            EXPECT_EQ(reply["ok"], true) << reply;
        else
            EXPECT_EQ(reply, failure(c.error));
        std::vector<bool> provided;
        for (auto& event : engine->events) {
            EXPECT_EQ(event.value["event"], "password_requested")
                << "never forwarded as a callback: " << event.json_text;
            provided.push_back(event.value["provided"].get<bool>());
        }
        EXPECT_EQ(provided, c.provided) << request;
        // Only the first answer is looked for. The test on provided comes first so that the number
        // 42 is never read as a string.
        std::string answer =
            c.provided.empty() || !c.provided.front() ? "null" : "'" + c.password.get<std::string>() + "'";
        EXPECT_NE(log().find("setDocumentPassword '" + url + "' " + answer), std::string::npos) << log();
    }
}

TEST_F(Commands, PaintSizes)
{
    start_with_document();
    // Sides must be integers from 1 to 4096. The float 1.0 and the string "16" are refused rather
    // than converted, and 4294967296, which is 2^32 and would become 0 in 32 bits, is refused too.
    for (Json side : {Json(0), Json(4097), Json(-1), Json(1.0), Json("16"), Json(nullptr), Json(4294967296LL)}) {
        EXPECT_EQ(call({{"cmd", "paint"}, {"px_w", side}, {"px_h", 16}}), failure("taille de tuile invalide")) << side;
        EXPECT_EQ(call({{"cmd", "paint"}, {"px_w", 16}, {"px_h", side}}), failure("taille de tuile invalide")) << side;
    }
    EXPECT_EQ(log(), "") << "nothing painted";
    auto big = call_frame({{"cmd", "paint"}, {"px_w", 4096}, {"px_h", 4096}, {"w", 15360}, {"h", 15360}});
    EXPECT_EQ(big.value, (Json{{"id", nullptr}, {"ok", true}, {"px_h", 4096}, {"px_w", 4096}}));
    // Four bytes a pixel: 4096 * 4096 * 4 = 67108864, the largest tile a request can ask for.
    EXPECT_EQ(big.payload.size(), 67108864u);
}

// Undoing the premultiplication divides each colour by its alpha: a stored red of 100 at alpha 100
// becomes 100 * 255 / 100 = 255. A fully transparent pixel has no colour to recover and comes out
// as four zeros.
TEST_F(Commands, PaintTilesAndParts)
{
    start_with_document({{"FAKE_LOK_TILE_MODE", "1"}});
    auto tile = call_frame({{"cmd", "paint"}, {"px_w", 2}, {"px_h", 2}, {"x", 10}, {"y", -20}, {"w", 300}, {"h", 400}});
    EXPECT_EQ(tile.value, (Json{{"id", nullptr}, {"ok", true}, {"px_h", 2}, {"px_w", 2}}));
    // Premultiplied BGRA from the library, straight RGBA to the parent.
    EXPECT_EQ(tile.payload, (Bytes{10, 20, 30, 255, 128, 0, 0, 128, 0, 0, 0, 0, 255, 0, 0, 100}));
    EXPECT_EQ(log(), "paintTile 2 2 10 -20 300 400\n");

    struct Case {
        Json part;
        std::string call;
    };
    // Only an integer selects a part, and 0 is a valid one, not a sign that the field is absent. A
    // string, a float or null falls back to paintTile, which takes no part number. The coordinates
    // left out of the request arrive as 0.
    const Case cases[] = {{2, "paintPartTile 2 1 1 0 0 0 0\n"}, {0, "paintPartTile 0 1 1 0 0 0 0\n"},
        {"2", "paintTile 1 1 0 0 0 0\n"}, {2.0, "paintTile 1 1 0 0 0 0\n"}, {nullptr, "paintTile 1 1 0 0 0 0\n"}};
    for (const auto& c : cases) {
        clear_log();
        auto reply = call_frame({{"cmd", "paint"}, {"px_w", 1}, {"px_h", 1}, {"part", c.part}});
        EXPECT_EQ(reply.payload.size(), 4u);
        EXPECT_EQ(log(), c.call) << c.part;
    }
}

TEST_F(Commands, PaintWindow)
{
    start_with_document();
    for (Json side : {Json(0), Json(4097), Json(-5)}) {
        EXPECT_EQ(call({{"cmd", "paint_window"}, {"w", side}, {"h", 10}}), failure("taille de fenêtre invalide"));
        EXPECT_EQ(call({{"cmd", "paint_window"}, {"w", 10}, {"h", side}}), failure("taille de fenêtre invalide"));
    }
    struct Case {
        Json scale;
        int px_w;
        std::string call;
    };
    // The scale is held between 1 and 3: 0.5 and -4 become 1, 1e300 becomes 3, and a string counts
    // as 1. It multiplies the position and the size alike, and fractions go up here: at 1.5 a
    // window of 301 by 3 gives 451.5 and 4.5, painted as 452 by 5.
    const Case cases[] = {
        {nullptr, 301, "paintWindowDPI 7 10 20 301 3 1\n"},
        {0.5, 301, "paintWindowDPI 7 10 20 301 3 1\n"},
        {2, 602, "paintWindowDPI 7 20 40 602 6 2\n"},
        {1.5, 452, "paintWindowDPI 7 15 30 452 5 1.5\n"},
        {1e300, 903, "paintWindowDPI 7 30 60 903 9 3\n"},
        {"2", 301, "paintWindowDPI 7 10 20 301 3 1\n"},
        {-4, 301, "paintWindowDPI 7 10 20 301 3 1\n"},
    };
    for (const auto& c : cases) {
        clear_log();
        Json request{{"cmd", "paint_window"}, {"window", 7}, {"x", 10}, {"y", 20}, {"w", 301}, {"h", 3}};
        if (!c.scale.is_null())
            request["scale"] = c.scale;
        auto reply = call_frame(request);
        EXPECT_EQ(reply.value["px_w"], c.px_w) << c.scale;
        // The payload must match the size stated in the reply, which is the scaled size and not
        // the requested one.
        EXPECT_EQ(reply.payload.size(), std::size_t(c.px_w) * reply.value["px_h"].get<int>() * 4) << c.scale;
        EXPECT_EQ(log(), c.call) << c.scale;
    }
    // The size is valid here, so the refusal comes from the library, and its message follows the
    // number of the window.
    EXPECT_EQ(call({{"cmd", "paint_window"}, {"window", 404}, {"w", 10}, {"h", 10}}),
        failure("rendu de la fenêtre 404 : fenêtre inconnue"));
}

// Each case pairs a request with the exact calls it must cause, which pins the defaults for fields
// that are missing or of the wrong type.
TEST_F(Commands, InputReachesLibreOffice)
{
    start_with_document();
    struct Case {
        Json request;
        std::string calls;
    };
    // An unknown kind such as "UP" is treated like a missing one: 0 for keys and 2 for the mouse.
    // A missing count or button is 1, as is 2.0 or "4", but 0 and -1 pass through because they are
    // integers. Text is sent twice, as type 0 and then type 2, while "preedit" sends only the
    // first. A NUL is dropped from text, so "a", NUL, "b" arrives as "ab". For uno only a true
    // notify counts, and string args stay JSON, quotes included.
    const Case cases[] = {
        {{{"cmd", "key"}, {"char", 97}, {"code", 512}}, "postKeyEvent 0 97 512\n"},
        {{{"cmd", "key"}, {"kind", "up"}, {"char", 97}, {"code", 512}}, "postKeyEvent 1 97 512\n"},
        {{{"cmd", "key"}, {"kind", "UP"}, {"char", "a"}}, "postKeyEvent 0 0 0\n"},
        {{{"cmd", "mouse"}, {"x", 5}, {"y", 6}}, "postMouseEvent 2 5 6 1 1 0\n"},
        {{{"cmd", "mouse"}, {"kind", "down"}, {"x", 5}, {"y", 6}, {"count", 2}, {"buttons", 4}, {"mods", 4096}},
            "postMouseEvent 0 5 6 2 4 4096\n"},
        {{{"cmd", "mouse"}, {"kind", "up"}, {"count", 2.0}, {"buttons", "4"}}, "postMouseEvent 1 0 0 1 1 0\n"},
        {{{"cmd", "mouse"}, {"count", 0}, {"buttons", -1}}, "postMouseEvent 2 0 0 0 -1 0\n"},
        {{{"cmd", "text"}, {"text", "été"}},
            "postWindowExtTextInputEvent 0 0 'été'\npostWindowExtTextInputEvent 0 2 'été'\n"},
        {{{"cmd", "text"}, {"text", "é"}, {"kind", "preedit"}}, "postWindowExtTextInputEvent 0 0 'é'\n"},
        {{{"cmd", "text"}}, "postWindowExtTextInputEvent 0 0 ''\npostWindowExtTextInputEvent 0 2 ''\n"},
        {{{"cmd", "text"}, {"text", std::string("a\0b", 3)}},
            "postWindowExtTextInputEvent 0 0 'ab'\npostWindowExtTextInputEvent 0 2 'ab'\n"},
        {{{"cmd", "window_key"}, {"window", 3}, {"kind", "up"}, {"char", 1}, {"code", 2}},
            "postWindowKeyEvent 3 1 1 2\n"},
        {{{"cmd", "window_key"}, {"window", 3}, {"char", 1}, {"code", 2}}, "postWindowKeyEvent 3 0 1 2\n"},
        {{{"cmd", "window_mouse"}, {"window", 3}, {"kind", "down"}, {"x", 1}, {"y", 2}},
            "postWindowMouseEvent 3 0 1 2 1 1 0\n"},
        {{{"cmd", "window_text"}, {"window", 3}, {"text", "x"}},
            "postWindowExtTextInputEvent 3 0 'x'\npostWindowExtTextInputEvent 3 2 'x'\n"},
        {{{"cmd", "window_close"}, {"window", 3}}, "postWindow 3 0 null\n"},
        {{{"cmd", "client_zoom"}, {"tile_px_w", 256}, {"tile_px_h", 256}, {"tile_twip_w", 3840}, {"tile_twip_h", 3840}},
            "setClientZoom 256 256 3840 3840\n"},
        {{{"cmd", "visible_area"}, {"x", -1}, {"y", 2}, {"w", 3}, {"h", 4}}, "setClientVisibleArea -1 2 3 4\n"},
        {{{"cmd", "set_text_selection"}, {"kind", "start"}, {"x", 1}, {"y", 2}}, "setTextSelection 0 1 2\n"},
        {{{"cmd", "set_text_selection"}, {"kind", "end"}, {"x", 1}, {"y", 2}}, "setTextSelection 1 1 2\n"},
        {{{"cmd", "set_text_selection"}, {"kind", "reset"}}, "setTextSelection 2 0 0\n"},
        {{{"cmd", "reset_selection"}}, "resetSelection\n"},
        {{{"cmd", "uno"}, {"command", ".uno:Bold"}}, "postUnoCommand '.uno:Bold' null false\n"},
        {{{"cmd", "uno"}, {"command", ".uno:"}, {"args", nullptr}, {"notify", 1}},
            "postUnoCommand '.uno:' null false\n"},
        {{{"cmd", "uno"}, {"command", ".uno:CharFontName"},
             {"args", {{"CharFontName.FamilyName", {{"type", "string"}, {"value", "DejaVu"}}}}}, {"notify", true}},
            R"(postUnoCommand '.uno:CharFontName' '{"CharFontName.FamilyName":{"type":"string","value":"DejaVu"}}' true)"
            "\n"},
        {{{"cmd", "uno"}, {"command", ".uno:X"}, {"args", "texte"}}, "postUnoCommand '.uno:X' '\"texte\"' false\n"},
    };
    // calls_of also checks that every reply is a bare success, so a case that is refused fails
    // even if its calls match.
    for (const auto& c : cases)
        EXPECT_EQ(calls_of(c.request), c.calls) << c.request;
}

TEST_F(Commands, InputRefusalsAndWindowErrors)
{
    start_with_document();
    // The prefix is compared exactly: a capital letter, a leading space or a missing colon is
    // enough for a refusal. An empty string is present but lacks the prefix, so it gets this
    // message and not the one for a missing field.
    for (Json command : {Json(".uno"), Json("uno:Bold"), Json(".UNO:Bold"), Json(" .uno:Bold"), Json("")}) {
        EXPECT_EQ(call({{"cmd", "uno"}, {"command", command}}), failure("seules les commandes .uno: sont acceptées"));
    }
    // A value that is not a string is handled as a missing field, even an array holding a valid
    // command.
    for (Json command : {Json(nullptr), Json(5), Json::array({".uno:Bold"})}) {
        EXPECT_EQ(call({{"cmd", "uno"}, {"command", command}}), failure("champ command manquant"));
        EXPECT_EQ(call({{"cmd", "command_values"}, {"command", command}}), failure("champ command manquant"));
    }
    EXPECT_EQ(call({{"cmd", "uno"}}), failure("champ command manquant"));
    EXPECT_EQ(
        call({{"cmd", "window_close"}, {"window", 404}}), failure("fermeture de la fenêtre 404 : fenêtre inconnue"));
    // The refusals happen in the engine: none of these commands has reached the library.
    EXPECT_EQ(log().find("postUnoCommand"), std::string::npos) << log();
}

TEST_F(Commands, SelectionPasteAndCommandValues)
{
    start_with_document();
    EXPECT_EQ(
        call({{"cmd", "selection"}}), (Json{{"id", nullptr}, {"ok", true}, {"text", "texte choisi"}, {"type", 1}}));
    EXPECT_NE(log().find("getTextSelection 'text/plain;charset=utf-8'"), std::string::npos);
    clear_log();
    call({{"cmd", "selection"}, {"mime", "text/html"}});
    EXPECT_NE(log().find("getTextSelection 'text/html'"), std::string::npos);

    clear_log();
    // The NUL and the 0xFF make this unfit for text, so the bytes have to travel with their
    // length.
    Bytes binary{'P', 'N', 0, 'G', 0xFF};
    auto pasted = call_frame({{"cmd", "paste"}, {"mime", "image/png"}, {"data", "ignoré"}}, binary);
    EXPECT_EQ(pasted.value["pasted"], true);
    // Five bytes: the payload, not "data" (the log stops at the NUL).
    EXPECT_EQ(log(), "paste 'image/png' 5 PN\n");
    clear_log();
    // Without a payload the "data" string is pasted, as plain text when no type is given.
    EXPECT_EQ(call({{"cmd", "paste"}, {"data", "bonjour"}})["pasted"], true);
    EXPECT_EQ(log(), "paste 'text/plain;charset=utf-8' 7 bonjour\n");
    // A number is not text to paste. The request itself still gets a reply, with "pasted" set to
    // false.
    EXPECT_EQ(call({{"cmd", "paste"}, {"data", 7}})["pasted"], false);

    // An answer that parses as JSON is embedded as JSON. Any other text is returned as a string,
    // and a command without values gives an empty string.
    EXPECT_EQ(call({{"cmd", "command_values"}, {"command", ".uno:CharFontName"}})["values"],
        (Json{{"commandName", ".uno:CharFontName"}}));
    EXPECT_EQ(call({{"cmd", "command_values"}, {"command", ".uno:Plain"}})["values"], "pas du JSON");
    EXPECT_EQ(call({{"cmd", "command_values"}, {"command", ".uno:Nothing"}})["values"], "");
}

// An older or reduced library may lack functions, and a request that needs one must still get a
// reply. Input is dropped with a plain success, while requests that return something give a
// neutral value: null text, type 0, nothing pasted, or an empty string.
TEST_F(Commands, AbsentFunctionsAreSkipped)
{
    start_with_document({{"FAKE_LOK_ABSENT",
        "postKeyEvent,postMouseEvent,postUnoCommand,getTextSelection,getSelectionType,paste,"
        "paintTile,getTileMode,getCommandValues,postWindow,setClientZoom"}});
    EXPECT_EQ(call({{"cmd", "key"}}), (Json{{"id", nullptr}, {"ok", true}}));
    EXPECT_EQ(call({{"cmd", "uno"}, {"command", ".uno:Bold"}}), (Json{{"id", nullptr}, {"ok", true}}));
    EXPECT_EQ(call({{"cmd", "selection"}}), (Json{{"id", nullptr}, {"ok", true}, {"text", nullptr}, {"type", 0}}));
    EXPECT_EQ(call({{"cmd", "paste"}, {"data", "x"}})["pasted"], false);
    EXPECT_EQ(call({{"cmd", "command_values"}, {"command", ".uno:X"}})["values"], "");
    EXPECT_EQ(call({{"cmd", "window_close"}, {"window", 1}}), (Json{{"id", nullptr}, {"ok", true}}));
    auto tile = call_frame({{"cmd", "paint"}, {"px_w", 2}, {"px_h", 1}});
    // A tile of 2 by 1 pixels takes 8 bytes, all zero, so the parent still receives the size it
    // asked for.
    EXPECT_EQ(tile.payload, Bytes(8, 0));
    EXPECT_EQ(log(), "");
}

// The fake can report a command's result from inside the call or from a thread of its own. Both
// ways must give one event, met before the reply to the request that caused it.
TEST_F(Commands, UnoReportsArriveAsEventsFromAnyThread)
{
    for (const char* mode : {"call", "thread"}) {
        start_with_document({{"FAKE_LOK_UNO_REPORT", mode}});
        engine->events.clear();
        call({{"cmd", "uno"}, {"command", ".uno:Bold"}, {"notify", true}});
        ASSERT_EQ(engine->events.size(), 1u) << mode;
        EXPECT_EQ(engine->events[0].value["name"], "uno_command_result");
        EXPECT_EQ(engine->events[0].value["type"], 16);
        call({{"cmd", "quit"}});
    }
}

// A format that is not a string is passed on as null; plain save does not derive one from the
// ".docx" extension, unlike save_as_location.
TEST_F(Commands, Save)
{
    start_with_document();
    std::string url = url_of(tmp.root());
    EXPECT_EQ(call({{"cmd", "save"}, {"path", path("copie.pdf")}, {"format", "pdf"}, {"filter", "{}"}}),
        (Json{{"id", nullptr}, {"ok", true}, {"path", path("copie.pdf")}}));
    EXPECT_EQ(call({{"cmd", "save"}, {"path", path("copie 2.docx")}, {"format", 3}}),
        (Json{{"id", nullptr}, {"ok", true}, {"path", path("copie 2.docx")}}));
    // LibreOffice writes into a private directory, the engine moves the copy into place.
    EXPECT_EQ(staged_log(), "saveAs 'staged:copie.pdf' 'pdf' '{}'\nsaveAs 'staged:copie%202.docx' null null\n");
    // The fake writes "copie " followed by the format, so the content at the final path shows that
    // the staged copy was moved there. The second file has no format after the space.
    EXPECT_EQ(ScratchDir::read(path("copie.pdf")), "copie pdf");
    EXPECT_EQ(ScratchDir::read(path("copie 2.docx")), "copie ");
    EXPECT_EQ(call({{"cmd", "save"}}), failure("champ path manquant"));
    EXPECT_EQ(
        call({{"cmd", "save"}, {"path", std::string("a\0b", 3)}}), failure(std::string("chemin invalide : a\0b", 21)));
}

TEST_F(Commands, SaveFailures)
{
    start_with_document({{"FAKE_LOK_SAVE_FAILS", "1"}});
    // The message names the target the parent asked for, not the private directory where the copy
    // was being written.
    EXPECT_EQ(call({{"cmd", "save"}, {"path", path("x.odt")}}),
        failure("échec de l'enregistrement vers " + url_of(tmp.root()) + "/x.odt"));
    call({{"cmd", "quit"}});
    start_with_document({{"FAKE_LOK_ABSENT", "saveAs"}});
    EXPECT_EQ(call({{"cmd", "save"}, {"path", path("x.odt")}}), failure("fonction LibreOfficeKit absente : saveAs"));
}

// A save in place is answered only when the library reports its result, so other requests are
// served meanwhile. The reports come late here, which lets the info request overtake both saves.
TEST_F(Commands, SaveInPlaceRepliesWhenLibreOfficeReports)
{
    start_with_document({{"FAKE_LOK_UNO_REPORT", "later"}});
    const std::string args =
        R"('{"DontSaveIfUnmodified":{"type":"boolean","value":false},"DontTerminateEdit":{"type":"boolean","value":false}}')";
    // The three requests go out without reading a reply in between; call would wait for each one.
    ASSERT_TRUE(engine->send({{"cmd", "save_in_place"}, {"id", 1}}));
    ASSERT_TRUE(engine->send({{"cmd", "save_in_place"}, {"id", 2}}));
    ASSERT_TRUE(engine->send({{"cmd", "info"}, {"id", 3}}));
    std::vector<std::string> seen;
    // Five frames are due: three replies and one event for each of the two saves.
    while (seen.size() < 5) {
        auto frame = engine->next(5s);
        ASSERT_TRUE(frame) << engine->stderr_text();
        if (frame->value.contains("event"))
            seen.push_back(frame->value["name"].get<std::string>());
        else
            seen.push_back(frame->value["id"].dump() + (frame->value["ok"] == true ? " ok" : " failed"));
    }
    // The info reply comes first; each report answers one pending save before its event is sent.
    // The fake sends its two reports from two threads at once, and replies are written without a
    // lock held across the write, so the two saves' frames may interleave either way here (real
    // LibreOffice reports one after the other).
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], "3 ok");
    EXPECT_TRUE(seen[1] == "1 ok" || seen[1] == "2 ok") << ::testing::PrintToString(seen);
    // The first frame is already checked. The rest are sorted so that the comparison covers what
    // arrived and not the order.
    std::vector<std::string> rest(seen.begin() + 1, seen.end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"1 ok", "2 ok", "uno_command_result", "uno_command_result"}));
    EXPECT_EQ(log(), "postUnoCommand '.uno:Save' " + args + " true\npostUnoCommand '.uno:Save' " + args + " true\n");
}

TEST_F(Commands, SaveInPlaceFailureReport)
{
    start_with_document({{"FAKE_LOK_UNO_REPORT", "thread"}, {"FAKE_LOK_UNO_FAILS", ".uno:Save"}});
    // The value from the failed report is put into the message as JSON text, and the reply keeps
    // the id of the request that had been waiting.
    EXPECT_EQ(call({{"cmd", "save_in_place"}, {"id", "s"}}),
        (Json{{"error", R"(échec de l'enregistrement : {"type":"string","value":"refus"})"}, {"id", "s"},
            {"ok", false}}));
    ASSERT_EQ(engine->events.size(), 0u) << "the reply precedes the report's event";
    // The event is still on its way when the reply arrives, so it is read separately with a short
    // limit.
    auto event = engine->next(2s);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->value["name"], "uno_command_result");
}

TEST_F(Commands, SaveInPlaceAnsweredByTheParentsOwnSave)
{
    start_with_document({{"FAKE_LOK_UNO_REPORT", "call"}});
    // No report for this one: the parent's own notified save completes it.
    ASSERT_TRUE(engine->send({{"cmd", "save_in_place"}, {"id", "attente"}}));
    Json reply = call({{"cmd", "uno"}, {"command", ".uno:Save"}, {"notify", true}, {"id", "uno"}});
    // The deferred reply was written during the save_in_place call itself.
    EXPECT_EQ(reply, (Json{{"id", "attente"}, {"ok", true}}));
    // The replies run one behind the requests: this call reads the answer to the uno request, and
    // the answer to info itself is left unread.
    EXPECT_EQ(call({{"cmd", "info"}, {"id", "suite"}})["id"], "uno");
}

// The document is opened with a password, and a save under a new name must keep it. The comma and
// the accent in the password show that it reaches the command whole.
TEST_F(Commands, SaveAsLocation)
{
    start({{"FAKE_LOK_UNO_REPORT", "thread"}, {"FAKE_LOK_PASSWORD", "clé,1"}, {"UVAK_ENGINE_PROFILE", tmp.path("p")}});
    tmp.write("doc.odt", "x");
    ASSERT_EQ(call({{"cmd", "load"}, {"path", path("doc.odt")}, {"password", "clé,1"}})["ok"], true);
    std::string url = url_of(tmp.root());
    std::string own_url = url_of(fs::canonical(tmp.path("p")).string());
    // Clears the modified flag; in the expected logs this command comes before the save itself.
    const std::string modified =
        R"(postUnoCommand '.uno:ModifiedStatus' '{"ModifiedStatus":{"type":"boolean","value":false}}' true)"
        "\n";
    const std::string refused = "protection par mot de passe impossible au format ";
    // Builds the expected Save As call as text. The keys are in alphabetical order, and the name
    // goes in unescaped, so it must not need escaping in a URL.
    auto protected_save = [&](const std::string& name, const std::string& filter) {
        return R"(postUnoCommand '.uno:SaveAs' '{"FilterName":{"type":"string","value":")" + filter +
            R"("},"Password":{"type":"string","value":"clé,1"},"URL":{"type":"string","value":")" + url + "/" + name +
            "\"}}' true\n";
    };
    // An empty calls string means that the library must not be asked anything at all, not even to
    // clear the modified flag.
    struct Case {
        std::string name;
        std::string error; // empty when saved
        std::string calls;
    };
    // Only LibreOffice's Save As command with a password protects the copy, in these formats; the
    // others would come out in the clear and are refused before anything is written. No copy is staged
    // for a protected document: it would be its text in the clear.
    const Case cases[] = {
        {"Rapport.DOCX", refused + "docx : " + path("Rapport.DOCX"), ""},
        {"copie.odt", "", modified + protected_save("copie.odt", "writer8")},
        {"table.csv", "",
            modified + "saveAs 'staged:copie.csv' 'csv' '44,34,76,1'\nsaveAs '" + url +
                "/table.csv' 'csv' '44,34,76,1,TakeOwnership'\n"},
        {"dessin.FoDg", refused + "fodg : " + path("dessin.FoDg"), ""},
        {"mien.xlsx", refused + "xlsx : " + path("mien.xlsx"), ""},
        {"vieux.doc", "", modified + protected_save("vieux.doc", "MS Word 97")},
    };
    // A lock of this engine's own profile does not stop it.
    tmp.write(".~lock.mien.xlsx#", "n,moi,h,d," + own_url + "/;\n");
    // One engine runs the cases in turn, so a refusal must also leave it able to save the next
    // copy.
    for (const auto& c : cases) {
        clear_log();
        Json reply = call({{"cmd", "save_as_location"}, {"path", path(c.name)}, {"id", c.name}});
        // The reply repeats the path as it was given, capital letters included.
        Json expected = c.error.empty() ? Json{{"id", c.name}, {"ok", true}, {"path", path(c.name)}}
                                        : Json{{"error", c.error}, {"id", c.name}, {"ok", false}};
        EXPECT_EQ(reply, expected);
        EXPECT_EQ(staged_log(), c.calls) << c.name;
        EXPECT_TRUE(c.error.empty() || !fs::exists(path(c.name))) << "nothing written for a refusal: " << c.name;
    }
}

TEST_F(Commands, SaveAsLocationRefusals)
{
    start_with_document({{"FAKE_LOK_UNO_REPORT", "call"}});
    // Only the last extension of the last path component counts: "archive.odt.zip" is a zip,
    // ".odt" is a name without extension, and "rapport.odt/.." ends in "..", which has none.
    for (std::string name : {"notes", "image.png", ".odt", "archive.odt.zip", "rapport.odt/.."}) {
        EXPECT_EQ(call({{"cmd", "save_as_location"}, {"path", path(name)}}),
            failure("format non pris en charge : " + path(name)));
    }
    EXPECT_EQ(call({{"cmd", "save_as_location"}}), failure("champ path manquant"));
    EXPECT_EQ(call({{"cmd", "save_as_location"}, {"path", true}}), failure("champ path manquant"));

    // The second field, u1, is the name the message shows. With that field empty, as in the next
    // lock, the message speaks of another user instead.
    tmp.write(".~lock.copie.odt#", "Jean,u1,h1,d,file:///autre/profil;\n");
    EXPECT_EQ(call({{"cmd", "save_as_location"}, {"path", path("copie.odt")}}),
        failure("« copie.odt » est déjà ouvert (u1) : fermez-le d'abord ou choisissez un autre nom."));
    tmp.write(".~lock.copie.odt#", "Jean,,h1;\n");
    EXPECT_EQ(call({{"cmd", "save_as_location"}, {"path", path("copie.odt")}}),
        failure(
            "« copie.odt » est déjà ouvert (un autre utilisateur) : fermez-le d'abord ou choisissez un autre nom."));
    EXPECT_TRUE(fs::exists(path(".~lock.copie.odt#"))) << "someone else's lock is left alone";
    // Both kinds of refusal come before any call to the library, so the open document is
    // untouched.
    EXPECT_EQ(log(), "") << "nothing posted or saved";

    // Without a password every format of the table goes through saveAs, its extension lowercased.
    clear_log();
    // The lowercased extension serves only as the format: the file keeps the name "Rapport.DOCX".
    EXPECT_EQ(call({{"cmd", "save_as_location"}, {"path", path("Rapport.DOCX")}}),
        (Json{{"id", nullptr}, {"ok", true}, {"path", path("Rapport.DOCX")}}));
    // Searches for the one call because the log also holds those made before it.
    EXPECT_NE(staged_log().find("saveAs '" + url_of(tmp.root()) + "/Rapport.DOCX' 'docx' 'TakeOwnership'\n"),
        std::string::npos)
        << log();

    call({{"cmd", "quit"}});
    start_with_document({{"FAKE_LOK_UNO_REPORT", "call"}, {"FAKE_LOK_SAVE_FAILS", "1"}});
    // A failure of the library's save reaches the parent with the target's URL, as it does for the
    // plain save.
    EXPECT_EQ(call({{"cmd", "save_as_location"}, {"path", path("y.odt")}}),
        failure("échec de l'enregistrement vers " + url_of(tmp.root()) + "/y.odt"));
}

// The engine waits for the report that the modified flag has been cleared before it saves. A
// library that stays silent must delay the save, not prevent it.
TEST_F(Commands, SaveAsLocationWaitsTenSecondsAtMostForTheModifiedStatus)
{
    start_with_document(); // the library never reports the command
    auto started = std::chrono::steady_clock::now();
    // The limit of 30 seconds leaves room beyond the usual 15, so that a slow engine fails the
    // checks on time below rather than ending without a reply.
    Json reply = call({{"cmd", "save_as_location"}, {"path", path("lent.odt")}}, 30s);
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(reply["ok"], true) << reply;
    // The lower bound shows that the engine really waited, and the upper one leaves ten seconds
    // for a slow machine.
    EXPECT_GE(waited, 10s);
    EXPECT_LT(waited, 20s);
    EXPECT_NE(log().find("saveAs"), std::string::npos) << "saved all the same";
}

} // namespace
} // namespace uvak::engine::testing
