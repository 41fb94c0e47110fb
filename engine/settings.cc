/*
 * Configuration is built from a lookup function rather than from getenv directly, so the same
 * parsing works on the real environment or on a substitute. One filter decides what counts as set,
 * and only the program directory is mandatory.
 */
#include "engine/settings.hh"

#include <cstdlib>

#include "base/utf8.hh"

namespace uvak::engine {

namespace {

// Has to match the names read by parse_settings: one missing here would stay in the environment
// after removal.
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
        // Copied because getenv's pointer can become invalid once the environment changes.
        return std::string(value);
    };
}

std::optional<std::string> parse_variable(const Environment& env, const char* name)
{
    auto value = env(name);
    if (!value || value->empty() || !base::is_valid_utf8(*value))
        return std::nullopt;
    return value;
}

std::optional<Settings> parse_settings(const Environment& env)
{
    Settings settings;
    auto program_dir = parse_variable(env, "UVAK_ENGINE_PROGRAM_DIR");
    if (!program_dir)
        return std::nullopt;
    settings.program_dir = std::move(*program_dir);
    settings.profile = parse_variable(env, "UVAK_ENGINE_PROFILE");
    // Fields with a default are assigned only when the variable passes the filter, so an empty
    // value keeps "fr-FR".
    if (auto lang = parse_variable(env, "UVAK_ENGINE_LANG"))
        settings.lang = std::move(*lang);
    if (auto author = parse_variable(env, "UVAK_ENGINE_AUTHOR"))
        settings.author = std::move(*author);
    settings.profile_root = parse_variable(env, "UVAK_ENGINE_PROFILE_ROOT");
    if (auto doc_lang = parse_variable(env, "UVAK_ENGINE_DOC_LANG"))
        settings.doc_lang = std::move(*doc_lang);
    settings.grammar_url = parse_variable(env, "UVAK_ENGINE_GRAMMAR_URL");
    return settings;
}

void remove_engine_variables()
{
    // Settings must be parsed before this runs; afterwards the lookups find nothing.
    for (const char* name : engine_variables)
        ::unsetenv(name);
}

} // namespace uvak::engine
