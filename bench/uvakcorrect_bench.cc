// The editor's own cost of a grammar check (start, pipes, threads, polling, position table, parse):
// `check` of a 200 000-character text with a checker that answers no remark, against the same
// checker fed by a plain shell pipe in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "editor/backend/uvakcorrect/check.hh"

// Times `check` on a long text against a shell pipeline feeding the same bytes to the same stub
// checker, so that the ratio isolates what the editor adds. Both are run back to back in each
// round, which spreads drifts in machine load over the two, and their medians are compared at the
// end. The stub, the input file and the text are made once, before the timing.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Takes a copy, so the caller's order survives the sort. Needs at least one sample; with an even
// count it gives the upper middle one, index 20 of 40.
double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Returns the raw wait status, not an exit code, or -1 when the spawn failed.
int run_shell(const std::string& command)
{
    std::string sh = "/bin/sh", flag = "-c", text = command;
    char* argv[] = {sh.data(), flag.data(), text.data(), nullptr};
    pid_t pid;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

} // namespace

int main()
{
    char pattern[] = "/tmp/uvak-bench-checker-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const std::filesystem::path dir = pattern;
    const auto cli = dir / "checker";
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is executed.
    std::ofstream(cli) << "#!/bin/sh\ncat > /dev/null\necho '[]'\n";
    ::chmod(cli.c_str(), 0755);

    // French-looking text with accents and a few characters beyond the BMP.
    std::string text;
    const std::string words[] = {"la ", "maison ", "était ", "très ", "belle, ", "où ", "l'été ", "😀 "};
    // The longest word has 7 characters, so the text ends 1 to 7 characters below the limit.
    for (std::size_t chars = 0, i = 0; chars + 8 <= uvak::uvakcorrect::text_limit; ++i) {
        const auto& w = words[i % 8];
        text += w;
        // Counts code points by skipping UTF-8 continuation bytes: "très " is 6 bytes but 5
        // characters.
        chars += static_cast<std::size_t>(std::count_if(w.begin(), w.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    }
    const auto input = dir / "text.txt";
    std::ofstream(input, std::ios::binary) << text;
    const std::string shell =
        "cat '" + input.string() + "' | '" + cli.string() + "' verifier - --json --sans-style > /dev/null";

    constexpr int rounds = 40;
    std::vector<double> checks, pipes;
    // The first three rounds only warm up; 40 samples remain.
    for (int i = 0; i < rounds + 3; ++i) {
        auto start = Clock::now();
        auto result = uvak::uvakcorrect::check(cli, text, false);
        auto middle = Clock::now();
        run_shell(shell);
        auto end = Clock::now();
        if (!result) {
            std::fprintf(stderr, "check: %s\n", result.error().c_str());
            return 1;
        }
        if (i >= 3) {
            checks.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
            pipes.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
        }
    }
    const double check_ms = median(checks), pipe_ms = median(pipes);
    std::printf("# shell pipe, median: %.2f ms\n", pipe_ms);
    std::printf("uvakcorrect_check_200k_median: %.2f ms (ratio %.2f, goal ≤ 1.5)\n", check_ms, check_ms / pipe_ms);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
