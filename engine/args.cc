/*
 * Builds the engine's settings from environment variables, read through a lookup function so that
 * a caller can pass something other than the real environment. A missing, empty or non-UTF-8 value
 * counts as unset, and only the program directory is required. Since remove_engine_variables
 * deletes the variables from the process, settings must be parsed from it first.
 */
#include "engine/args.hh"

#include <cstdlib>

#include "base/utf8.hh"

namespace uvak::engine {

namespace {

// A variable newly read by parse_settings must be listed here too, or it stays in the environment
// after the removal.
constexpr const char* engine_variables[] = {
    "UVAK_ENGINE_PROGRAM_DIR",
    "UVAK_ENGINE_PROFILE",
    "UVAK_ENGINE_LANG",
    "UVAK_ENGINE_AUTHOR",
    "UVAK_ENGINE_PROFILE_ROOT",
    "UVAK_ENGINE_DOC_LANG",
    "UVAK_ENGINE_GRAMMAR_URL",
};

} // namespace

Environment process_environment()
{
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr)
            return std::nullopt;
        // Copied at once, because a later setenv or unsetenv can invalidate the pointer.
        return std::string(value);
    };
}

std::optional<std::string> parse_arg(const Environment& env, const char* name)
{
    auto value = env(name);
    if (!value || value->empty() || !base::is_valid_utf8(*value))
        return std::nullopt;
    return value;
}

std::optional<Settings> parse_settings(const Environment& env)
{
    Settings args;
    auto program_dir = parse_arg(env, "UVAK_ENGINE_PROGRAM_DIR");
    if (!program_dir)
        return std::nullopt;
    args.program_dir = std::move(*program_dir);
    args.profile = parse_arg(env, "UVAK_ENGINE_PROFILE");
    if (auto lang = parse_arg(env, "UVAK_ENGINE_LANG"))
        args.lang = std::move(*lang);
    if (auto author = parse_arg(env, "UVAK_ENGINE_AUTHOR"))
        args.author = std::move(*author);
    args.profile_root = parse_arg(env, "UVAK_ENGINE_PROFILE_ROOT");
    if (auto doc_lang = parse_arg(env, "UVAK_ENGINE_DOC_LANG"))
        args.doc_lang = std::move(*doc_lang);
    args.grammar_url = parse_arg(env, "UVAK_ENGINE_GRAMMAR_URL");
    return args;
}

void remove_engine_variables()
{
    for (const char* name : engine_variables)
        ::unsetenv(name);
}

} // namespace uvak::engine
