/*
 * Runs check() against small shell scripts that play the checker, so real processes, pipes and
 * time limits are involved. Each script is written to a scratch directory, and where a test must
 * know what the program received it records its arguments, input or process id in files there. The
 * tests cover the exchange itself, the length limit, unreadable answers, and programs that close
 * their input, never end, leave a child behind or cannot start.
 */
#include "editor/backend/uvakcorrect/check.hh"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include "tests/support/scratch_dir.hh"

namespace uvak::uvakcorrect {
namespace {

using namespace std::chrono_literals;

// Checkers written by the tests: small shell programs standing in for the real one.
class Checker : public ::testing::Test {
protected:
    test_support::ScratchDir scratch;
    // Each call overwrites the same "checker" file, so only the latest script exists. The chmod is
    // needed to run it.
    std::string checker(std::string_view body)
    {
        auto path = scratch.write("checker", "#!/bin/sh\n" + std::string(body));
        ::chmod(path.c_str(), 0755);
        return path;
    }
    std::string file(const char* name) { return scratch.path(name); }
};

// Success becomes "(remarks)", so a comparison with an expected error fails readably instead of
// reading an error that is not there.
std::string failure(const base::Result<std::vector<Remark>, std::string>& result)
{
    return result ? "(remarks)" : result.error();
}

TEST_F(Checker, SendsTheTextAndReadsTheRemarks)
{
    // The script writes one argument per line and copies its input, then answers one remark.
    auto cli = checker("printf '%s\\n' \"$@\" > '" + file("args") + "'\ncat > '" + file("in") +
        "'\n"
        R"(echo '[{"start_char":0,"end_char":2,"message":"mot","suggestions":["Là"]}]')");
    auto result = check(cli, "la Québec 😀", false);
    ASSERT_TRUE(result) << result.error();
    // Keys absent from the answer come out as empty strings.
    EXPECT_EQ(result.value(), (std::vector<Remark>{{0, 2, "", "", "mot", {"Là"}, ""}}));
    EXPECT_EQ(test_support::ScratchDir::read(file("in")), "la Québec 😀");
    EXPECT_EQ(test_support::ScratchDir::read(file("args")), "verifier\n-\n--json\n--sans-style\n");

    ASSERT_TRUE(check(cli, "x", true));
    EXPECT_EQ(test_support::ScratchDir::read(file("args")), "verifier\n-\n--json\n--sans-style\n--international\n");
}

TEST_F(Checker, SendsAtMostTwoHundredThousandCharacters)
{
    // Each start appends a line to "runs", so an unchanged file proves that the program was not
    // launched.
    auto cli = checker("cat > /dev/null\necho started >> '" + file("runs") + "'\necho '[]'\n");
    // 199 999 letters plus "é" are 200 000 characters in 200 001 bytes: accepted, since characters
    // are counted. The "b" added later passes the limit.
    std::string text(text_limit - 1, 'a');
    text += "é"; // two bytes, one character
    EXPECT_TRUE(check(cli, text, false));
    EXPECT_EQ(test_support::ScratchDir::read(file("runs")), "started\n");
    text += "b";
    auto skipped = check(cli, text, false);
    ASSERT_TRUE(skipped);
    EXPECT_TRUE(skipped.value().empty());
    EXPECT_EQ(test_support::ScratchDir::read(file("runs")), "started\n");
}

TEST_F(Checker, ExplainsUnreadableAnswers)
{
    std::string long_error;
    for (int i = 0; i < 400; ++i)
        long_error += "é";
    struct Case {
        std::string body;
        std::string error;
    };
    // The error output is quoted only when it is valid UTF-8 and not blank. The last case prints
    // two spaces and 400 "é": the spaces are trimmed first, then 300 characters are kept, which is
    // 600 bytes.
    const Case cases[] = {
        {"echo 'pas du JSON'", "réponse d'UvakCorrect illisible"},
        {"echo '{\"start_char\":0}'", "réponse d'UvakCorrect illisible"},
        {"echo '[1,2] [3]'", "réponse d'UvakCorrect illisible"},
        {"echo '  licence expirée \t' >&2", "réponse d'UvakCorrect illisible : licence expirée"},
        {"printf '\\377\\376 bad' >&2", "réponse d'UvakCorrect illisible"},
        {"printf '  " + long_error + "' >&2", "réponse d'UvakCorrect illisible : " + long_error.substr(0, 600)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(check(checker("cat > /dev/null\n" + c.body + "\n"), "texte", false)), c.error) << c.body;
}

TEST_F(Checker, UsesValidOutputWhateverTheExitStatus)
{
    auto result = check(checker("echo '[{\"start_char\":1,\"end_char\":2}]'\necho oups >&2\nexit 3\n"), "abc", false);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value().size(), 1u);
}

TEST_F(Checker, SurvivesACheckerThatClosesItsInputEarly)
{
    auto cli = checker("exec 0<&-\necho '[]'\n");
    // More than a Linux pipe usually holds (64 KiB), so the write cannot finish and must meet the
    // closed end.
    std::string text(text_limit, 'a');
    auto result = check(cli, text, false);
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(result.value().empty());
}

TEST_F(Checker, ReadsAHugeAnswer)
{
    // 30 000 remarks, two megabytes: more than any pipe holds at once.
    auto cli = checker(
        "cat > /dev/null\nawk 'BEGIN { printf \"[\"; for (i = 0; i < 30000; i++) "
        "printf \"%s{\\\"start_char\\\":0,\\\"end_char\\\":1,\\\"message\\\":\\\"remarque assez longue %d\\\"}\", "
        "(i ? \",\" : \"\"), i; print \"]\" }'\n");
    auto result = check(cli, "abc", false);
    ASSERT_TRUE(result) << result.error();
    // Stops the test here on a wrong count, so back() below has an element to read.
    ASSERT_EQ(result.value().size(), 30000u);
    EXPECT_EQ(result.value().back().message, "remarque assez longue 29999");
}

TEST_F(Checker, KillsACheckerThatNeverEnds)
{
    // Records its own process id, then loops without reading its input.
    auto cli = checker("echo $$ > '" + file("pid") + "'\nwhile :; do :; done\n");
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(failure(check(cli, "abc", false, 300ms)), "UvakCorrect n'a pas répondu à temps");
    auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 2s);
    pid_t pid = std::stoi(test_support::ScratchDir::read(file("pid")));
    EXPECT_EQ(::kill(pid, 0), -1); // killed and reaped: no such process any more
}

TEST_F(Checker, KeepsItsTimeLimitWhenAProgramItLeftHoldsThePipes)
{
    // The checker ends at once, but what it started in the background keeps its output open.
    auto begin = std::chrono::steady_clock::now();
    // `sleep` inherits the output pipe, so the end of the answer would come only after 3 seconds;
    // the 2-second bound shows that nobody waited for it.
    EXPECT_EQ(failure(check(checker("cat > /dev/null\nsleep 3 &\necho '[]'\n"), "abc", false, 300ms)),
        "UvakCorrect n'a pas répondu à temps");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
    // Here only the error output stays open. The answer ends at once, empty and so unreadable, and
    // what was said by the deadline is still quoted.
    auto unreadable = check(checker("cat > /dev/null\nsleep 3 >/dev/null &\necho oups >&2\n"), "abc", false, 300ms);
    EXPECT_EQ(failure(unreadable), "réponse d'UvakCorrect illisible : oups");
}

TEST_F(Checker, SaysWhenTheProgramCannotStart)
{
    EXPECT_EQ(failure(check(file("missing"), "abc", false)),
        "UvakCorrect introuvable (No such file or directory (os error 2))");
    // Written without chmod, so the file exists but cannot be executed.
    auto not_executable = scratch.write("plain", "#!/bin/sh\n");
    EXPECT_EQ(
        failure(check(not_executable, "abc", false)), "UvakCorrect introuvable (Permission denied (os error 13))");
}

} // namespace
} // namespace uvak::uvakcorrect
