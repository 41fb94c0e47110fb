/*
 * Checks how command lines become launches, against real files in a temporary directory. The
 * fixture builds that directory before each of its tests and removes it afterwards. The working
 * directory it supplies is a symbolic link, so the expected path shows whether a file was
 * resolved: real() for one that exists, the link's own path for one that doesn't. The version
 * check needs no files and runs without the fixture.
 */
#include "editor/backend/launch_args.hh"

#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

namespace uvak {
namespace {

namespace fs = std::filesystem;

class LaunchArgs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A directory reached through a symbolic link, so that canonical paths differ from joined ones.
        root_ = fs::temp_directory_path() / ("launch_args_" + std::to_string(::getpid()));
        // The process id in the name keeps parallel runs apart; clearing first drops whatever an
        // interrupted run with the same id left.
        fs::remove_all(root_);
        fs::create_directories(root_ / "real");
        std::ofstream(root_ / "real" / "a.txt") << "a";
        // A file named like an option, so that "-n" after "--" can be seen to resolve as a path.
        std::ofstream(root_ / "real" / "-n") << "n";
        // The lone byte 0xE9 is not valid UTF-8; in the expected paths it appears as U+F7E9, that
        // is 0xF700 + 0xE9.
        std::ofstream(root_ / "real" / "caf\xe9.txt") << "latin";
        fs::create_directory_symlink(root_ / "real", root_ / "link");
        cwd_ = root_ / "link";
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string real(const std::string& name) const { return (root_ / "real" / name).string(); }

    fs::path root_, cwd_;
};

TEST_F(LaunchArgs, CommandLines)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> files;
        bool new_window;
    };
    const std::string cwd = cwd_.string();
    // Only the first "--" ends the options: a second one is a path like any other, and so is
    // "--version" after it.
    const std::vector<Case> cases = {
        {{}, {}, false},
        {{"a.txt"}, {real("a.txt")}, false},
        {{"-n", "a.txt"}, {real("a.txt")}, true},
        {{"a.txt", "--new-window"}, {real("a.txt")}, true},
        {{"--", "-n"}, {real("-n")}, false},
        {{"--", "--", "--version"}, {cwd + "/--", cwd + "/--version"}, false},
        {{"-x", "a.txt"}, {real("a.txt")}, false},
        {{"--automation"}, {}, false},
        {{"-"}, {cwd + "/-"}, false},
        // Missing files are passed on made absolute, not canonical.
        {{"missing/../b.txt"}, {cwd + "/missing/../b.txt"}, false},
        {{"/nowhere/x.txt"}, {"/nowhere/x.txt"}, false},
        {{cwd + "/a.txt"}, {real("a.txt")}, false},
        {{"file:///nowhere/a%20b.txt"}, {"/nowhere/a b.txt"}, false},
        {{"file://localhost/nowhere/x"}, {"/nowhere/x"}, false},
        {{"file://" + cwd + "/a.txt"}, {real("a.txt")}, false},
        {{"file:///nowhere/%C3%A9t%C3%A9"}, {"/nowhere/\u00e9t\u00e9"}, false},
        {{"file:///nowhere/%zz%4"}, {"/nowhere/%zz%4"}, false},
        {{"file://nowhere"}, {cwd + "/nowhere"}, false},
        // Bytes that are not UTF-8 keep their identity as the escapes of the path's text form, whether
        // given as they are or percent-encoded, and so the name still finds the real file.
        {{"file:///nowhere/%FFx"}, {"/nowhere/\uF7FFx"}, false},
        {{"missing\xe9.txt"}, {cwd + "/missing\uF7E9.txt"}, false},
        {{"caf\xe9.txt"}, {real("caf\uF7E9.txt")}, false},
        {{"file://" + cwd + "/caf%E9.txt"}, {real("caf\uF7E9.txt")}, false},
        {{"--", "caf\xe9.txt", "-n"}, {real("caf\uF7E9.txt"), real("-n")}, false},
    };
    for (const auto& c : cases) {
        auto launch = launch_from_args(c.args, cwd_);
        std::string shown;
        for (const auto& a : c.args)
            shown += "[" + a + "]";
        EXPECT_EQ(launch.files, c.files) << shown;
        EXPECT_EQ(launch.new_window, c.new_window) << shown;
    }
}

// The match is exact and case-sensitive, and a "--" does not shield a later "-V".
TEST(LaunchVersion, AnyArgumentAsksForTheVersion)
{
    EXPECT_TRUE(asks_version({"--version", "a.txt"}));
    EXPECT_TRUE(asks_version({"a.txt", "-V"}));
    EXPECT_TRUE(asks_version({"--", "-V"}));
    EXPECT_FALSE(asks_version({"-v", "--versions", "a.txt"}));
}

} // namespace
} // namespace uvak
