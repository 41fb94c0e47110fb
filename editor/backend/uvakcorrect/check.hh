// One check: the checker's command-line program reads the text on its standard input and writes its
// remarks as a JSON array on its standard output.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.hh"
#include "editor/backend/uvakcorrect/remarks.hh"

namespace uvak::uvakcorrect {

// Longer texts are not sent at all.
inline constexpr std::size_t text_limit = 200'000;
inline constexpr std::chrono::milliseconds time_limit{20'000};
inline constexpr std::chrono::milliseconds poll_interval{20};
inline constexpr std::size_t quoted_error_limit = 300;

// The checker's arguments after its own path.
std::vector<std::string> checker_args(bool international);

// Runs the program at `cli` on `text` and waits for it (killing it after `limit`). Blocking.
// Answers the remarks, or the French failure text.
base::Result<std::vector<Remark>, std::string> check(const std::filesystem::path& cli, const std::string& text,
    bool international, std::chrono::milliseconds limit = time_limit);

} // namespace uvak::uvakcorrect
