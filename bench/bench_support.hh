// What the benchmarks share: timing, printing a figure against its goal, and test files.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child.hh"
#include "tests/support/temp_dir.hh"

namespace uvak::bench {

using Clock = std::chrono::steady_clock;

inline double millis(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double best_of(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, millis(work));
    return best;
}

inline double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Runs `command` with /bin/sh and waits for it: a baseline without the editor's own machinery.
inline int run_shell(const std::string& command)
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

// A figure with its ratio to its baseline; a goal of 0 says the figure has none, being there to read
// another by.
inline void print(const char* name, double value, const char* unit, double ratio, double goal)
{
    if (goal > 0)
        std::printf("%s: %.1f %s (ratio %.2f, goal ≤ %g)\n", name, value, unit, ratio, goal);
    else
        std::printf("%s: %.1f %s (ratio %.2f, no goal)\n", name, value, unit, ratio);
    std::fflush(stdout);
}

// A fresh directory under TMPDIR (or /tmp), left to the benchmark.
inline std::string temp_dir(const char* name)
{
    return test_support::make_temp_dir(name).string();
}

// French prose with accents and LF line breaks, `size` bytes, streamed to disk in small pieces so
// that the benchmark itself never holds the whole text.
inline void make_text_file(const std::string& path, std::size_t size)
{
    const std::string line = "Le cœur de l'été à Montréal : « déjà vu », naïveté, façade — 42 × π ≈ 131,9.\n";
    std::string block;
    while (block.size() < (1u << 20))
        block += line;
    FILE* out = std::fopen(path.c_str(), "wb");
    std::size_t written = 0;
    while (written < size) {
        std::size_t n = std::min(block.size(), size - written);
        // Never cut a character in two.
        while (n > 0 && (static_cast<unsigned char>(block[n]) & 0xC0) == 0x80)
            --n;
        std::fwrite(block.data(), 1, n, out);
        written += n;
    }
    std::fclose(out);
}

inline std::string read_whole(const std::string& path)
{
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st;
    ::fstat(fd, &st);
    bytes.resize(std::size_t(st.st_size));
    std::size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n <= 0)
            break;
        used += std::size_t(n);
    }
    ::close(fd);
    return bytes;
}

// A child process with pipes on its standard input and output, the way a test drives
// uvaktext-headless: `body` runs in it, and its answer is the child's exit status.
struct Piped {
    pid_t pid = -1;
    int to = -1;   // its standard input
    int from = -1; // its standard output
};

inline Piped start_child(const std::function<int()>& body)
{
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        std::abort();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        ::_exit(body());
    }
    ::close(in[0]);
    ::close(out[1]);
    return {pid, in[1], out[0]};
}

// `program`, started with pipes the same way; `home`, when given, becomes its HOME and
// XDG_CONFIG_HOME's parent.
inline Piped start_piped(const char* program, const std::string& home = {})
{
    std::vector<test_support::EnvChange> changes;
    if (!home.empty())
        changes = {{"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}};
    const auto child = test_support::spawn_piped(program, {}, test_support::environment_with(changes));
    return {child.pid, child.input, child.output};
}

} // namespace uvak::bench
