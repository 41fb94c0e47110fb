// Waiting on a state instead of on time: the one polling loop of the C++ suites, as wait.mjs is the
// page's.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <thread>

namespace uvak::test_support {

// Asks `probe` every `every` until it answers true; fails after `timeout`, naming `what`. The probe is
// asked once more at the end, so that a state reached while the caller slept still counts.
template <typename Probe>
::testing::AssertionResult eventually(std::string_view what, Probe&& probe,
    std::chrono::milliseconds timeout = std::chrono::seconds(10),
    std::chrono::milliseconds every = std::chrono::milliseconds(10))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (probe())
            return ::testing::AssertionSuccess();
        std::this_thread::sleep_for(every);
    }
    if (probe())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "timed out after " << timeout.count() << " ms waiting for " << what;
}

} // namespace uvak::test_support
