// Documents on the real LibreOffice of this machine. An engine holds one document for its whole
// life, so each suite is its own process (registered separately with CTest) with one engine and
// one document, created on the fly in a temporary directory.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <signal.h>
#include <thread>

#include "engine_client.hh"
#include "tests/support/eventually.hh"

namespace uvak::engine::testing {
namespace {

namespace fs = std::filesystem;

// The value is passed to each next() call of the start-up loop, so it bounds the silence before
// one frame, and a frame other than "ready" starts the wait again.
constexpr auto startup_limit = 180s;

// Flat ODF keeps a whole document in one XML file, so a test can write it as a plain string.
// Several tests search for the first paragraph's text, and FullDisk cuts at the first "<text:p>"
// and at "</office:text>", so those pieces must stay.
const char* const text_fodt = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text><text:p>Bonjour le monde</text:p><text:p>Deuxième ligne</text:p></office:text></office:body>
</office:document>
)";

// The two page names come back as part_names, and the second page needs visible text because a
// tile of part 1 is painted and must pass drawn().
const char* const slides_fodp = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:body><office:presentation>
  <draw:page draw:name="Ouverture"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="5cm">
   <draw:text-box><text:p>Première diapositive</text:p></draw:text-box></draw:frame></draw:page>
  <draw:page draw:name="Suite"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="5cm">
   <draw:text-box><text:p>Seconde diapositive</text:p></draw:text-box></draw:frame></draw:page>
 </office:presentation></office:body>
</office:document>
)";

// A tile with something drawn: enough opaque pixels that are not near white.
bool drawn(const Bytes& rgba)
{
    // One channel below 160 is enough for an opaque pixel to count: (255, 255, 100, 255) does,
    // while light grey (200, 200, 200, 255) does not. Coloured text therefore counts as well as
    // black.
    std::size_t dark = 0;
    // The bound i + 3 < size keeps all four bytes of a pixel inside the buffer. An empty payload,
    // as after a missing reply, gives zero iterations and so false.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (rgba[i + 3] == 255 && (rgba[i] < 160 || rgba[i + 1] < 160 || rgba[i + 2] < 160))
            ++dark;
    // In a 256 by 256 tile, 50 pixels are under 0.1 % of the 65,536, so a single short line of
    // text passes while a blank page does not.
    return dark >= 50;
}

// One engine on real LibreOffice with a fresh profile, and the requests of a test.
struct RealEngine {
    // `tmp`, when given, is the engine's TMPDIR; `extra` adds to or overrides the variables below.
    explicit RealEngine(const std::string& root, const std::string& tmp = {},
        const std::map<std::string, std::optional<std::string>>& extra = {})
        : profile(root + "/profil")
    {
        EngineSpec spec{ENGINE_PROGRAM, {}, {}};
        spec.env = {
            {"UVAK_ENGINE_PROGRAM_DIR", LIBREOFFICE_PROGRAM_DIR},
            {"UVAK_ENGINE_PROFILE", profile},
            {"UVAK_ENGINE_LANG", std::nullopt},
            {"UVAK_ENGINE_AUTHOR", "Testeuse"},
            {"UVAK_ENGINE_PROFILE_ROOT", std::nullopt},
            {"UVAK_ENGINE_DOC_LANG", std::nullopt},
            {"UVAK_ENGINE_GRAMMAR_URL", std::nullopt},
            // Debian's LibreOffice announces older table sizes.
            {"UVAK_LOK_ANY_LAYOUT", "1"},
        };
        // An empty `tmp` adds no TMPDIR entry to the spec at all, rather than an entry with an
        // empty value.
        if (!tmp.empty())
            spec.env["TMPDIR"] = tmp;
        // These assignments come last, so a name in `extra` replaces both the table's value and
        // the TMPDIR set from `tmp`.
        for (const auto& [name, value] : extra)
            spec.env[name] = value;
        client = std::make_unique<EngineClient>(spec);
        // The loop ends at the "ready" event or when next() yields no frame. In the second case
        // `ready` stays false, and callers must check it before sending requests.
        while (auto frame = client->next(startup_limit)) {
            if (frame->value["event"] == "ready") {
                ready = true;
                break;
            }
        }
    }

    Json call(const Json& request, std::chrono::milliseconds timeout = 60s)
    {
        // Without a reply the result is a JSON string instead of an object, so a comparison with
        // an expected object fails and prints that string.
        auto reply = client->request(request, timeout);
        return reply ? reply->value : Json("pas de réponse");
    }
    ClientFrame frame_of(const Json& request)
    {
        // Unlike call(), this keeps the binary payload that comes with the JSON, which is where a
        // painted tile's pixels are. No reply gives a default frame.
        auto reply = client->request(request, 60s);
        return reply ? *reply : ClientFrame{};
    }
    // The first callback event named `name` whose payload holds `needle`, among the events already
    // received and those still to come.
    std::optional<Json> event(
        const std::string& name, const std::string& needle, std::chrono::milliseconds timeout = 30s)
    {
        // An empty needle is found in every payload, so event(name, "") waits for the name alone.
        // The payload is read only once the first two conditions hold.
        auto matches = [&](const Json& v) {
            return v["event"] == "callback" && v["name"] == name &&
                v["payload"].get<std::string>().find(needle) != std::string::npos;
        };
        // Events that came in while a request awaited its reply are kept in client->events, so
        // they are searched before waiting on the stream.
        for (auto it = client->events.begin(); it != client->events.end(); ++it) {
            if (matches(it->value)) {
                Json found = it->value;
                // Everything up to and including the match is consumed. With events A, B and C and
                // a match on B, only C is left, so the next search cannot find something older
                // than the last match.
                client->events.erase(client->events.begin(), it + 1);
                return found;
            }
        }
        // All the buffered events have been examined without a match, so they are dropped before
        // the wait for new ones.
        client->events.clear();
        // One deadline covers the whole wait. With 30 s allowed and an unrelated frame after 10 s,
        // the next wait gets the remaining 20 s, so a stream of other events cannot prolong it.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            auto frame = client->next(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
            if (!frame)
                break;
            // A frame that does not match is dropped here, so a test waiting for two events has to
            // ask for them in the order they arrive.
            if (matches(frame->value))
                return frame->value;
        }
        return std::nullopt;
    }
    // The whole text of the document, selected with LibreOffice's own command.
    std::string all_text()
    {
        // `notify` makes the end of the command come back as an event. The selection stays in
        // place afterwards, so text typed next replaces the document's content.
        call({{"cmd", "uno"}, {"command", ".uno:SelectAll"}, {"notify", true}});
        // The selection must not be read before the command has run. The result is ignored: if no
        // event comes within 30 s, whatever is selected by then is read.
        event("uno_command_result", ".uno:SelectAll");
        Json selection = call({{"cmd", "selection"}});
        // When the reply has no text, its JSON dump is returned instead, so that a failed search
        // in the caller prints the engine's answer.
        return selection["text"].is_string() ? selection["text"].get<std::string>() : selection.dump();
    }
    // canonical() resolves symbolic links and throws if the directory does not exist, so this is
    // for use once the engine has created its profile. The trailing slash is part of the result; a
    // lock's reported profile is compared without it.
    std::string profile_url() const { return "file://" + fs::canonical(profile).string() + "/"; }

    std::string profile;
    std::unique_ptr<EngineClient> client;
    bool ready = false;
};

// The tests of a suite share one engine and one directory and build on each other in declaration
// order: usually the first loads the document that the later ones paint, edit and save. The two
// statics belong to this base class, so the derived suites use the same pair.
class Suite : public ::testing::Test {
protected:
    // The directory has to come first, because the engine's profile is placed under it.
    static void start()
    {
        dir = std::make_unique<ScratchDir>();
        engine = std::make_unique<RealEngine>(dir->root());
    }
    // This undoes start() in reverse: the engine is asked to quit and is released while its
    // directory still exists, and only then is the directory released. The engine can be null when
    // a suite's setup gave up early.
    static void TearDownTestSuite()
    {
        if (engine)
            engine->call({{"cmd", "quit"}});
        engine.reset();
        dir.reset();
    }
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use `engine`
    // without checking it. What the engine wrote to stderr explains a failed start.
    void SetUp() override { ASSERT_TRUE(engine && engine->ready) << (engine ? engine->client->stderr_text() : ""); }
    static std::string path(const std::string& name) { return dir->path(name); }
    // The text of the named files as a separate LibreOffice, with a profile of its own, prints it.
    static std::string printed_by_separate_office(const std::vector<std::string>& names)
    {
        // The string given to path() carries the options behind the directory name. The shell
        // splits them, so the profile is the folder "lecteur" and --headless and --cat are
        // separate arguments. `timeout` ends a LibreOffice that hangs after 150 s.
        std::string command = "timeout 150 " LIBREOFFICE_PROGRAM_DIR "/soffice -env:UserInstallation=file://" +
            dir->path("lecteur --headless --cat");
        for (const auto& name : names)
            command += " '" + path(name) + "'";
        // Diagnostics are dropped so that the captured output holds what goes to standard output,
        // which the tests search and count in.
        command += " 2>/dev/null";
        std::string printed;
        // If the command cannot be started the result stays empty, and the callers' search for the
        // expected text then fails.
        if (FILE* cat = ::popen(command.c_str(), "r")) {
            char chunk[4096];
            // fread returns 0 at the end of the output, which ends the loop; a shorter last chunk
            // is appended with its real length.
            while (std::size_t n = std::fread(chunk, 1, sizeof chunk, cat))
                printed.append(chunk, n);
            ::pclose(cat);
        }
        return printed;
    }
    // The complete shape of a refused request, for comparison as a whole, so an extra or missing
    // field also fails. The id defaults to null because a request sent without one is answered
    // with a null id.
    static Json failure(const std::string& message, Json id = nullptr)
    {
        return Json{{"error", message}, {"id", id}, {"ok", false}};
    }

    static std::unique_ptr<ScratchDir> dir;
    static std::unique_ptr<RealEngine> engine;
};

std::unique_ptr<ScratchDir> Suite::dir;
std::unique_ptr<RealEngine> Suite::engine;

// ---- a text document

class TextDocument : public Suite {
protected:
    static void SetUpTestSuite() { start(); }
};

// This test has to run first: the later ones in the suite work on the document it loads. It also
// shows that a refused load does not use up the engine's one document.
TEST_F(TextDocument, LoadsAfterRefusingPathsThatAreNotDocuments)
{
    Json not_a_file = engine->call({{"cmd", "load"}, {"path", dir->root()}});
    EXPECT_EQ(not_a_file["ok"], false) << not_a_file;
    Json missing = engine->call({{"cmd", "load"}, {"path", path("absent.odt")}});
    EXPECT_EQ(missing["ok"], false) << missing;
    // After two failed loads the engine must still report that it holds nothing, and not a
    // half-opened document.
    EXPECT_EQ(engine->call({{"cmd", "info"}}), failure("aucun document chargé"));

    dir->write("lettre.fodt", text_fodt);
    Json reply = engine->call({{"cmd", "load"}, {"path", path("lettre.fodt")}, {"id", 1}});
    ASSERT_EQ(reply["ok"], true) << reply;
    EXPECT_EQ(reply["type"], "text");
    EXPECT_EQ(reply["parts"], 1);
    EXPECT_EQ(reply["read_only"], false);
    EXPECT_EQ(reply["locked_by"], nullptr);
    EXPECT_FALSE(reply["pages"].get<std::string>().empty());
    // Sizes are in twips, 1440 to the inch, so 10000 is about 17.6 cm, less than the width of a
    // usual portrait page.
    EXPECT_GT(reply["width"].get<long>(), 10000);
    EXPECT_EQ(engine->call({{"cmd", "info"}})["type"], "text");
}

TEST_F(TextDocument, PaintsATileOfTheText)
{
    // 3840 twips over 256 pixels is 15 twips a pixel, that is 96 pixels to the inch. The tile
    // covers the top left 6.8 cm of the page, where the first paragraph begins.
    auto tile = engine->frame_of(
        {{"cmd", "paint"}, {"px_w", 256}, {"px_h", 256}, {"x", 0}, {"y", 0}, {"w", 3840}, {"h", 3840}});
    EXPECT_EQ(tile.value["px_w"], 256);
    // Four bytes a pixel make 262,144 bytes. The assertion is fatal, so the pixels are looked at
    // only when the size is right.
    ASSERT_EQ(tile.payload.size(), 256u * 256 * 4);
    EXPECT_TRUE(drawn(tile.payload));
}

TEST_F(TextDocument, TypedTextIsReadBack)
{
    // Older events are discarded so that the invalidation awaited below can only have arrived
    // after this point.
    engine->client->events.clear();
    EXPECT_EQ(engine->call({{"cmd", "text"}, {"text", "Salut "}}), (Json{{"id", nullptr}, {"ok", true}}));
    // Input is handled on LibreOffice's own thread after the reply; selecting everything before
    // it lands would make the typed text replace the document.
    EXPECT_TRUE(engine->event("invalidate_tiles", "", 20s));
    std::this_thread::sleep_for(300ms);
    std::string text = engine->all_text();
    // The cursor is still at the start of the freshly loaded document, so the typed words land
    // directly before the first paragraph's text.
    EXPECT_NE(text.find("Salut Bonjour le monde"), std::string::npos) << text;
}

TEST_F(TextDocument, UnoCommandsReportTheirResult)
{
    // The reply only says that the command was accepted; whether it succeeded arrives later as a
    // callback event.
    EXPECT_EQ(engine->call({{"cmd", "uno"}, {"command", ".uno:Bold"}, {"notify", true}}),
        (Json{{"id", nullptr}, {"ok", true}}));
    auto result = engine->event("uno_command_result", ".uno:Bold");
    ASSERT_TRUE(result);
    // The payload is JSON text inside a JSON string, so it has to be parsed a second time to reach
    // its fields.
    EXPECT_EQ(Json::parse((*result)["payload"].get<std::string>())["success"], true);
    EXPECT_EQ((*result)["type"], 16);
    // The colon belongs to the required prefix: ".uno" without it is refused with an error.
    EXPECT_EQ(
        engine->call({{"cmd", "uno"}, {"command", ".uno"}}), failure("seules les commandes .uno: sont acceptées"));
}

TEST_F(TextDocument, SavesCopiesInOtherFormats)
{
    struct Case {
        const char* name;
        Json format;
        std::string start;  // the file's first bytes
        std::string inside; // somewhere in the file
    };
    // DOCX and ODT are both ZIP files starting with "PK", so `inside` tells them apart. An ODF
    // package stores its mimetype entry first and uncompressed, which puts the entry's name and
    // its content side by side in the raw bytes.
    const Case cases[] = {{"copie.docx", "docx", "PK", "word/document.xml"}, {"copie.pdf", "pdf", "%PDF", "/Type"},
        {"copie.odt", nullptr, "PK", "mimetypeapplication/vnd.oasis.opendocument.text"}};
    for (const auto& c : cases) {
        Json request{{"cmd", "save"}, {"path", path(c.name)}};
        // The ODT case sends no format at all, which leaves the choice to the engine with only the
        // path to go by.
        if (!c.format.is_null())
            request["format"] = c.format;
        EXPECT_EQ(engine->call(request), (Json{{"id", nullptr}, {"ok", true}, {"path", path(c.name)}}));
        std::string bytes = ScratchDir::read(path(c.name));
        EXPECT_EQ(bytes.substr(0, c.start.size()), c.start) << c.name;
        EXPECT_NE(bytes.find(c.inside), std::string::npos) << c.name;
    }
    // The copies open again: a separate LibreOffice, with a profile of its own, prints their text.
    std::string printed = printed_by_separate_office({"copie.docx", "copie.odt"});
    // Two files were printed, so the text must occur twice. The second search starts one character
    // after the first hit; otherwise it would find the same one again.
    std::size_t first = printed.find("Bonjour le monde");
    ASSERT_NE(first, std::string::npos) << printed;
    EXPECT_NE(printed.find("Bonjour le monde", first + 1), std::string::npos) << printed;

    // Below a file, no directory can be made.
    Json refused = engine->call({{"cmd", "save"}, {"path", path("copie.pdf/x.odt")}});
    EXPECT_EQ(refused, failure("échec de l'enregistrement vers file://" + dir->path("copie.pdf/x.odt")));
}

TEST_F(TextDocument, SaveAsLocationRefusals)
{
    // The extension alone is enough for the refusal here, and the error repeats the full path.
    EXPECT_EQ(engine->call({{"cmd", "save_as_location"}, {"path", path("image.png")}}),
        failure("format non pris en charge : " + path("image.png")));
    // Only the lock file is written, not the document itself. The target must be refused because
    // of the lock even though no file of that name exists.
    dir->write(".~lock.pris.odt#", "Jean Dupont,u1,h1,01.02.2025 10:11,file:///home/u1/profil;\n");
    EXPECT_EQ(engine->call({{"cmd", "save_as_location"}, {"path", path("pris.odt")}}),
        failure("« pris.odt » est déjà ouvert (u1) : fermez-le d'abord ou choisissez un autre nom."));
    // A refusal must not leave an empty or partial file at the refused path.
    EXPECT_FALSE(fs::exists(path("pris.odt")));
}

TEST_F(TextDocument, SavesUnderANewNameThenInPlaceTwice)
{
    // The upper-case extension checks that the format is recognised whatever the case, and that
    // the reply keeps the name as given. From here on, saving in place means this file.
    Json moved = engine->call({{"cmd", "save_as_location"}, {"path", path("Travail.ODT")}}, 30s);
    ASSERT_EQ(moved, (Json{{"id", nullptr}, {"ok", true}, {"path", path("Travail.ODT")}}));
    EXPECT_EQ(ScratchDir::read(path("Travail.ODT")).substr(0, 2), "PK");

    engine->call({{"cmd", "text"}, {"text", "Encore. "}});
    auto before = fs::last_write_time(path("Travail.ODT"));
    // Both requests are sent without waiting for a reply, so the second is already queued while
    // the first is being handled.
    ASSERT_TRUE(engine->client->send({{"cmd", "save_in_place"}, {"id", 1}}));
    ASSERT_TRUE(engine->client->send({{"cmd", "save_in_place"}, {"id", 2}}));
    std::vector<std::string> order;
    // Four entries are awaited: two replies and two command results. Other events are skipped, and
    // 60 s without a frame fails the test with the order reached so far.
    while (order.size() < 4) {
        auto frame = engine->client->next(60s);
        ASSERT_TRUE(frame) << "order so far: " << ::testing::PrintToString(order);
        const Json& v = frame->value;
        // A frame without "event" is a reply. Among the callbacks, the closing quote in the search
        // text keeps ".uno:SaveAs" from being taken for ".uno:Save".
        if (!v.contains("event"))
            order.push_back("reply " + v["id"].dump() + (v["ok"] == true ? "" : " " + v.dump()));
        else if (v["name"] == "uno_command_result" &&
            v["payload"].get<std::string>().find(".uno:Save\"") != std::string::npos)
            order.push_back("saved");
    }
    // The second request is answered only after the first save has reported its result, so two
    // saves of the same file do not overlap.
    EXPECT_EQ(order, (std::vector<std::string>{"reply 1", "saved", "reply 2", "saved"}));
    // Equality is accepted because two writes close together can carry the same time on a file
    // system with coarse timestamps.
    EXPECT_GE(fs::last_write_time(path("Travail.ODT")), before);
}

// ---- a spreadsheet from a CSV file, with a lock of this engine's own profile

class Spreadsheet : public Suite {
protected:
    static void SetUpTestSuite() { start(); }
};

TEST_F(Spreadsheet, LoadsTheCsvAndRemovesItsOwnLock)
{
    dir->write("clients.csv", "nom;ville;note\n\"Dupont, Jean\";Paris;12\nMartin;Lyon;15\n");
    // The last field names this engine's own profile, which marks the lock as left by itself. A
    // lock with another profile makes the document read-only, as in the Presentation suite.
    dir->write(".~lock.clients.csv#", "Testeuse,moi,ici,01.02.2025 10:11," + engine->profile_url() + ";\n");
    Json reply = engine->call({{"cmd", "load"}, {"path", path("clients.csv")}});
    ASSERT_EQ(reply["ok"], true) << reply;
    EXPECT_EQ(reply["type"], "spreadsheet");
    EXPECT_EQ(reply["locked_by"], nullptr);
    EXPECT_EQ(reply["read_only"], false);
    // The page rectangles are reported for the text document but must be absent here.
    EXPECT_FALSE(reply.contains("pages"));
    // LibreOffice may lock the file again in its own name; the old lock is gone.
    EXPECT_EQ(ScratchDir::read(path(".~lock.clients.csv#")).find("moi"), std::string::npos);
}

TEST_F(Spreadsheet, TheQuotedFieldIsOneCell)
{
    const std::pair<const char*, const char*> cells[] = {{"A2", "Dupont, Jean"}, {"B2", "Paris"}, {"C3", "15"}};
    for (const auto& [cell, text] : cells) {
        Json go{{"cmd", "uno"}, {"command", ".uno:GoToCell"}, {"notify", true},
            {"args", {{"ToPoint", {{"type", "string"}, {"value", cell}}}}}};
        // The move runs after the reply, so its result is awaited before the selection is read;
        // otherwise the text could be that of the previous cell.
        engine->call(go);
        engine->event("uno_command_result", ".uno:GoToCell");
        Json selection = engine->call({{"cmd", "selection"}});
        std::string got = selection["text"].is_string() ? selection["text"].get<std::string>() : "";
        // The selected text may end in a line break that is not part of the cell, so trailing ones
        // are removed before comparing.
        while (!got.empty() && (got.back() == '\n' || got.back() == '\r'))
            got.pop_back();
        EXPECT_EQ(got, text) << cell;
    }
}

TEST_F(Spreadsheet, PaintsATileOfTheCells)
{
    auto tile = engine->frame_of(
        {{"cmd", "paint"}, {"px_w", 256}, {"px_h", 256}, {"x", 0}, {"y", 0}, {"w", 3840}, {"h", 3840}});
    ASSERT_EQ(tile.payload.size(), 256u * 256 * 4);
    EXPECT_TRUE(drawn(tile.payload));
}

TEST_F(Spreadsheet, SavesAsASpreadsheetFile)
{
    Json reply = engine->call({{"cmd", "save_as_location"}, {"path", path("clients.ods")}}, 30s);
    EXPECT_EQ(reply, (Json{{"id", nullptr}, {"ok", true}, {"path", path("clients.ods")}}));
    // The type is readable in the raw bytes because an ODF package stores its mimetype entry
    // uncompressed. It shows that the CSV was really converted and not just copied under a new
    // name.
    EXPECT_NE(ScratchDir::read(path("clients.ods")).find("application/vnd.oasis.opendocument.spreadsheet"),
        std::string::npos);
}

// ---- a presentation that someone else has open

class Presentation : public Suite {
protected:
    static void SetUpTestSuite() { start(); }
};

TEST_F(Presentation, OpensReadOnlyWithItsOwner)
{
    dir->write("diapos.fodp", slides_fodp);
    dir->write(".~lock.diapos.fodp#", "Jean Dupont,u1,h1,01.02.2025 10:11,file:///home/u1/profil;\n");
    Json reply = engine->call({{"cmd", "load"}, {"path", path("diapos.fodp")}});
    ASSERT_EQ(reply["ok"], true) << reply;
    EXPECT_EQ(reply["type"], "presentation");
    EXPECT_EQ(reply["read_only"], true);
    // The lock's fields are separated by commas: a display name, the user, the host, the date and
    // the profile. The reply carries the last four, without the closing semicolon.
    EXPECT_EQ(reply["locked_by"],
        (Json{{"date", "01.02.2025 10:11"}, {"host", "h1"}, {"profile", "file:///home/u1/profil"}, {"user", "u1"}}));
    EXPECT_EQ(reply["part_names"], (Json{"Ouverture", "Suite"}));
    EXPECT_EQ(reply["part_hashes"].size(), 2u);
    // Somebody else's lock must survive the load, since removing it would let others believe the
    // file is free.
    EXPECT_TRUE(fs::exists(path(".~lock.diapos.fodp#")));
}

TEST_F(Presentation, ChangesPartAndPaintsIt)
{
    // Parts are numbered from 0, so part 1 is the second slide.
    EXPECT_EQ(engine->call({{"cmd", "set_part"}, {"part", 1}})["part"], 1);
    // 7680 twips are about 13.5 cm, at 30 twips a pixel. The slide's text frame starts 2 cm from
    // the left and the top, so its beginning falls inside the tile.
    auto tile = engine->frame_of(
        {{"cmd", "paint"}, {"px_w", 256}, {"px_h", 256}, {"x", 0}, {"y", 0}, {"w", 7680}, {"h", 7680}, {"part", 1}});
    ASSERT_EQ(tile.payload.size(), 256u * 256 * 4);
    EXPECT_TRUE(drawn(tile.payload));
}

// ---- a password-protected document, made by a first engine and opened by a second

class Password : public Suite {
protected:
    static void SetUpTestSuite()
    {
        dir = std::make_unique<ScratchDir>();
        {
            // The inner block ends the maker before the second engine starts, so the file is
            // opened by a process that never knew its password.
            RealEngine maker(dir->path("a"));
            // Returning here leaves `engine` null, which makes SetUp fail each test of the suite.
            if (!maker.ready)
                return;
            dir->write("source.fodt", text_fodt);
            Json loaded = maker.call({{"cmd", "load"}, {"path", path("source.fodt")}});
            if (loaded["ok"] != true)
                std::fprintf(stderr, "source.fodt : %s\n", loaded.dump().c_str());
            // "writer8" is LibreOffice's name for the ODF text filter. The password goes in as an
            // argument of the command, so no dialog has to ask for it.
            Json args{{"URL", {{"type", "string"}, {"value", "file://" + path("secret.odt")}}},
                {"FilterName", {{"type", "string"}, {"value", "writer8"}}},
                {"Password", {{"type", "string"}, {"value", "sésame"}}}};
            maker.call({{"cmd", "uno"}, {"command", ".uno:SaveAs"}, {"args", args}});
            // The command runs on LibreOffice's own thread, which writes a temporary file and renames it.
            EXPECT_TRUE(test_support::eventually(
                "the saved secret.odt", [] { return fs::exists(path("secret.odt")); }, 60s, 100ms));
            // Seeing the file does not prove that the command has ended, so there is a pause
            // before the engine is told to quit.
            std::this_thread::sleep_for(500ms);
            maker.call({{"cmd", "quit"}});
            maker.client->wait(30s);
        }
        // The second engine gets a profile root of its own, so nothing the first one stored in its
        // profile can help it open the file.
        engine = std::make_unique<RealEngine>(dir->path("b"));
    }
};

TEST_F(Password, AskedThroughTheOfficeCallback)
{
    ASSERT_TRUE(fs::exists(path("secret.odt")));
    struct Case {
        Json password;
        const char* error;
    };
    // An empty password counts as none and gives the "required" error; a wrong one gives the
    // "incorrect" error. A caller can thus tell whether to ask or to ask again.
    const Case cases[] = {{"", "mot de passe requis"}, {"faux", "mot de passe incorrect"}};
    for (const auto& c : cases) {
        // Clearing first makes sure that the request for a password seen below belongs to this
        // load and not to the previous case.
        engine->client->events.clear();
        EXPECT_EQ(
            engine->call({{"cmd", "load"}, {"path", path("secret.odt")}, {"password", c.password}}), failure(c.error));
        bool asked = false;
        // The events of the load were buffered while its reply was awaited. The parent must see
        // "password_requested" and not LibreOffice's own callback.
        for (auto& e : engine->client->events) {
            EXPECT_NE(e.value["name"], "document_password") << "never forwarded as a callback";
            asked = asked || e.value["event"] == "password_requested";
        }
        EXPECT_TRUE(asked) << c.password;
    }
    // The same engine opens the document after two failed attempts, so a refused password does not
    // block a later correct one.
    Json reply = engine->call({{"cmd", "load"}, {"path", path("secret.odt")}, {"password", "sésame"}});
    ASSERT_EQ(reply["ok"], true) << reply;
    EXPECT_NE(engine->all_text().find("Bonjour le monde"), std::string::npos);
}

// A copy of a protected document is protected too, or refused: a separate engine, knowing no
// password, must be asked for one.
TEST_F(Password, CopiesKeepTheProtectionOrAreRefused)
{
    // The document is normally loaded by the previous test. This covers a run of this test alone,
    // or one after that test failed before loading.
    if (engine->call({{"cmd", "info"}})["ok"] != true) {
        ASSERT_EQ(engine->call({{"cmd", "load"}, {"path", path("secret.odt")}, {"password", "sésame"}})["ok"], true);
    }
    // The target already exists with unprotected content, so the save has to replace a file and
    // not merely create one.
    dir->write("copie.odt", "ancien contenu");
    for (const char* name : {"copie.odt", "copie.doc"}) {
        EXPECT_EQ(engine->call({{"cmd", "save_as_location"}, {"path", path(name)}}, 120s),
            (Json{{"id", nullptr}, {"ok", true}, {"path", path(name)}}));
    }
    // These three formats are refused for a protected document, because the copy would otherwise
    // hold its text in the clear. The refusal must come before anything is written, as the check
    // for the file shows.
    for (std::string format : {"docx", "rtf", "txt"}) {
        std::string name = path("copie." + format);
        EXPECT_EQ(engine->call({{"cmd", "save_as_location"}, {"path", name}}),
            failure("protection par mot de passe impossible au format " + format + " : " + name));
        EXPECT_FALSE(fs::exists(name)) << name;
    }

    // The copies are read by a separate LibreOffice, with a profile of its own: the plain source
    // prints its text, the protected copy nothing.
    std::string printed = printed_by_separate_office({"source.fodt", "copie.doc"});
    // The plain source is the control: its one occurrence proves that the reader works, so the
    // lack of a second one means that the protected copy gave nothing.
    std::size_t first = printed.find("Bonjour le monde");
    ASSERT_NE(first, std::string::npos) << printed;
    EXPECT_EQ(printed.find("Bonjour le monde", first + 1), std::string::npos) << printed;

    // A separate engine is asked for the password of the ODF copy, and reads it with it.
    RealEngine reader(dir->path("c"));
    ASSERT_TRUE(reader.ready) << reader.client->stderr_text();
    EXPECT_EQ(reader.call({{"cmd", "load"}, {"path", path("copie.odt")}}), failure("mot de passe requis"));
    Json opened = reader.call({{"cmd", "load"}, {"path", path("copie.odt")}, {"password", "sésame"}});
    ASSERT_EQ(opened["ok"], true) << opened;
    EXPECT_NE(reader.all_text().find("Bonjour le monde"), std::string::npos);
    reader.call({{"cmd", "quit"}});

    // The old binary format's filter asks for the password by file name rather than URL: the answer
    // still reaches it, and the engine survives a load without the password or with a wrong one.
    RealEngine old_format(dir->path("d"));
    ASSERT_TRUE(old_format.ready) << old_format.client->stderr_text();
    EXPECT_EQ(old_format.call({{"cmd", "load"}, {"path", path("copie.doc")}}), failure("mot de passe requis"));
    EXPECT_EQ(old_format.call({{"cmd", "load"}, {"path", path("copie.doc")}, {"password", "faux"}}),
        failure("mot de passe incorrect"));
    opened = old_format.call({{"cmd", "load"}, {"path", path("copie.doc")}, {"password", "sésame"}});
    ASSERT_EQ(opened["ok"], true) << opened;
    EXPECT_NE(old_format.all_text().find("Bonjour le monde"), std::string::npos);
    old_format.call({{"cmd", "quit"}});
}

// ---- a long text saved to a disk too small for it

class FullDisk : public Suite {
protected:
    // The document is generated and loaded once, while there is still room, and the small disk is
    // mounted only in the test itself.
    static void SetUpTestSuite()
    {
        start();
        std::string paragraphs;
        // The fixed seed gives the same text on every run, so the file sizes are reproducible.
        std::uint32_t seed = 7;
        // This yields 18,000 words and about 144,000 letters. At roughly 4.7 bits for a random
        // letter, they take some 85 kB even when well compressed, more than the 64 kB disk.
        for (int p = 0; p < 300; ++p) {
            paragraphs += "<text:p>";
            for (int w = 0; w < 60; ++w) {
                // Words that do not repeat, so that no format compresses the text below the disk's size.
                for (int c = 0, n = 2 + static_cast<int>(seed % 8); c < n; ++c) {
                    // The unsigned product wraps modulo 2^32, as this generator needs. From seed 7
                    // it gives 3429651764, whose upper half is 52332; modulo 26 that is 20, the
                    // letter 'u'.
                    seed = seed * 1103515245u + 12345u;
                    paragraphs += static_cast<char>('a' + (seed >> 16) % 26);
                }
                paragraphs += ' ';
            }
            paragraphs += "</text:p>";
        }
        std::string text(text_fodt);
        // The cut runs from the first paragraph up to the closing tag, which stays, so both
        // original paragraphs give way to the generated ones and the rest of the XML is kept.
        text.replace(text.find("<text:p>"), text.find("</office:text>") - text.find("<text:p>"), paragraphs);
        dir->write("long.fodt", text);
        if (engine && engine->ready)
            loaded = engine->call({{"cmd", "load"}, {"path", path("long.fodt")}})["ok"] == true;
    }
    // The outcome of the load is kept for the test to assert on, and stays false if the engine
    // never became ready.
    static inline bool loaded = false;
};

TEST_F(FullDisk, SavesFailCleanlyAndKeepTheOldFiles)
{
    ASSERT_TRUE(loaded);
    // Mounting needs root, so other users skip the test after the load has been checked.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    std::string full = path("plein");
    fs::create_directories(full);
    ASSERT_EQ(std::system(("mount -t tmpfs -o size=64k tmpfs '" + full + "'").c_str()), 0);
    // The destructor unmounts on every way out of the test, a fatal assertion included, and so
    // before the suite's directory is released. It is declared only after the mount has succeeded.
    struct Unmount {
        std::string dir;
        ~Unmount() { (void)std::system(("umount '" + dir + "'").c_str()); }
    } unmount{full};

    struct Case {
        const char* cmd;
        const char* name;
        Json format;
    };
    // Text and the old word-processor format are the filters that ignore write errors.
    const Case cases[] = {{"save", "a.txt", "txt"}, {"save", "b.doc", "doc"}, {"save", "c.odt", nullptr},
        {"save_as_location", "d.txt", nullptr}, {"save_as_location", "e.doc", nullptr},
        {"save_as_location", "f.odt", nullptr}};
    for (const auto& c : cases)
        dir->write("plein/" + std::string(c.name), "ancien contenu");
    // Each save must fail with the reason spelled out, whether the filter reports the write error
    // or not, and whether it is a copy or a change of location.
    for (const auto& c : cases) {
        Json request{{"cmd", c.cmd}, {"path", full + "/" + c.name}};
        if (!c.format.is_null())
            request["format"] = c.format;
        EXPECT_EQ(engine->call(request, 120s),
            failure("échec de l'enregistrement vers file://" + full + "/" + c.name + " : espace disque insuffisant"))
            << c.cmd << " " << c.name;
    }
    // Each name gets a mark if its content differs, for instance "b.doc changé". One comparison
    // then catches overwritten files, deleted files and leftover temporary ones.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(full)) {
        std::string name = entry.path().filename().string();
        left.push_back(name + (ScratchDir::read(entry.path()) == "ancien contenu" ? "" : " changé"));
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.txt", "b.doc", "c.odt", "d.txt", "e.doc", "f.odt"}))
        << "old contents intact, no temporary file";

    // Where there is room, the same document saves.
    EXPECT_EQ(engine->call({{"cmd", "save_as_location"}, {"path", path("long.txt")}}, 120s)["ok"], true);
    // 64 << 10 is 65,536 bytes, the size of the small disk. A larger file confirms that the text
    // really could not have fitted there.
    EXPECT_GT(fs::file_size(path("long.txt")), 64u << 10);
}

// ---- LibreOffice's own work between requests

class Events : public Suite {
protected:
    static void SetUpTestSuite() { start(); }
};

// Each wait below is on the event stream alone: no request follows the one that caused the event.
TEST_F(Events, ArriveWithoutAFurtherRequest)
{
    std::string pages;
    // Each paragraph uses a style with a page break before it, so 300 paragraphs make 300 pages
    // whatever the fonts.
    for (int page = 1; page <= 300; ++page)
        pages += "<text:p text:style-name=\"Saut\">Page " + std::to_string(page) + "</text:p>";
    dir->write("pages.fodt",
        R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles><style:style style:name="Saut" style:family="paragraph">
  <style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>
 <office:body><office:text>)" +
            pages + "</office:text></office:body></office:document>\n");
    Json loaded = engine->call({{"cmd", "load"}, {"path", path("pages.fodt")}}, 120s);
    ASSERT_EQ(loaded["ok"], true) << loaded;
    // LibreOffice's progress of the load reaches the parent while the load runs.
    std::vector<std::string> progress;
    // rfind with position 0 tests for a prefix. Events without a name give an empty string, which
    // does not match.
    for (const auto& e : engine->client->events)
        if (std::string name = e.value.value("name", ""); name.rfind("status_indicator_", 0) == 0)
            progress.push_back(name);
    // Three entries are the least for a start, one value and a finish; the fatal check also
    // protects the indexing that follows.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), "status_indicator_start");
    EXPECT_EQ(progress[1], "status_indicator_set_value");
    EXPECT_EQ(progress.back(), "status_indicator_finish");
    const std::string& rectangles = loaded["pages"].get_ref<const std::string&>();
    // Semicolons stand between the page rectangles, so 300 pages have 299 of them and one is
    // added.
    EXPECT_EQ(std::count(rectangles.begin(), rectangles.end(), ';') + 1, 300) << "laid out before the reply";

    EXPECT_EQ(engine->call({{"cmd", "text"}, {"text", "Bonjour fote "}})["ok"], true);
    EXPECT_TRUE(engine->event("invalidate_tiles", ""));

    EXPECT_EQ(engine->call({{"cmd", "uno"}, {"command", ".uno:Italic"}, {"notify", true}})["ok"], true);
    EXPECT_TRUE(engine->event("uno_command_result", ".uno:Italic"));

    std::string lines;
    for (int line = 0; line < 2000; ++line)
        lines += "Une ligne collée de plus, assez longue pour passer à la ligne suivante de la page.\n";
    EXPECT_EQ(engine->call({{"cmd", "paste"}, {"data", lines}})["pasted"], true);
    // The height from the load reply is the baseline that the pasted lines have to exceed.
    const long height = loaded["height"].get<long>();
    bool taller = false;
    // The size may be announced several times while the layout goes on, so announcements that are
    // not yet taller are passed over. Each one has 60 s to come.
    while (!taller) {
        auto size = engine->event("document_size_changed", ", ", 60s);
        ASSERT_TRUE(size) << "the pasted lines' pages never announced";
        const std::string& payload = (*size)["payload"].get_ref<const std::string&>();
        // The payload reads "width, height". For "12240, 5000000" the part after the comma is "
        // 5000000", and stol skips the leading space.
        taller = std::stol(payload.substr(payload.find(',') + 1)) > height;
    }
}

// A misspelt French word typed into a text is underlined by LibreOffice's own idle checking, in the
// engine's own languages (Québec French for documents): red in a tile painted once LibreOffice has gone
// quiet, with no request in between.
TEST(Spelling, TypedWordsAreUnderlinedWithoutAFurtherRequest)
{
    // Without the dictionary no word would be underlined, and the test would fail later with a
    // misleading message.
    ASSERT_TRUE(fs::exists("/usr/share/hunspell/fr_CA.dic")) << "the French dictionaries (hunspell-fr) are missing";
    ScratchDir root;
    root.write("lettre.fodt", text_fodt);
    // The engine is declared after the directory, so it is destroyed first, while its profile and
    // document still exist.
    RealEngine engine(root.root());
    ASSERT_TRUE(engine.ready) << engine.client->stderr_text();
    ASSERT_EQ(engine.call({{"cmd", "load"}, {"path", root.path("lettre.fodt")}})["ok"], true);
    // 3840 twips over 256 pixels is 15 twips a pixel, the same scale as the tile painted at the
    // end.
    engine.call(
        {{"cmd", "client_zoom"}, {"tile_px_w", 256}, {"tile_px_h", 256}, {"tile_twip_w", 3840}, {"tile_twip_h", 3840}});
    engine.call({{"cmd", "visible_area"}, {"x", 0}, {"y", 0}, {"w", 20000}, {"h", 20000}});
    engine.call({{"cmd", "text"}, {"text", "Une fote d'ortografe "}});
    // Frames are read and dropped until none has come for 3 s, which is taken as LibreOffice
    // having gone quiet. No request is sent meanwhile, so the checking has to run by itself.
    while (engine.client->next(3s)) {}
    // A wide strip, 7680 by 1920 twips starting 1000 below the top edge, is painted to catch the
    // first line together with the space under it.
    auto tile = engine.frame_of(
        {{"cmd", "paint"}, {"px_w", 512}, {"px_h", 128}, {"x", 0}, {"y", 1000}, {"w", 7680}, {"h", 1920}});
    std::size_t red = 0;
    // Strong red with little green and blue singles out the underline: black text fails the first
    // test, white paper the second.
    for (std::size_t i = 0; i + 3 < tile.payload.size(); i += 4)
        if (tile.payload[i] > 180 && tile.payload[i + 1] < 80 && tile.payload[i + 2] < 80 && tile.payload[i + 3] == 255)
            ++red;
    EXPECT_GE(red, 20u) << "the wavy underline of the misspelt words";
    engine.call({{"cmd", "quit"}});
}

// ---- old spreadsheet formats whose filter has an options dialog

// A Lotus worksheet: records of a 16-bit type and length, then their data, little-endian.
std::string lotus_worksheet()
{
    // For the 20-byte label of type 0x0F the header is 0F 00 14 00, low byte first, and the data
    // follows. A record with empty data is its four header bytes alone.
    auto record = [](std::uint16_t type, const std::string& data) {
        std::string out{char(type & 0xFF), char(type >> 8), char(data.size() & 0xFF), char(data.size() >> 8)};
        return out + data;
    };
    // The explicit length 5 is needed because the bytes contain zeros, at which a plain C string
    // would end. The closing zero is appended separately for the same reason.
    std::string label = std::string("\xFF\0\0\0\0", 5) + "'Bonjour Lotus" + std::string(1, '\0');
    return record(0x00, "\x04\x04") + record(0x0F, label) + record(0x01, "");
}

TEST(OldSpreadsheets, OpenWithoutTheirOptionsDialog)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"feuille.wks", lotus_worksheet()},
        {"feuille.dif",
            "TABLE\n0,1\n\"\"\nVECTORS\n0,1\n\"\"\nTUPLES\n0,1\n\"\"\nDATA\n0,0\n\"\"\n-1,0\nBOT\n1,0\n"
            "\"Bonjour DIF\"\n-1,0\nEOD\n"},
    };
    // Each file gets its own engine, since an engine holds one document.
    for (const auto& c : cases) {
        ScratchDir root;
        root.write(c.name, c.bytes);
        RealEngine engine(root.root());
        ASSERT_TRUE(engine.ready) << engine.client->stderr_text();
        Json reply = engine.call({{"cmd", "load"}, {"path", root.path("") + c.name}});
        // Nobody is there to answer a dialog, so a load that opened one would get no reply in
        // time; the spreadsheet type in the reply shows that the filter ran through.
        EXPECT_EQ(reply["type"], "spreadsheet") << c.name << " " << reply;
        auto tile = engine.frame_of(
            {{"cmd", "paint"}, {"px_w", 256}, {"px_h", 256}, {"x", 0}, {"y", 0}, {"w", 3840}, {"h", 3840}});
        EXPECT_TRUE(drawn(tile.payload)) << c.name << ": the label is in the first cell";
        engine.call({{"cmd", "quit"}});
    }
}

// ---- what an engine leaves behind, however it ends

// The entries of a folder, sorted.
std::vector<std::string> entries(const std::string& dir)
{
    // With the error code, a missing folder gives an empty list instead of an exception. Sorting
    // is needed because the order of a directory listing is unspecified.
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Leftovers, NoTemporaryFileOutlivesTheEngine)
{
    struct Case {
        const char* way;
        std::function<void(EngineClient&)> end;
        // An orderly end gives 0 and a signal gives 128 plus its number, so SIGTERM, number 15, is
        // expected as 143.
        int status; // as `wait` gives it
    };
    const Case cases[] = {
        {"quit",
            [](EngineClient& c) {
                c.request({{"cmd", "quit"}});
            },
            0},
        {"end of input", [](EngineClient& c) { c.close_input(); }, 0},
        {"unreadable frame", [](EngineClient& c) { c.send_raw(std::string("\x05\0\0\0\0\0\0\0{{{{{", 13)); }, 0},
        {"parent gone",
            [](EngineClient& c) {
                // The reading side is closed first and a request sent next, so the engine finds
                // its parent gone when it tries to write the reply.
                c.close_output(), c.send({{"cmd", "hello"}});
            },
            0},
        {"SIGTERM", [](EngineClient& c) { ::kill(c.pid(), SIGTERM); }, 128 + SIGTERM},
    };
    for (const auto& c : cases) {
        ScratchDir root;
        // The engine's TMPDIR is a folder holding nothing else, apart from the document and the
        // profile, so its entries can simply be counted.
        const std::string tmp = root.path("tmp");
        fs::create_directories(tmp);
        root.write("lettre.fodt", text_fodt);
        RealEngine engine(root.root(), tmp);
        ASSERT_TRUE(engine.ready) << c.way << engine.client->stderr_text();
        ASSERT_EQ(engine.call({{"cmd", "load"}, {"path", root.path("lettre.fodt")}})["ok"], true) << c.way;
        // Checking that the folder is in use while the engine runs gives the final check its
        // meaning: an empty folder at the end then means it was cleaned.
        EXPECT_EQ(entries(tmp).size(), 1u) << c.way << ": LibreOffice's files in the engine's own folder";
        c.end(*engine.client);
        // As a parent does: its events keep coming until the engine ends, and a parent that stopped
        // reading would leave LibreOffice blocked on a full pipe.
        engine.client->read_to_end(60s);
        EXPECT_EQ(engine.client->wait(60s), c.status) << c.way;
        // The folder is looked at only after wait() has returned, because the engine may remove
        // its files up to the moment it exits.
        EXPECT_EQ(entries(tmp), std::vector<std::string>{}) << c.way;
    }
}

// An engine killed in the middle of a request leaves its lock and its temporary folder: the next
// engine of this machine takes neither for someone else's, while it keeps a live engine's lock.
TEST(Leftovers, AKilledEnginesLockAndFolderAreCleared)
{
    ScratchDir root;
    const std::string tmp = root.path("tmp"), doc = root.write("lettre.fodt", text_fodt);
    fs::create_directories(tmp);
    const std::string lock = root.path(".~lock.lettre.fodt#");
    {
        // The three engines share the document and the temporary folder but have separate
        // profiles, and the lock names its owner by profile.
        RealEngine first(root.path("a"), tmp);
        ASSERT_TRUE(first.ready) << first.client->stderr_text();
        ASSERT_EQ(first.call({{"cmd", "load"}, {"path", doc}})["ok"], true);
        ASSERT_TRUE(fs::exists(lock));
        {
            // This engine opens the document while the first is still running, so it must respect
            // the lock and report its owner.
            RealEngine live(root.path("b"), tmp);
            ASSERT_TRUE(live.ready);
            Json reply = live.call({{"cmd", "load"}, {"path", doc}});
            EXPECT_EQ(reply["read_only"], true) << reply;
            // The lock holds the profile without the trailing slash that profile_url() adds, so
            // the last character is cut off.
            EXPECT_EQ(reply["locked_by"]["profile"], first.profile_url().substr(0, first.profile_url().size() - 1))
                << reply;
            live.call({{"cmd", "quit"}});
            // This engine leaves in the normal way. The checks after the block show that it
            // removed neither the first engine's lock nor that engine's folder.
            EXPECT_EQ(live.client->wait(60s), 0);
        }
        std::string lines(200000, 'x');
        // The request is sent without waiting for its reply, so the kill on the next line can
        // strike while the large paste is being handled.
        ASSERT_TRUE(first.client->send({{"cmd", "paste"}, {"data", lines}}));
        ::kill(first.client->pid(), SIGKILL);
        // SIGKILL is signal 9, so 137 is expected. It cannot be caught, so the engine has no
        // chance to clean up.
        EXPECT_EQ(first.client->wait(60s), 128 + SIGKILL);
    }
    ASSERT_TRUE(fs::exists(lock));
    EXPECT_EQ(entries(tmp).size(), 1u) << "the killed engine's folder";

    RealEngine next(root.path("c"), tmp);
    ASSERT_TRUE(next.ready);
    // The count is 1 as before, but the folder is another one: the new engine made its own, so the
    // killed engine's must have been removed at start-up.
    EXPECT_EQ(entries(tmp).size(), 1u) << "only the new engine's own folder";
    // A damaged file fails cleanly and leaves the engine ready for the document.
    root.write("abime.docx", std::string("PK\x03\x04", 4) + std::string(3000, '\x7f'));
    // The file begins like a ZIP archive but holds no valid content. The load must be answered
    // with an error and must not use up the engine's one document.
    Json damaged = next.call({{"cmd", "load"}, {"path", root.path("abime.docx")}});
    EXPECT_EQ(damaged["ok"], false) << damaged;
    // The lock's owner is dead, so the document must open for writing with no owner reported,
    // unlike in the load made while that owner was running.
    Json reply = next.call({{"cmd", "load"}, {"path", doc}});
    EXPECT_EQ(reply["read_only"], false) << reply;
    EXPECT_EQ(reply["locked_by"], nullptr) << reply;
    next.call({{"cmd", "quit"}});
    EXPECT_EQ(next.client->wait(60s), 0);
    // Neither the killed engine's lock nor one made by this engine may remain after an orderly
    // exit.
    EXPECT_FALSE(fs::exists(lock)) << "no stale lock";
    EXPECT_EQ(entries(tmp), std::vector<std::string>{});
}

} // namespace
} // namespace uvak::engine::testing
