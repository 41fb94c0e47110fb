// The checker bridge with the real French checker of this build (Grammalecte behind it), found as a
// package installs it: through the settings file of a system configuration folder.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/headless/headless_client.hh"

namespace uvak::headless {
namespace {

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// (from, to, category, rule) of each remark.
std::vector<std::tuple<int, int, std::string, std::string>> summary(const Json& remarks)
{
    std::vector<std::tuple<int, int, std::string, std::string>> out;
    for (const auto& r : remarks)
        out.emplace_back(
            r["from"].get<int>(), r["to"].get<int>(), r["category"].get<std::string>(), r["rule"].get<std::string>());
    return out;
}

class RealChecker : public ::testing::Test {
protected:
    TempHome home;
    Harness editor{home.path(), {{"XDG_CONFIG_DIRS", "/nonexistent:" UVAK_CHECKER_SETTINGS_DIR}}};
};

TEST_F(RealChecker, TheSystemSettingsSwitchItOn)
{
    auto status = editor.call("uvakcorrect_status").value;
    EXPECT_EQ(status["installed"], true);
    EXPECT_EQ(status["enabled"], true);
    EXPECT_TRUE(status["version"].get<std::string>().starts_with("Grammalecte 2.")) << status;
}

TEST_F(RealChecker, RemarksComeInTheEditorsUnits)
{
    // U+1F600 is one code point for the checker and two UTF-16 units for the editor; the second
    // line's positions run on from the first.
    auto reply =
        editor.call("uvakcorrect_check", {{"text", "Oui 😀. Les enfant mangent.\nUne fote."}, {"international", false}});
    ASSERT_TRUE(reply.ok) << reply.value;
    using Row = std::tuple<int, int, std::string, std::string>;
    EXPECT_EQ(summary(reply.value),
        (std::vector<Row>{{12, 18, "Grammar", "g3__gn_les_1m__b3_a1_1"}, {32, 36, "Spelling", "orthographe"}}));
    EXPECT_EQ(reply.value[0]["suggestions"], Json::array({"enfants"}));
    EXPECT_EQ(reply.value[1]["suggestions"][0], "faute");
    EXPECT_FALSE(reply.value[1]["message"].get<std::string>().empty());
}

TEST_F(RealChecker, InternationalFrenchWantsTheSpaceBeforeTheExclamationMark)
{
    auto quebec = editor.call("uvakcorrect_check", {{"text", "Vraiment!"}, {"international", false}});
    ASSERT_TRUE(quebec.ok) << quebec.value;
    EXPECT_EQ(quebec.value, Json::array());
    auto international = editor.call("uvakcorrect_check", {{"text", "Vraiment!"}, {"international", true}});
    ASSERT_TRUE(international.ok) << international.value;
    using Row = std::tuple<int, int, std::string, std::string>;
    EXPECT_EQ(
        summary(international.value), (std::vector<Row>{{8, 9, "Typography", "nbsp_ajout_avant_double_ponctuation"}}));
}

TEST_F(RealChecker, TheUsersOwnFileWins)
{
    write_file(home.path() / ".config/Evrane/uvakcorrect.json",
        R"({"cli": ")" UVAK_CHECKER_PATH R"(", "products": {"uvaktext": {"enabled": false}}})");
    EXPECT_EQ(editor.call("uvakcorrect_status").value.dump(),
        R"({"installed":true,"enabled":false,"version":null,"hasApp":false})");
    EXPECT_EQ(editor.call("uvakcorrect_check", {{"text", "Une fote."}, {"international", false}}).value,
        "UvakCorrect n'est pas activé pour UvakText");
}

} // namespace
} // namespace uvak::headless
