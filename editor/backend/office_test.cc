/*
 * Runs the lookup and launch of the word processor for real, on small files that each test writes
 * into a scratch directory. The tests steer the search through UVAK_OFFICE_EXE and PATH, which
 * belong to the whole process, so the fixture puts the old values back when a test ends. Lookup
 * tests compare the path found; launch tests check the returned failure, what the started script
 * wrote, and that no child process remains.
 */
#include "editor/backend/office.hh"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "editor/backend/platform/own_executable.hh"
#include "tests/support/eventually.hh"
#include "tests/support/scratch_dir.hh"

namespace uvak::office {
namespace {

using namespace std::chrono_literals;

// Sets environment variables for one test and puts the old values back.
class Environment {
public:
    void set(const char* name, const std::optional<std::string>& value)
    {
        const char* old = std::getenv(name);
        // Copied before the change, since setenv or unsetenv may invalidate the pointer getenv
        // returned.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~Environment()
    {
        // Backwards, because a name may be set twice: PATH going A, B, C saves A then B, and
        // undoing B first ends on A.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            if (it->second)
                ::setenv(it->first, it->second->c_str(), 1);
            else
                ::unsetenv(it->first);
    }

private:
    // Names are kept as bare pointers, so they must outlive this object; string literals do.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class Office : public ::testing::Test {
protected:
    test_support::ScratchDir scratch;
    Environment env;
    std::string dir(const char* name)
    {
        std::filesystem::create_directories(scratch.path(name));
        return scratch.path(name);
    }
    std::string program(const std::string& path, std::string_view body, mode_t mode = 0755)
    {
        // The temporary stream closes at the end of this statement, so the file is complete, and
        // no longer open for writing, before anything executes it.
        std::ofstream(path, std::ios::binary) << body;
        ::chmod(path.c_str(), mode);
        return path;
    }
};

TEST_F(Office, SearchesTheExecutableInOrder)
{
    env.set("UVAK_OFFICE_EXE", std::nullopt);
    const std::string one = dir("one"), two = dir("two");
    env.set("PATH", one + ":" + two);
    EXPECT_EQ(office_exe(), std::nullopt);
    EXPECT_FALSE(writer_available());

    program(two + "/uvakoffice", "");
    EXPECT_EQ(office_exe(), two + "/uvakoffice");
    // An earlier folder wins over the name, and within a folder "uvakoffice" over "UvakOffice".
    program(one + "/UvakOffice", "");
    EXPECT_EQ(office_exe(), one + "/UvakOffice");
    // Mode 0644 still wins: the search asks for a regular file, not for execute permission.
    program(one + "/uvakoffice", "", 0644);
    EXPECT_EQ(office_exe(), one + "/uvakoffice");
    EXPECT_TRUE(writer_available());
    // A folder with the right name is not a program.
    std::filesystem::remove(one + "/uvakoffice");
    std::filesystem::create_directory(one + "/uvakoffice");
    EXPECT_EQ(office_exe(), one + "/UvakOffice");

    // Beside our own executable comes before PATH.
    auto beside = platform::own_executable().value().parent_path() / "UvakOffice";
    program(beside.string(), "");
    EXPECT_EQ(office_exe(), beside);
    // This file lies outside the scratch directory, so it is removed by hand; EXPECT_EQ does not
    // stop the test, so this runs even after a mismatch.
    std::filesystem::remove(beside);
}

TEST_F(Office, TheChosenExecutableAloneCounts)
{
    const std::string on_path = dir("path");
    program(on_path + "/uvakoffice", "");
    env.set("PATH", on_path);
    env.set("UVAK_OFFICE_EXE", scratch.path("missing"));
    EXPECT_EQ(office_exe(), std::nullopt);
    EXPECT_FALSE(writer_available());
    EXPECT_EQ(open_in_writer("/tmp/a.txt"), base::Failure("UvakOffice n'est pas installé."));
    env.set("UVAK_OFFICE_EXE", on_path);
    EXPECT_EQ(office_exe(), std::nullopt);
    env.set("UVAK_OFFICE_EXE", on_path + "/uvakoffice");
    EXPECT_EQ(office_exe(), on_path + "/uvakoffice");
}

TEST_F(Office, StartsTheWordProcessorAndLeavesNoZombie)
{
    const std::string out = scratch.path("args");
    // The script writes its arguments under a temporary name and renames it, so once the awaited
    // file exists it is whole.
    auto exe = program(scratch.path("uvakoffice"),
        "#!/bin/sh\ncat > '" + out + ".in'\nprintf '%s\\n' \"$@\" > '" + out + ".tmp'\nmv '" + out + ".tmp' '" + out +
            "'\n");
    env.set("UVAK_OFFICE_EXE", exe);
    EXPECT_EQ(open_in_writer("/tmp/un fichier.txt"), base::Failure::none());
    // The launcher was reaped at once; the word processor is nobody's child of ours.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    // A child still running would have given 0 and a zombie its pid; ECHILD means none is left.
    EXPECT_EQ(errno, ECHILD);
    EXPECT_TRUE(test_support::eventually(
        "the word processor's arguments", [&] { return std::filesystem::exists(out); }, 5s));
    EXPECT_EQ(test_support::ScratchDir::read(out), "--app\nwriter\n/tmp/un fichier.txt\n");
    EXPECT_EQ(test_support::ScratchDir::read(out + ".in"), ""); // standard input is the null device
}

TEST_F(Office, ReportsAStartFailure)
{
    struct Case {
        std::string body;
        mode_t mode;
        std::string error;
    };
    // Both files pass the lookup, so the errors come from executing them: no execute permission,
    // then no recognised format.
    const Case cases[] = {
        {"#!/bin/sh\n", 0644, "Permission denied (os error 13)"},
        {"not a program", 0755, "Exec format error (os error 8)"},
    };
    for (const auto& c : cases) {
        env.set("UVAK_OFFICE_EXE", program(scratch.path("office"), c.body, c.mode));
        EXPECT_EQ(open_in_writer("/tmp/a.txt"), base::Failure("Lancement d'UvakWriter impossible : " + c.error));
    }
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

} // namespace
} // namespace uvak::office
