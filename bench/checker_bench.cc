// One check through the bridge's `check` with the real French checker of this build (Grammalecte
// behind it), on a French text full of mistakes of 2,000 and of 200,000 characters: against the same
// program fed by a plain shell pipe in the same run (the bridge's own cost), and the long one against
// the bridge's time limit.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "editor/backend/uvakcorrect/check.hh"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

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

// `chars` characters of French prose, a spelling, an agreement and a typography mistake a line.
std::string french(std::size_t chars)
{
    const std::string line = "Les enfant mangent des pomme dans le jardin de leur grand-mère, où l'été "
                             "dure longtemps ; une fote de frappe  s'y glisse parfois.\n";
    std::string text;
    std::size_t count = 0;
    for (std::size_t i = 0; count < chars; i = (i + 1) % line.size()) {
        text += line[i];
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80)
            ++count;
    }
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0xC0)
        text.pop_back(); // never end inside a character
    return text;
}

} // namespace

int main()
{
    char pattern[] = "/tmp/uvak-bench-real-checker-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const std::filesystem::path dir = pattern;
    const std::filesystem::path cli = UVAK_CHECKER;

    struct Size {
        const char* name;
        std::size_t chars;
        int rounds;
    };
    for (const Size& size : {Size{"2k", 2'000, 15}, Size{"200k", uvak::uvakcorrect::text_limit, 3}}) {
        const std::string text = french(size.chars);
        const auto input = dir / "text.txt";
        std::ofstream(input, std::ios::binary) << text;
        std::string shell = "exec '";
        shell += cli.string() + "' verifier - --json --sans-style < '" + input.string() + "' > /dev/null";
        std::vector<double> checks, pipes;
        std::size_t remarks = 0;
        for (int i = 0; i < size.rounds + 1; ++i) {
            auto start = Clock::now();
            auto result = uvak::uvakcorrect::check(cli, text, false);
            auto middle = Clock::now();
            run_shell(shell);
            auto end = Clock::now();
            if (!result) {
                std::fprintf(stderr, "check: %s\n", result.error().c_str());
                return 1;
            }
            remarks = result->size();
            if (i >= 1) {
                checks.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
                pipes.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
            }
        }
        const double check_ms = median(checks), pipe_ms = median(pipes);
        std::printf("# %s: %zu remarks; the program fed by a shell pipe, median: %.1f ms\n", size.name, remarks, pipe_ms);
        std::printf("uvakcorrect_check_real_%s_median: %.1f ms (ratio %.2f against the shell pipe, goal ≤ 1.1)\n",
            size.name, check_ms, check_ms / pipe_ms);
        if (size.chars == uvak::uvakcorrect::text_limit)
            std::printf("uvakcorrect_check_real_%s_of_time_limit: %.1f ms (ratio %.2f against the bridge's %lld ms, "
                        "goal ≤ 0.5)\n",
                size.name, check_ms, check_ms / static_cast<double>(uvak::uvakcorrect::time_limit.count()),
                static_cast<long long>(uvak::uvakcorrect::time_limit.count()));
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
