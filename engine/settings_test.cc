/*
 * Parsing is tested against in-memory maps, so results do not depend on the environment of the
 * test run. The cases cover defaults, values that count as unset, and the mandatory program
 * directory.
 */
#include "engine/settings.hh"

#include <gtest/gtest.h>

#include <map>

namespace uvak::engine {
namespace {

Environment env_of(std::map<std::string, std::string> vars)
{
    // The map is captured by value, as the lookup outlives the function's argument.
    return [vars](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end())
            return std::nullopt;
        return it->second;
    };
}

TEST(Settings, Defaults)
{
    auto settings = parse_settings(env_of({{"UVAK_ENGINE_PROGRAM_DIR", "/opt/lo/program"}}));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->program_dir, "/opt/lo/program");
    EXPECT_FALSE(settings->profile);
    EXPECT_EQ(settings->lang, "fr-FR");
    EXPECT_EQ(settings->author, "");
    EXPECT_FALSE(settings->profile_root);
    EXPECT_EQ(settings->doc_lang, "fr-CA");
    EXPECT_FALSE(settings->grammar_url);
}

TEST(Settings, EmptyOrInvalidValuesCountAsUnset)
{
    // Valid and rejected values are mixed to show that each variable is judged alone. The byte FF
    // never occurs in UTF-8, and C3 opens a two-byte sequence that is cut short here.
    auto settings = parse_settings(env_of({{"UVAK_ENGINE_PROGRAM_DIR", "/p"}, {"UVAK_ENGINE_PROFILE", ""},
        {"UVAK_ENGINE_LANG", "fr-\xFF"}, {"UVAK_ENGINE_AUTHOR", "Zoé"}, {"UVAK_ENGINE_PROFILE_ROOT", "/r"},
        {"UVAK_ENGINE_DOC_LANG", ""}, {"UVAK_ENGINE_GRAMMAR_URL", "\xC3"}}));
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->profile);
    EXPECT_EQ(settings->lang, "fr-FR");
    EXPECT_EQ(settings->author, "Zoé");
    EXPECT_EQ(settings->profile_root, "/r");
    EXPECT_EQ(settings->doc_lang, "fr-CA");
    EXPECT_FALSE(settings->grammar_url);
}

TEST(Settings, ProgramDirectoryIsRequired)
{
    EXPECT_FALSE(parse_settings(env_of({})));
    EXPECT_FALSE(parse_settings(env_of({{"UVAK_ENGINE_PROGRAM_DIR", ""}})));
    // E9 is "é" in Latin-1 but not valid UTF-8 here, so a directory named that way counts as
    // missing.
    EXPECT_FALSE(parse_settings(env_of({{"UVAK_ENGINE_PROGRAM_DIR", "/\xE9t\xE9"}})));
}

} // namespace
} // namespace uvak::engine
