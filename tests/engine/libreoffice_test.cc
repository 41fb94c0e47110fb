// uvak-engine on the real LibreOffice of this machine: one engine for the whole binary (start-up
// takes seconds), a fresh profile, and frames spoken by the test client.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine_client.hh"

namespace uvak::engine::testing {
namespace {

// Every test of the suite talks to the same engine process, started once in SetUpTestSuite, so
// what one test does stays visible to the next. GoogleTest runs tests in the order they are
// defined unless told to shuffle; the test that sends quit therefore has to stay at the end.
class RealEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Created before the spec, which names a folder inside it.
        profile = std::make_unique<ScratchDir>();
        EngineSpec spec{ENGINE_PROGRAM, {}, {}};
        spec.env = {
            {"UVAK_ENGINE_PROGRAM_DIR", LIBREOFFICE_PROGRAM_DIR},
            {"UVAK_ENGINE_PROFILE", profile->path("profil")},
            {"UVAK_ENGINE_LANG", std::nullopt},
            {"UVAK_ENGINE_AUTHOR", "Testeur"},
            {"UVAK_ENGINE_PROFILE_ROOT", std::nullopt},
            {"UVAK_ENGINE_DOC_LANG", std::nullopt},
            {"UVAK_ENGINE_GRAMMAR_URL", std::nullopt},
            // Debian's LibreOffice announces older table sizes.
            {"UVAK_LOK_ANY_LAYOUT", "1"},
        };
        engine = std::make_unique<EngineClient>(spec);
        // The ready frame is taken off the stream here, once, and kept for the tests; none of them
        // can read it again from the engine.
        ready = engine->next(120s);
    }
    static void TearDownTestSuite()
    {
        // The client goes before the directory, because the engine's profile lies inside it.
        engine.reset();
        profile.reset();
    }

    // These are static because GoogleTest builds a new fixture object for each test, and an
    // ordinary member would not outlive the first one.
    static std::unique_ptr<ScratchDir> profile;
    static std::unique_ptr<EngineClient> engine;
    static std::optional<ClientFrame> ready;
};

std::unique_ptr<ScratchDir> RealEngine::profile;
std::unique_ptr<EngineClient> RealEngine::engine;
std::optional<ClientFrame> RealEngine::ready;

TEST_F(RealEngine, AnnouncesItselfReady)
{
    // An assertion rather than an expectation, since the lines below dereference the optional.
    ASSERT_TRUE(ready) << engine->stderr_text();
    EXPECT_EQ(ready->value["event"], "ready");
    ASSERT_TRUE(ready->value["libreoffice"].is_string());
    // In the ready event the version is a string that itself holds JSON, hence the second parse;
    // the reply to hello carries it as an object.
    auto info = Json::parse(ready->value["libreoffice"].get<std::string>());
    EXPECT_EQ(info["ProductName"], "UvakOffice") << "the profile's product name is in use";
    EXPECT_FALSE(info["ProductVersion"].get<std::string>().empty());
    std::string log = engine->stderr_text();
    EXPECT_NE(log.find("uvak-engine 0.2.0-beta.2 : démarrage de LibreOffice (" LIBREOFFICE_PROGRAM_DIR ")\n"),
        std::string::npos)
        << log;
    // The search stops at the opening brace because the version text depends on the installed
    // LibreOffice.
    EXPECT_NE(log.find("uvak-engine : LibreOffice initialisé ({"), std::string::npos) << log;
    ::testing::Test::RecordProperty("libreoffice", ready->value["libreoffice"].get<std::string>());
}

TEST_F(RealEngine, WroteTheProfileSettings)
{
    ASSERT_TRUE(ready);
    // The file is searched for fragments instead of being compared whole, so other settings may
    // stand beside these.
    const std::string text = ScratchDir::read(profile->path("profil/user/registrymodifications.xcu"));
    for (const char* expected :
        {
            R"(<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooName" oor:op="fuse"><value>UvakOffice</value></prop></item>)",
            R"(<item oor:path="/org.openoffice.Office.Linguistic/General"><prop oor:name="DefaultLocale" oor:op="fuse"><value>fr-CA</value></prop></item>)",
            R"(<prop oor:name="UIComponent" oor:op="fuse"><value></value></prop></item>)",
            R"(<item oor:path="/org.openoffice.Office.Linguistic/GrammarChecking/LanguageTool"><prop oor:name="IsEnabled" oor:op="fuse"><value>false</value></prop></item>)",
        }) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

TEST_F(RealEngine, SaysHello)
{
    ASSERT_TRUE(ready);
    auto reply = engine->request({{"cmd", "hello"}, {"id", "abc"}});
    ASSERT_TRUE(reply) << engine->stderr_text();
    EXPECT_EQ(reply->value["ok"], true);
    EXPECT_EQ(reply->value["id"], "abc");
    EXPECT_EQ(reply->value["engine"], "0.2.0-beta.2");
    EXPECT_TRUE(reply->value["libreoffice"].is_object());
    // rfind with position 0 can match only at the very start, so a result of 0 means the text
    // begins with this prefix. It also pins the order of the keys.
    EXPECT_EQ(reply->json_text.rfind(R"({"engine":"0.2.0-beta.2","id":"abc","libreoffice":{)", 0), 0u)
        << reply->json_text;
    EXPECT_TRUE(reply->payload.empty());
}

TEST_F(RealEngine, AnswersMalformedRequests)
{
    ASSERT_TRUE(ready);
    // A request without an id is answered with a null id; otherwise the id comes back unchanged,
    // whether number, array or object.
    struct Case {
        Json request;
        Json expected;
    } cases[] = {
        {Json::array({1, 2}), {{"error", "champ cmd manquant"}, {"id", nullptr}, {"ok", false}}},
        {Json{{"id", 4}}, {{"error", "champ cmd manquant"}, {"id", 4}, {"ok", false}}},
        {Json{{"cmd", 12}, {"id", {1, 2}}}, {{"error", "champ cmd manquant"}, {"id", {1, 2}}, {"ok", false}}},
        {Json{{"cmd", "paint_everything"}, {"id", {{"k", "v"}}}},
            {{"error", "commande inconnue : paint_everything"}, {"id", {{"k", "v"}}}, {"ok", false}}},
    };
    // One engine answers all the cases in turn, which also shows that a bad request does not end
    // it.
    for (const auto& c : cases) {
        auto reply = engine->request(c.request);
        ASSERT_TRUE(reply) << c.request.dump();
        EXPECT_EQ(reply->value, c.expected) << c.request.dump();
    }
}

// Last: it ends the shared engine.
TEST_F(RealEngine, ZzQuitsCleanly)
{
    ASSERT_TRUE(ready);
    ASSERT_TRUE(engine->send({{"cmd", "quit"}, {"id", 7}}));
    // Sent before the reply to quit is read, so that the engine has a further request it must
    // leave unanswered.
    ASSERT_TRUE(engine->send({{"cmd", "hello"}, {"id", 8}}));
    auto reply = engine->next(60s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->json_text, R"({"bye":true,"id":7,"ok":true})");
    EXPECT_FALSE(engine->next(30s)) << "nothing follows the reply to quit";
    // An empty result from next could also be a timeout; this tells the end of the stream apart
    // from mere silence.
    EXPECT_TRUE(engine->output_ended());
    EXPECT_EQ(engine->wait(30s), 0);
}

} // namespace
} // namespace uvak::engine::testing
