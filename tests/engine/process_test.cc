// uvak-engine as its parent sees it, on the fake LibreOfficeKit library: arguments, environment,
// start-up messages, the profile, frames in both directions and the ways the engine ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "engine_client.hh"

namespace uvak::engine::testing {
namespace {

namespace fs = std::filesystem;

// spec() clears these before setting its own, so that values exported in the shell running the
// tests cannot change a result. A new engine variable whose value matters to these tests belongs
// in this list.
const char* const engine_variables[] = {
    "UVAK_ENGINE_PROGRAM_DIR",
    "UVAK_ENGINE_PROFILE",
    "UVAK_ENGINE_LANG",
    "UVAK_ENGINE_AUTHOR",
    "UVAK_ENGINE_PROFILE_ROOT",
    "UVAK_ENGINE_DOC_LANG",
    "UVAK_ENGINE_GRAMMAR_URL",
};

// Each test gets a new fixture, hence its own scratch directory and call log. Tests that need a
// started engine go through ready_engine(); those that look at start-up itself, or at an engine
// that never becomes ready, build an EngineClient from spec() directly.
class Process : public ::testing::Test {
protected:
    // An engine on the fake library with a clean environment, plus `extra`.
    EngineSpec spec(std::map<std::string, std::optional<std::string>> extra = {})
    {
        EngineSpec s{ENGINE_PROGRAM, {}, {}};
        for (const char* name : engine_variables)
            s.env[name] = std::nullopt;
        // The same for the switches of the library. UVAK_LOK_ANY_LAYOUT matters here because
        // FatalWhenLibreOfficeCannotStart expects a wrong table size to be refused.
        for (const char* name : {"UVAK_LOK_ANY_LAYOUT", "FAKE_LOK_OFFICE_SIZE", "FAKE_LOK_REFUSE", "FAKE_LOK_VERSION",
                 "FAKE_LOK_NOISE", "FAKE_LOK_OFFICE_CALLBACKS", "FAKE_LOK_ABSENT"}) {
            s.env[name] = std::nullopt;
        }
        s.env["UVAK_ENGINE_PROGRAM_DIR"] = FAKE_LOK_PROGRAM_DIR;
        s.env["FAKE_LOK_LOG"] = log_path();
        // Applied last, so a test can replace any of the defaults above, even the program
        // directory.
        for (auto& [name, value] : extra)
            s.env[name] = value;
        return s;
    }
    // The fake library lives in the engine's process, so its calls reach the test only through
    // this file.
    std::string log_path() const { return tmp.path("calls.log"); }
    std::string log() const { return ScratchDir::read(log_path()); }

    // Starts an engine and waits for "ready"; callbacks from LibreOffice's threads may come first.
    std::unique_ptr<EngineClient> ready_engine(std::map<std::string, std::optional<std::string>> extra = {})
    {
        auto engine = std::make_unique<EngineClient>(spec(std::move(extra)));
        // The loop ends without a return when next gives no frame, either because the output ended
        // or because the wait ran out.
        while (auto frame = engine->next()) {
            if (frame->value["event"] == "ready")
                return engine;
            EXPECT_TRUE(frame->value["event"] == "callback" || frame->value["event"] == "password_requested")
                << frame->json_text;
            // Early events are kept rather than dropped, since
            // CallbacksFromOtherThreadsAreForwarded counts each one.
            engine->events.push_back(std::move(*frame));
        }
        // ASSERT macros return nothing and cannot be used in a function with a result. The failure
        // is recorded and the client is still returned, so callers never get a null pointer.
        ADD_FAILURE() << "no ready event: " << engine->stderr_text();
        return engine;
    }

    // As a member of the fixture it outlives the engines that are local variables of a test body,
    // so their log and profile remain in place while they run.
    ScratchDir tmp;
};

TEST_F(Process, VersionAndArguments)
{
    // Only the first argument decides: --version wins whatever follows it, but is refused after
    // another argument. The short form -V is not accepted.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--version"}, 0, "uvak-engine 0.2.0-beta.2\n", ""},
        {{"--version", "--help"}, 0, "uvak-engine 0.2.0-beta.2\n", ""},
        {{"-V"}, 2, "",
            "uvak-engine: aucun argument attendu : la configuration passe par les variables UVAK_ENGINE_*\n"},
        {{"document.odt", "--version"}, 2, "",
            "uvak-engine: aucun argument attendu : la configuration passe par les variables UVAK_ENGINE_*\n"},
    };
    for (const auto& c : cases) {
        auto s = spec();
        s.args = c.args;
        // The refused arguments also end with status 2, as a missing directory does, but with
        // their own message; this shows that arguments are examined before the environment.
        s.env["UVAK_ENGINE_PROGRAM_DIR"] = std::nullopt; // --version reads no environment
        EngineClient engine(s);
        // The output is read to its end before waiting, because a child blocked on a full pipe
        // would never exit.
        EXPECT_EQ(engine.read_to_end(), c.out) << c.args[0];
        EXPECT_EQ(engine.wait(), c.status) << c.args[0];
        EXPECT_EQ(engine.stderr_text(), c.err) << c.args[0];
    }
}

TEST_F(Process, ProgramDirectoryIsRequired)
{
    // Unset, empty and not valid UTF-8 (the byte FF never occurs in UTF-8) all count as missing.
    for (std::optional<std::string> value :
        {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{"/usr/lib/\xFF"}}) {
        EngineClient engine(spec({{"UVAK_ENGINE_PROGRAM_DIR", value}}));
        // A configuration error ends the engine before it writes any frame, with status 2; a
        // LibreOffice that fails to start gives a fatal frame and status 1 instead.
        EXPECT_EQ(engine.read_to_end(), "");
        EXPECT_EQ(engine.wait(), 2);
        EXPECT_EQ(engine.stderr_text(), "uvak-engine: UVAK_ENGINE_PROGRAM_DIR est obligatoire\n");
    }
}

TEST_F(Process, FatalWhenLibreOfficeCannotStart)
{
    ScratchDir empty;
    // Three stages of failure: a directory without any library, a library whose hook returns null,
    // and an office table of the wrong size. In the last case 224 bytes are announced where 216
    // are expected.
    struct Case {
        std::map<std::string, std::optional<std::string>> env;
        std::string error;
    } cases[] = {
        {{{"UVAK_ENGINE_PROGRAM_DIR", empty.root()}}, "aucune bibliothèque LibreOffice trouvée"},
        {{{"FAKE_LOK_REFUSE", "1"}},
            std::string(FAKE_LOK_PROGRAM_DIR) + "/libmergedlo.so: initialisation de LibreOfficeKit refusée"},
        {{{"FAKE_LOK_OFFICE_SIZE", "224"}},
            "LibreOfficeKit incompatible (LibreOfficeKitClass : 224 octets annoncés, 216 attendus pour LibreOffice "
            "26.8)"},
    };
    for (const auto& c : cases) {
        // ready_engine() would record a failure here, since no ready event is meant to come.
        EngineClient engine(spec(c.env));
        auto fatal = engine.next();
        ASSERT_TRUE(fatal) << engine.stderr_text();
        // The whole object is compared, so an additional key would fail the test too.
        EXPECT_EQ(fatal->value, (Json{{"error", c.error}, {"event", "fatal"}}));
        EXPECT_FALSE(engine.next()) << "fatal is the only frame";
        EXPECT_TRUE(engine.output_ended());
        EXPECT_EQ(engine.wait(), 1);
        EXPECT_NE(
            engine.stderr_text().find("uvak-engine : échec de l'initialisation : " + c.error + "\n"), std::string::npos)
            << engine.stderr_text();
    }
}

TEST_F(Process, StartsWithAHiddenEnvironmentAndAQuietFrameStream)
{
    auto engine = ready_engine({
        {"UVAK_ENGINE_LANG", "fr-CA"},
        {"UVAK_ENGINE_AUTHOR", "Anne"},
        {"UVAK_ENGINE_PROFILE_ROOT", tmp.root()},
        {"UVAK_ENGINE_DOC_LANG", "fr-BE"},
        {"UVAK_ENGINE_GRAMMAR_URL", "http://127.0.0.1:8081/v2"},
        {"UVAK_ENGINE_PROFILE", tmp.path("profil")},
        // LibreOffice writing to its standard output must not reach the frames.
        {"FAKE_LOK_NOISE", "bruit sur la sortie\n"},
    });
    auto reply = engine->request({{"cmd", "hello"}, {"id", 1}});
    ASSERT_TRUE(reply);
    // The version is parsed and written again with its keys sorted, BuildId first, while the
    // message on standard error checked below quotes the library's text as it came, ProductName
    // first.
    EXPECT_EQ(reply->json_text,
        R"({"engine":"0.2.0-beta.2","id":1,"libreoffice":{"BuildId":"fake","ProductName":"FakeOffice",)"
        R"("ProductVersion":"26.8"},"ok":true})");
    std::string calls = log();
    EXPECT_EQ(calls.find("visible "), std::string::npos) << calls;
    EXPECT_NE(calls.find("setOptionalFeatures 7\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("registerCallback office\n"), std::string::npos) << calls;
    std::string err = engine->stderr_text();
    // The noise turns up on standard error, twice in a row and unbroken, while the hello reply
    // above was still read as a proper frame.
    EXPECT_NE(err.find("bruit sur la sortie\nbruit sur la sortie\n"), std::string::npos) << err;
    EXPECT_NE(err.find("uvak-engine : correction du français par UvakCorrect\n"), std::string::npos) << err;
    EXPECT_NE(
        err.find("uvak-engine 0.2.0-beta.2 : démarrage de LibreOffice (" FAKE_LOK_PROGRAM_DIR ")\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("uvak-engine : LibreOffice initialisé ({ \"ProductName\": \"FakeOffice\""), std::string::npos)
        << err;
}

TEST_F(Process, RepliesToRequests)
{
    auto engine = ready_engine();
    // Command names must match exactly: "quit!" and "Hello" are both unknown. Anything that is not
    // an object is answered like an object without cmd, with a null id. Json::array is spelled out
    // because bare braces around a pair starting with a string would build an object.
    struct Case {
        Json request;
        Json expected;
    } cases[] = {
        {Json{{"cmd", "quit!"}, {"id", "abc"}}, {{"error", "commande inconnue : quit!"}, {"id", "abc"}, {"ok", false}}},
        {Json{{"cmd", "Hello"}}, {{"error", "commande inconnue : Hello"}, {"id", nullptr}, {"ok", false}}},
        {Json{{"cmd", nullptr}, {"id", 2.5}}, {{"error", "champ cmd manquant"}, {"id", 2.5}, {"ok", false}}},
        {Json{{"id", Json::array({1, "b"})}}, {{"error", "champ cmd manquant"}, {"id", {1, "b"}}, {"ok", false}}},
        {Json::array({{"cmd", "hello"}}), {{"error", "champ cmd manquant"}, {"id", nullptr}, {"ok", false}}},
        {Json("hello"), {{"error", "champ cmd manquant"}, {"id", nullptr}, {"ok", false}}},
        {Json(42), {{"error", "champ cmd manquant"}, {"id", nullptr}, {"ok", false}}},
        {Json(nullptr), {{"error", "champ cmd manquant"}, {"id", nullptr}, {"ok", false}}},
    };
    for (const auto& c : cases) {
        auto reply = engine->request(c.request);
        ASSERT_TRUE(reply) << c.request.dump();
        EXPECT_EQ(reply->value, c.expected) << c.request.dump();
        EXPECT_TRUE(reply->payload.empty());
    }
    // 18446744073709551615 is the largest unsigned 64-bit integer; passing through a signed
    // integer or a double would alter it. The last id holds a quote, a backslash and a newline,
    // which must survive escaping in both directions.
    for (Json id :
        {Json(nullptr), Json(-7), Json(18446744073709551615u), Json{{"b", 1}, {"a", {true, false}}}, Json("é\"\\\n")}) {
        // The additional key shows that unknown fields are tolerated.
        auto reply = engine->request({{"cmd", "hello"}, {"id", id}, {"ignored", "x"}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->value["id"], id);
        EXPECT_EQ(reply->value["ok"], true);
    }
    // Replies are compact, their keys in byte order, raw UTF-8.
    auto reply = engine->request({{"cmd", "nul"}, {"id", "é"}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->json_text, "{\"error\":\"commande inconnue : nul\",\"id\":\"é\",\"ok\":false}");
}

TEST_F(Process, HelloWithoutUsableVersion)
{
    // The first value makes the library return no version at all, the second a text that does not
    // parse. Neither stops the engine, and hello reports null for both.
    for (const char* version : {"-", "pas du JSON"}) {
        auto engine = ready_engine({{"FAKE_LOK_VERSION", version}});
        auto reply = engine->request({{"cmd", "hello"}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->json_text, R"({"engine":"0.2.0-beta.2","id":null,"libreoffice":null,"ok":true})");
    }
    auto engine = ready_engine({{"FAKE_LOK_VERSION", "-"}});
    ASSERT_TRUE(engine);
}

TEST_F(Process, ReadyCarriesTheVersionText)
{
    // Built directly because ready_engine() consumes the ready frame, which is the very thing
    // examined here.
    EngineClient engine(spec({{"FAKE_LOK_VERSION", "-"}}));
    auto ready = engine.next();
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->json_text, R"({"event":"ready","libreoffice":null})");
    // Unlike hello, the ready event passes the text on without parsing it: one that is not JSON
    // arrives as a string, with its quotes escaped.
    EngineClient other(spec({{"FAKE_LOK_VERSION", "7.4 \"x\""}}));
    ready = other.next();
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->json_text, R"({"event":"ready","libreoffice":"7.4 \"x\""})");
}

TEST_F(Process, QuitEndsTheEngineWhateverFollows)
{
    auto engine = ready_engine();
    // Both frames go out in one write, so that the hello directly follows quit in the engine's
    // input.
    ASSERT_TRUE(engine->send_raw(frame_bytes({{"cmd", "quit"}, {"id", 7}}) + frame_bytes({{"cmd", "hello"}})));
    auto reply = engine->next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->json_text, R"({"bye":true,"id":7,"ok":true})");
    EXPECT_EQ(engine->read_to_end(), "");
    EXPECT_EQ(engine->wait(), 0);
    // "flux" is a word of the message for unreadable input; the unanswered hello must not be
    // reported as such.
    EXPECT_EQ(engine->stderr_text().find("flux"), std::string::npos);
}

// Every way the input can end or go wrong: the engine stops with status 0, says why on standard
// error when the frame was unreadable, and writes nothing more.
TEST_F(Process, EndsOnUnreadableInput)
{
    const std::string invalid = "uvak-engine: flux d'entrée invalide : ";
    // The first number of a header is the length of the JSON, the second that of the payload.
    // Input that stops inside a header counts as an ordinary end and gives no message; input that
    // stops after a whole header is an error. In "cut payload", for example, 2 bytes of JSON and 5
    // of payload are announced, but only "{}" and "ab" follow.
    struct Case {
        const char* name;
        std::string input;
        std::string message; // empty: no message at all
    } cases[] = {
        {"nothing", "", ""},
        {"half a header", frame_header(5, 0).substr(0, 5), ""},
        {"after a frame", frame_bytes({{"cmd", "hello"}}) + frame_header(1, 0).substr(0, 1), ""},
        {"empty JSON", frame_header(0, 0), invalid + "[json.exception.parse_error.101]"},
        {"cut JSON", frame_header(10, 0) + "{\"cmd\"", invalid + "entrée terminée au milieu d'une trame"},
        {"cut payload", frame_header(2, 5) + "{}ab", invalid + "entrée terminée au milieu d'une trame"},
        {"not JSON", frame_header(8, 0) + "bonjour!", invalid + "[json.exception.parse_error."},
        {"two values", frame_header(18, 0) + "{\"cmd\":\"hello\"} {}", invalid + "[json.exception.parse_error."},
        {"invalid UTF-8", frame_header(4, 0) + "\"\xFF\xFE\"", invalid + "[json.exception.parse_error."},
        {"deep nesting", frame_header(400, 0) + std::string(200, '[') + std::string(200, ']'),
            invalid + "JSON imbriqué sur plus de 128 niveaux"},
    };
    for (const auto& c : cases) {
        // A new engine for each case, since each input ends the one that reads it.
        auto engine = ready_engine();
        ASSERT_TRUE(engine->send_raw(c.input));
        // Without this the engine would go on waiting for the bytes that the cut frames announce.
        engine->close_input();
        // Only the case "after a frame" should enter this loop; in the others the output ends
        // without a frame.
        while (auto frame = engine->next(10s)) {
            EXPECT_EQ(frame->value["ok"], true) << c.name << ": only the complete hello is answered";
        }
        EXPECT_TRUE(engine->output_ended()) << c.name;
        EXPECT_EQ(engine->wait(), 0) << c.name;
        std::string err = engine->stderr_text();
        // Errors about arguments, configuration or input have no space before the colon, whereas
        // progress messages are written "uvak-engine : ". The search therefore skips the start-up
        // lines that precede the error.
        auto at = err.find("uvak-engine: ");
        if (c.message.empty()) {
            EXPECT_EQ(at, std::string::npos) << c.name << ": " << err;
        } else {
            // substr throws when its start lies beyond the end, so a missing message falls back to
            // position 0; the prefix test then fails and prints the text. Only the beginning is
            // compared because the JSON library adds details of its own.
            EXPECT_EQ(err.substr(at == std::string::npos ? 0 : at).rfind(c.message, 0), 0u) << c.name << ": " << err;
            EXPECT_EQ(err.back(), '\n');
        }
    }
}

TEST_F(Process, ValuesNestedWithinTheLimitAreAnswered)
{
    auto engine = ready_engine();
    Json id = 1;
    // The 127 arrays and the request object around them make 128 levels, exactly the limit named
    // in the message for deep nesting. One more turn of the loop would exceed it.
    for (int i = 0; i < 127; ++i)
        id = Json::array({id});
    auto reply = engine->request({{"cmd", "hello"}, {"id", id}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->value["id"], id);
}

// An oversized header is refused at once: the engine does not wait for the bytes it announces.
TEST_F(Process, RefusesOversizedFramesWithoutReadingThem)
{
    // The limit is 536,870,912 bytes, or 2 to the power 29. The first two headers exceed it by a
    // single byte, one in each length; the third has all 32 bits set, which would be -1 if read as
    // a signed number.
    for (auto header : {frame_header(536'870'913, 0), frame_header(2, 536'870'913), frame_header(0xFFFFFFFF, 0)}) {
        auto engine = ready_engine();
        ASSERT_TRUE(engine->send_raw(header));
        EXPECT_EQ(engine->wait(10s), 0); // input still open
        EXPECT_NE(
            engine->stderr_text().find("uvak-engine: flux d'entrée invalide : trame trop grande\n"), std::string::npos)
            << engine->stderr_text();
    }
}

// Both lengths share one limit; the payload shows it without parsing half a gigabyte of JSON.
TEST_F(Process, AcceptsTheLargestFrame)
{
    auto engine = ready_engine();
    const std::uint32_t limit = 536'870'912;
    std::string json = R"({"cmd":"hello","id":"max"})";
    ASSERT_TRUE(engine->send_raw(frame_header(std::uint32_t(json.size()), limit) + json));
    // The chunk size must divide the limit: 512 chunks of 1,048,576 bytes bring the count to
    // exactly 0. Otherwise the unsigned subtraction would wrap round and the loop would go on
    // sending.
    const std::string chunk(1 << 20, 'x');
    for (std::uint32_t left = limit; left > 0; left -= std::uint32_t(chunk.size())) {
        ASSERT_TRUE(engine->send_raw(chunk));
    }
    // A reply proves that the payload was accepted and read through, and gets a longer wait
    // because of its size.
    auto reply = engine->next(60s);
    ASSERT_TRUE(reply) << engine->stderr_text();
    EXPECT_EQ(reply->value["id"], "max");
    EXPECT_EQ(reply->value["ok"], true);
}

TEST_F(Process, PayloadsAreReadWhole)
{
    auto engine = ready_engine();
    Bytes payload(3 << 20);
    // The bytes vary, so the payload is not one long run of the same value; the cast keeps the low
    // 8 bits, for example 37 * 7 = 259 becomes 3.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = std::uint8_t(i * 7);
    ASSERT_TRUE(engine->send({{"cmd", "hello"}, {"id", 1}}, payload));
    // This frame checks the boundary: if the engine took one byte too many or too few from the
    // payload, it would look for the next header in the wrong place and id 2 would not come back.
    ASSERT_TRUE(engine->send({{"cmd", "hello"}, {"id", 2}}));
    // Replies come in the order of the requests, and hello does not send the payload back.
    for (int id : {1, 2}) {
        auto reply = engine->next();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->value["id"], id);
        EXPECT_TRUE(reply->payload.empty());
    }
}

TEST_F(Process, ExitsWhenTheParentStopsReading)
{
    auto engine = ready_engine();
    engine->close_output();
    // With the reading side closed, the reply has nowhere to go, and the engine must treat that as
    // the end of its work. The result of send is not checked, as only the exit status matters
    // here.
    engine->send({{"cmd", "hello"}});
    EXPECT_EQ(engine->wait(), 0);
}

// LibreOffice's threads send callbacks while the request loop replies: frames stay whole.
TEST_F(Process, CallbacksFromOtherThreadsAreForwarded)
{
    // Six callbacks sent 200 times give 1200 events. The entry of type 20 is a password request,
    // which the engine turns into an event of its own.
    auto engine = ready_engine({
        {"FAKE_LOK_OFFICE_CALLBACKS", "24:a;71:info-bulle;20:file:///tmp/secret.odt;0:NULL;-3:x;9:caf\xC3\xA9"},
        {"FAKE_LOK_CALLBACK_REPEAT", "200"},
    });
    // These requests overlap with the library's sending thread, so replies and events compete for
    // the same output. A frame broken by another would not parse or would carry the wrong id.
    for (int i = 0; i < 200; ++i) {
        auto reply = engine->request({{"cmd", "hello"}, {"id", i}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->value["id"], i);
    }
    // Events that request() met while looking for its replies are already in the list; this loop
    // collects the remainder.
    while (engine->events.size() < 1200) {
        auto frame = engine->next(10s);
        ASSERT_TRUE(frame) << engine->events.size();
        engine->events.push_back(*frame);
    }
    std::map<std::string, int> count;
    for (const auto& event : engine->events) {
        const auto& v = event.value;
        if (v["event"] == "password_requested") {
            // Comparing the whole object also shows that the document's address, which the library
            // passes with the request, is not in the event.
            EXPECT_EQ(v, (Json{{"event", "password_requested"}, {"provided", false}}));
            ++count["password"];
            continue;
        }
        ASSERT_EQ(v["event"], "callback") << event.json_text;
        int type = v["type"];
        // Types 24 and -3 have no name of their own; they are still forwarded, under "other" and
        // with their number.
        std::string expected_name = type == 71 ? "tooltip"
            : type == 0                        ? "invalidate_tiles"
            : type == 9                        ? "status_indicator_start"
                                               : "other";
        EXPECT_EQ(v["name"], expected_name) << event.json_text;
        // What the list above gives as NULL arrives as an empty string, not as a JSON null.
        if (type == 0) {
            EXPECT_EQ(v["payload"], "");
        }
        if (type == 9) {
            EXPECT_EQ(v["payload"], "café");
        }
        EXPECT_EQ(event.json_text.rfind(R"({"event":"callback","name":)", 0), 0u) << event.json_text;
        ++count[std::to_string(type)];
    }
    EXPECT_EQ(count["password"], 200);
    // Exact counts, so that a lost callback and one sent twice would both be noticed.
    for (const char* type : {"24", "71", "0", "-3", "9"})
        EXPECT_EQ(count[type], 200) << type;
    EXPECT_EQ(count["20"], 0) << "password requests are never forwarded as callbacks";
    // The request is also answered towards LibreOffice, with a null password for that address.
    EXPECT_NE(log().find("setDocumentPassword 'file:///tmp/secret.odt' null\n"), std::string::npos);
}

// ---- the profile

class Profile : public Process {
protected:
    // The fixture does not create this directory: the engine does so on start-up, unless a test
    // has put something there first.
    fs::path dir() const { return fs::path(tmp.root()) / "profil"; }
    fs::path registry() const { return dir() / "user" / "registrymodifications.xcu"; }
    std::unique_ptr<EngineClient> start(std::map<std::string, std::optional<std::string>> extra = {})
    {
        // Set after the caller's values and so replaces theirs; a test that wants another profile
        // calls ready_engine() itself.
        extra["UVAK_ENGINE_PROFILE"] = dir().string();
        return ready_engine(std::move(extra));
    }
};

TEST_F(Profile, WithoutProfileNothingIsPrepared)
{
    auto engine = ready_engine();
    // The second argument of the hook is the profile's address, null when no profile is
    // configured.
    EXPECT_NE(log().find("hook '" FAKE_LOK_PROGRAM_DIR "' null\n"), std::string::npos) << log();
    std::size_t entries = 0;
    // The call log is the one file expected in the scratch directory; anything else would have
    // been created by the engine.
    for (auto& e : fs::directory_iterator(tmp.root()))
        entries += e.path().filename() != "calls.log";
    EXPECT_EQ(entries, 0u);
}

TEST_F(Profile, PreparesTheProfileAndPassesItsUrl)
{
    // A nested folder with a file in it, because removing only an empty directory would not be
    // enough. The folders come first, as opening a file does not create them.
    fs::create_directories(dir() / "crash" / "old");
    std::ofstream(dir() / "crash" / "old" / "dump.dmp") << "x";
    auto engine = start();
    EXPECT_FALSE(fs::exists(dir() / "crash"));
    EXPECT_NE(engine->stderr_text().find("uvak-engine : rapport de plantage précédent retiré du profil\n"),
        std::string::npos);
    std::string text = ScratchDir::read(registry());
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items ", 0), 0u);
    EXPECT_NE(text.find("<value>UvakOffice</value>"), std::string::npos);
    // canonical fails on a path that does not exist, so it has to follow the start-up. It also
    // resolves symbolic links, and the address ends with a slash.
    std::string url = "file://" + fs::canonical(dir()).string() + "/";
    EXPECT_NE(log().find("hook '" FAKE_LOK_PROGRAM_DIR "' '" + url + "'\n"), std::string::npos) << log();
}

TEST_F(Profile, PercentEncodesTheProfileUrl)
{
    // A space, a hash and a percent sign each mean something else in a URL, or are not allowed
    // there, and must become %20, %23 and %25.
    fs::path odd = fs::path(tmp.root()) / "mon profil #1%";
    auto engine = ready_engine({{"UVAK_ENGINE_PROFILE", odd.string()}});
    std::string url = "file://" + fs::canonical(odd).string();
    // Only the last folder name is replaced by its encoded form; the test relies on the path
    // before it containing nothing that needs encoding.
    url = url.substr(0, url.size() - std::string("mon profil #1%").size()) + "mon%20profil%20%231%25/";
    EXPECT_NE(log().find("'" + url + "'\n"), std::string::npos) << log();
}

TEST_F(Profile, UnchangedSettingsLeaveTheFileAlone)
{
    start().reset();
    // With the time set back a day, even a rewrite with identical bytes would show. Two starts in
    // quick succession might otherwise leave times too close to tell apart.
    auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(registry(), old);
    std::string before = ScratchDir::read(registry());
    auto engine = start();
    EXPECT_EQ(ScratchDir::read(registry()), before);
    EXPECT_EQ(fs::last_write_time(registry()), old);
}

TEST_F(Profile, GrammarSettingsComeAndGo)
{
    // The address contains an ampersand, quotes and angle brackets, which the file has to hold as
    // XML entities or it would no longer be well formed.
    start(
        {{"UVAK_ENGINE_GRAMMAR_URL", "https://correcteur.example/v2?a=1&b=\"<x>\""}, {"UVAK_ENGINE_DOC_LANG", "fr-CH"}})
        .reset();
    std::string with = ScratchDir::read(registry());
    EXPECT_NE(
        with.find("<value>https://correcteur.example/v2?a=1&amp;b=&quot;&lt;x&gt;&quot;</value>"), std::string::npos);
    EXPECT_NE(with.find("<prop oor:name=\"IsEnabled\" oor:op=\"fuse\"><value>true</value>"), std::string::npos);
    EXPECT_NE(with.find("<value>fr-CH</value>"), std::string::npos);

    // The second start uses the same profile without a grammar address. What the first one wrote
    // must vanish, except IsEnabled, which stays and turns to false.
    start().reset();
    std::string without = ScratchDir::read(registry());
    EXPECT_NE(without.find("<prop oor:name=\"IsEnabled\" oor:op=\"fuse\"><value>false</value>"), std::string::npos);
    for (const char* gone :
        {"BaseURL", "SSLCertVerify", "Locales", "LanguageToolGrammarChecker", "MySpell", "SpellCheckerList"}) {
        EXPECT_EQ(without.find(gone), std::string::npos) << gone;
    }
}

TEST_F(Profile, UnwritableSettingsAreReportedAndStartUpGoesOn)
{
    fs::create_directories(dir() / "user" / "registrymodifications.xcu"); // a directory in the file's place
    // start() itself expects the ready event, so it checks that the failed write does not stop the
    // engine.
    auto engine = start();
    EXPECT_NE(
        engine->stderr_text().find("uvak-engine : réglages non appliqués au profil : Is a directory (os error 21)\n"),
        std::string::npos)
        << engine->stderr_text();

    // Here the folder "user" cannot even be created, because a plain file has its name. A fresh
    // directory is needed, since the first profile already has that folder.
    ScratchDir other;
    std::ofstream(fs::path(other.root()) / "user") << "a file where the directory should be";
    auto second = ready_engine({{"UVAK_ENGINE_PROFILE", other.root()}});
    // Only the start of the message is compared; the reason after it comes from another failure
    // than the one above.
    EXPECT_NE(second->stderr_text().find("uvak-engine : réglages non appliqués au profil : "), std::string::npos)
        << second->stderr_text();
}

} // namespace
} // namespace uvak::engine::testing
