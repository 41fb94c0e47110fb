// The engine's configuration, read from UVAK_ENGINE_* variables. A variable counts as set only when
// it exists, is valid UTF-8 and is not empty.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "uvak_version.hh"

namespace uvak::engine {

inline constexpr const char* engine_version = UVAK_VERSION;

struct Settings {
    std::string program_dir;
    std::optional<std::string> profile;
    std::string lang = "fr-FR";
    std::string author;
    std::optional<std::string> profile_root;
    std::string doc_lang = "fr-CA";
    std::optional<std::string> grammar_url;
};

// Looks a variable up: its raw bytes, or none when it does not exist.
using Environment = std::function<std::optional<std::string>(const char* name)>;

Environment process_environment();

// One optional variable: none when missing, empty or not UTF-8.
std::optional<std::string> parse_variable(const Environment& env, const char* name);

// None when UVAK_ENGINE_PROGRAM_DIR is not set.
std::optional<Settings> parse_settings(const Environment& env);

// Removes the seven UVAK_ENGINE_* variables from the process environment.
void remove_engine_variables();

} // namespace uvak::engine
