// For the crash tests of saves and the soak program: starts a process that saves, kills it with
// SIGKILL after a random delay, reaps it and lets the caller look at what it left, over and over.
#pragma once

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>

namespace uvak::test_support {

struct CrashPlan {
    int kills = 60;                                                      // at most this many
    std::chrono::steady_clock::duration limit = std::chrono::seconds(3); // and no longer than this
    std::chrono::microseconds longest_delay{40000};                      // between the start and the kill
};

struct CrashCounts {
    int kills = 0;
    int ended = 0; // savers that ended on their own before the kill: the campaign stops at the first
};

// `start` starts a saver and answers its process id, or -1 to stop; `check` is called with that id
// once the killed saver is reaped, and answers false to stop.
inline CrashCounts run_crash_campaign(
    const CrashPlan& plan, const std::function<pid_t()>& start, const std::function<bool(pid_t)>& check)
{
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<long> delay_us(0, long(plan.longest_delay.count()));
    const auto deadline = std::chrono::steady_clock::now() + plan.limit;
    CrashCounts counts;
    while (counts.kills < plan.kills && std::chrono::steady_clock::now() < deadline) {
        const pid_t saver = start();
        if (saver < 0)
            break;
        ::usleep(useconds_t(delay_us(random)));
        ::kill(saver, SIGKILL);
        int status = 0;
        ::waitpid(saver, &status, 0);
        if (!WIFSIGNALED(status)) {
            ++counts.ended;
            break;
        }
        ++counts.kills;
        if (!check(saver))
            break;
    }
    return counts;
}

// A child process that saves with `save(n)` for n = 0, 1, … until killed; it exits with 1 when a
// save fails.
inline pid_t fork_saver(const std::function<bool(unsigned)>& save)
{
    const pid_t child = ::fork();
    if (child == 0) {
        for (unsigned n = 0;; ++n)
            if (!save(n))
                ::_exit(1);
    }
    return child;
}

} // namespace uvak::test_support
