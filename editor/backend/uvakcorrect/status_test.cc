/*
 * Exercises the settings reader, the choice of the settings path and the launching of the
 * application against real files, environment variables and shell scripts. Each test works in its
 * own scratch folder. The path test also looks at the machine's own settings locations, without
 * writing there.
 */
#include "editor/backend/uvakcorrect/status.hh"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/backend/uvakcorrect/application.hh"
#include "tests/support/eventually.hh"
#include "tests/support/scratch_dir.hh"

namespace uvak::uvakcorrect {
namespace {

// The members are initialised in the order they are declared, so the scratch folder must stay
// first: the paths after it are made from it.
class Settings : public ::testing::Test {
protected:
    test_support::ScratchDir scratch;
    std::string cli = scratch.write("cli", "#!/bin/sh\n");
    std::string app = scratch.path("UvakCorrect.app");
    std::string file = scratch.path("uvakcorrect.json");
    void SetUp() override
    {
        // The application is a folder here, since a bundle is one and the reader accepts any
        // existing path. The link checks that a program reached through a symbolic link is
        // accepted as a regular file.
        std::filesystem::create_directory(app);
        std::filesystem::create_symlink(cli, scratch.path("link"));
    }
    // Each call overwrites the same file, so a test can run many cases in a row. Paths are pasted
    // into the JSON unescaped, which needs scratch paths free of quotes and backslashes.
    Status status_of(const std::string& json)
    {
        scratch.write("uvakcorrect.json", json);
        return read_status(file);
    }
};

TEST_F(Settings, ReadsWhatTheFileSays)
{
    // The unknown members "other" and "extra" must not disturb the reading.
    Status full = status_of(R"({"uvakcorrect_version":"2.1","cli":")" + cli + R"(","app":")" + app +
        R"(","products":{"uvaktext":{"enabled":true},"other":{}},"extra":[1]})");
    EXPECT_EQ(full, (Status{"2.1", cli, app, true, true, true}));
    EXPECT_EQ(status_json(full).dump(), R"({"installed":true,"enabled":true,"version":"2.1","hasApp":true})");
    EXPECT_EQ(status_json(Status{}).dump(), R"({"installed":false,"enabled":false,"version":null,"hasApp":false})");
}

TEST_F(Settings, MissingOrWrongValuesGiveLess)
{
    // Closes the object that a case opens with its "cli" value. The checker is switched on in
    // these cases, so the outcome depends on the path alone.
    const std::string on = R"(,"products":{"uvaktext":{"enabled":true}}})";
    struct Case {
        std::string json;
        Status expected;
    };
    const std::string dir = scratch.root();
    // Valid JSON of the wrong shape still counts as installed, while the last three inputs do not
    // parse and give the empty status. In between, a folder or a missing path is no program, and
    // an "enabled" that is a string, or is not reached through objects, leaves the checker off. A
    // plain file will do as the application.
    const Case cases[] = {
        {"[1,2]", {std::nullopt, std::nullopt, std::nullopt, true, false, false}},
        {"null", {std::nullopt, std::nullopt, std::nullopt, true, false, false}},
        {R"({"cli":")" + dir + R"(")" + on, {std::nullopt, std::nullopt, std::nullopt, true, false, false}},
        {R"({"cli":")" + scratch.path("link") + R"(")" + on,
            {std::nullopt, scratch.path("link"), std::nullopt, true, true, false}},
        {R"({"cli":")" + scratch.path("none") + R"(")" + on,
            {std::nullopt, std::nullopt, std::nullopt, true, false, false}},
        {R"({"cli":")" + cli + R"(","products":{"uvaktext":{"enabled":"true"}}})",
            {std::nullopt, cli, std::nullopt, true, false, false}},
        {R"({"cli":")" + cli + R"(","products":{"uvaktext":true}})",
            {std::nullopt, cli, std::nullopt, true, false, false}},
        {R"({"cli":")" + cli + R"(","products":[{"uvaktext":{"enabled":true}}]})",
            {std::nullopt, cli, std::nullopt, true, false, false}},
        {R"({"cli":7,"app":")" + cli + R"(","uvakcorrect_version":2})",
            {std::nullopt, std::nullopt, cli, true, false, true}},
        {R"({"app":")" + scratch.path("gone.app") + R"("})",
            {std::nullopt, std::nullopt, std::nullopt, true, false, false}},
        {R"({"cli":")" + cli + R"("} trailing)", {}},
        {"{\"cli\":", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(status_of(c.json), c.expected) << c.json;
    EXPECT_EQ(read_status(scratch.path("missing.json")), Status{});
}

// Sets the variables for the life of the object and puts the old values back.
class Environment {
public:
    // A null value removes the variable. The values are copied by setenv, so the pointers need to
    // last only for this call. Give each name once: a repeated one would be saved a second time
    // with its new value, and that value would be restored last.
    Environment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (auto [name, value] : values) {
            const char* old = std::getenv(name);
            // The old text is copied before the change, because setenv may invalidate the pointer
            // that getenv returned.
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            value ? ::setenv(name, value, 1) : ::unsetenv(name);
        }
    }
    ~Environment()
    {
        for (const auto& [name, old] : saved_)
            old ? ::setenv(name.c_str(), old->c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(SettingsPath, TheUsersFileThenTheSystemFolders)
{
    test_support::ScratchDir scratch;
    auto settings = [&](const std::string& dir) { return scratch.path(dir + "/Evrane/uvakcorrect.json"); };
    auto put = [&](const std::string& dir) {
        std::filesystem::create_directories(scratch.path(dir + "/Evrane"));
        scratch.write(dir + "/Evrane/uvakcorrect.json", "{}");
    };
    std::string user = scratch.path("user"), first = scratch.path("first"), second = scratch.path("second");
    // The relative entry and the empty one between the two colons must be passed over without
    // stopping the search: "second" comes after both.
    std::string dirs = "relative:" + first + "::" + second;
    {
        Environment env{{"XDG_CONFIG_HOME", user.c_str()}, {"XDG_CONFIG_DIRS", dirs.c_str()}};
        // Nothing anywhere: the user's path, which reads as no file.
        EXPECT_EQ(settings_path(), settings("user"));
        // The folders are filled from the lowest priority to the highest, so each new file has to
        // win over those already there.
        put("second");
        EXPECT_EQ(settings_path(), settings("second"));
        put("first");
        EXPECT_EQ(settings_path(), settings("first"));
        // The user's file wins even when it is not valid JSON.
        put("user");
        // Replaces the valid file with a broken one: presence decides the choice, not content.
        scratch.write("user/Evrane/uvakcorrect.json", "{");
        EXPECT_EQ(settings_path(), settings("user"));
    }
    {
        // With both variables unset the defaults apply, .config in the home folder and then
        // /etc/xdg. HOME must be set, since a path cannot be built from a null pointer.
        Environment env{{"XDG_CONFIG_HOME", nullptr}, {"XDG_CONFIG_DIRS", nullptr}};
        auto user_default = std::filesystem::path(std::getenv("HOME")) / ".config/Evrane/uvakcorrect.json";
        // These are the machine's real files, so the expected path is worked out from what exists
        // instead of being fixed.
        bool system_present = std::filesystem::exists("/etc/xdg/Evrane/uvakcorrect.json");
        EXPECT_EQ(settings_path(),
            std::filesystem::exists(user_default) || !system_present
                ? user_default
                : std::filesystem::path("/etc/xdg/Evrane/uvakcorrect.json"));
    }
}

TEST(Application, BundlesAreNamedByTheirExtension)
{
    struct Case {
        const char* path;
        bool bundle;
    };
    // A trailing slash does not hide the name, the case of the letters matters, and only the last
    // extension counts. A bare ".app" has nothing before its dot.
    const Case cases[] = {
        {"/Applications/UvakCorrect.app", true},
        {"/Applications/UvakCorrect.app/", true},
        {"x.app", true},
        {"/Applications/.app", false},
        {"/x/UvakCorrect.App", false},
        {"/x/uvakcorrect", false},
        {"/x/app", false},
        {"/x/a.app.old", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_bundle(c.path), c.bundle) << c.path;
}

TEST(Application, StartsTheProgramOrSaysWhyNot)
{
    test_support::ScratchDir scratch;
    const std::string marker = scratch.path("started");
    // On Linux an application named like a bundle is started directly too.
    for (const char* name : {"uvakcorrect-app", "Uvak.app", ".app"}) {
        // Without this, the marker left by the previous name would satisfy the wait below even if
        // the new program never started.
        std::filesystem::remove(marker);
        // The script writes its number of arguments, so the "0" expected below shows both that it
        // ran and that it was given none.
        auto program = scratch.write(name, "#!/bin/sh\necho \"$#\" > '" + marker + "'\n");
        ::chmod(program.c_str(), 0755);
        EXPECT_EQ(open_app(program), base::Failure::none());
        // The shell creates the file before it writes to it: wait for the line itself.
        EXPECT_TRUE(test_support::eventually(
            "the app's line", [&] { return !test_support::ScratchDir::read(marker).empty(); }, std::chrono::seconds(5)))
            << name;
        EXPECT_EQ(test_support::ScratchDir::read(marker), "0\n") << name;
    }
    // Launch errors must come back to the caller although the program is not waited for: a missing
    // file gives error 2, and a folder, which cannot be executed, gives error 13.
    EXPECT_EQ(open_app(scratch.path("missing")), base::Failure("No such file or directory (os error 2)"));
    EXPECT_EQ(open_app(scratch.root()), base::Failure("Permission denied (os error 13)"));
}

} // namespace
} // namespace uvak::uvakcorrect
