// Starting the grammar checker's own application.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/failure.hh"

namespace uvak::uvakcorrect {

// A path whose final name ends in ".app" (with something before the dot) is an application bundle.
bool is_bundle(const std::filesystem::path& app);

// Starts the application without waiting for it. Its failure is the system's text for the launch's error.
base::Failure open_app(const std::filesystem::path& app);

} // namespace uvak::uvakcorrect
