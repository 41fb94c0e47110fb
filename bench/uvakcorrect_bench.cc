// Grammar checks through the bridge's `check`, each against the same checker fed by a plain shell pipe
// in the same run:
// - the editor's own cost (start, pipes, threads, polling, position table, parse): a 200 000-character
//   text with a checker that answers no remark;
// - the real French checker of this build (Grammalecte behind it) on French full of mistakes, 2,000
//   and 200,000 characters, the long one also against the bridge's time limit.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bench/bench_support.hh"
#include "editor/backend/uvakcorrect/check.hh"

namespace {

using namespace uvak::bench;

struct Timing {
    double check_ms = 0;
    double pipe_ms = 0;
    std::size_t remarks = 0;
};

// Medians over `rounds`, after `warm` rounds that do not count; nullopt when a check fails.
std::optional<Timing> time_check(
    const std::filesystem::path& dir, const std::filesystem::path& cli, const std::string& text, int rounds, int warm)
{
    const auto input = dir / "text.txt";
    std::ofstream(input, std::ios::binary) << text;
    std::string shell = "cat '";
    shell += input.string() + "' | '" + cli.string() + "' verifier - --json --sans-style > /dev/null";
    std::vector<double> checks, pipes;
    Timing timing;
    for (int i = 0; i < rounds + warm; ++i) {
        auto start = Clock::now();
        auto result = uvak::uvakcorrect::check(cli, text, false);
        auto middle = Clock::now();
        run_shell(shell);
        auto end = Clock::now();
        if (!result) {
            std::fprintf(stderr, "check: %s\n", result.error().c_str());
            return std::nullopt;
        }
        timing.remarks = result->size();
        if (i >= warm) {
            checks.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
            pipes.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
        }
    }
    timing.check_ms = median(checks);
    timing.pipe_ms = median(pipes);
    return timing;
}

std::size_t code_points(const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Whole pieces of `pieces` in turn, as many as `chars` characters hold.
std::string repeated(const std::vector<std::string>& pieces, std::size_t chars)
{
    std::string text;
    for (std::size_t count = 0, i = 0;; ++i) {
        const auto& piece = pieces[i % pieces.size()];
        if (count + code_points(piece) > chars)
            return text;
        text += piece;
        count += code_points(piece);
    }
}

} // namespace

int main()
{
    char pattern[] = "/tmp/uvak-bench-checker-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const std::filesystem::path dir = pattern;
    const auto stand_in = dir / "checker";
    std::ofstream(stand_in) << "#!/bin/sh\ncat > /dev/null\necho '[]'\n";
    ::chmod(stand_in.c_str(), 0755);

    // French-looking text with accents and a few characters beyond the BMP.
    const auto plain = repeated(
        {"la ", "maison ", "était ", "très ", "belle, ", "où ", "l'été ", "😀 "}, uvak::uvakcorrect::text_limit);
    auto own = time_check(dir, stand_in, plain, 40, 3);
    if (!own)
        return 1;
    std::printf("# shell pipe, median: %.2f ms\n", own->pipe_ms);
    std::printf("uvakcorrect_check_200k_median: %.2f ms (ratio %.2f, goal ≤ 1.5)\n", own->check_ms,
        own->check_ms / own->pipe_ms);

    // A spelling, two agreements and a doubled space a line.
    const std::vector<std::string> mistakes = {"Les enfant mangent des pomme dans le jardin de leur grand-mère, où "
                                               "l'été dure longtemps ; une fote de frappe  s'y glisse parfois.\n"};
    struct Size {
        const char* name;
        std::size_t chars;
        int rounds;
    };
    for (const Size& size : {Size{"2k", 2'000, 15}, Size{"200k", uvak::uvakcorrect::text_limit, 3}}) {
        auto real = time_check(dir, UVAK_CHECKER, repeated(mistakes, size.chars), size.rounds, 1);
        if (!real)
            return 1;
        std::printf(
            "# real checker, %s: %zu remarks; shell pipe, median: %.1f ms\n", size.name, real->remarks, real->pipe_ms);
        std::printf("uvakcorrect_check_real_%s_median: %.1f ms (ratio %.2f against the shell pipe, goal ≤ 1.1)\n",
            size.name, real->check_ms, real->check_ms / real->pipe_ms);
        if (size.chars == uvak::uvakcorrect::text_limit) {
            const auto limit = static_cast<double>(uvak::uvakcorrect::time_limit.count());
            std::printf("uvakcorrect_check_real_%s_of_time_limit: %.1f ms (ratio %.2f against the bridge's %.0f ms, "
                        "goal ≤ 0.5)\n",
                size.name, real->check_ms, real->check_ms / limit, limit);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
