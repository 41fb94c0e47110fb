// Starting the grammar checker's own application.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace uvak::uvakcorrect {

// A path whose final name ends in ".app" (with something before the dot) is an application bundle.
bool is_bundle(const std::filesystem::path& app);

// Starts the application without waiting for it. Answers the system's text of a launch failure, or nothing.
std::optional<std::string> open_app(const std::filesystem::path& app);

} // namespace uvak::uvakcorrect
