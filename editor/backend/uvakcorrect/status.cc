/*
 * Reads the checker's settings file into a Status and writes the part the page needs as JSON.
 * read_status looks values up through member and string_member, which answer nothing for a missing
 * key or a wrong type, so one bad value leaves the others readable.
 */
#include "editor/backend/uvakcorrect/status.hh"

#include "editor/backend/platform/checker_settings.hh"
#include "editor/backend/textio/json_file.hh"

namespace uvak::uvakcorrect {

std::filesystem::path settings_path()
{
    return platform::checker_settings_path();
}

namespace {

// The pointer refers into the given object and must not outlive it. Any JSON type is accepted, so
// lookups can be chained without checking each level.
const nlohmann::ordered_json* member(const nlohmann::ordered_json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> string_member(const nlohmann::ordered_json& object, const char* key)
{
    const auto* value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

} // namespace

Status read_status(const std::filesystem::path& path)
{
    const std::optional<nlohmann::ordered_json> read = textio::read_json(path);
    if (!read)
        return {};
    const nlohmann::ordered_json& settings = *read;

    Status status;
    // Any JSON that parses counts as installed, even an array or null.
    status.installed = true;
    status.version = string_member(settings, "uvakcorrect_version");
    if (auto cli = string_member(settings, "cli")) {
        // With an error code the file test answers false instead of throwing, so a path that
        // cannot be examined counts as absent.
        std::error_code error;
        if (std::filesystem::is_regular_file(*cli, error))
            status.cli = *cli;
    }
    if (auto app = string_member(settings, "app")) {
        std::error_code error;
        if (std::filesystem::exists(*app, error))
            status.app = *app;
    }
    const nlohmann::ordered_json* enabled = nullptr;
    if (const auto* products = member(settings, "products"))
        if (const auto* editor = member(*products, "uvaktext"))
            enabled = member(*editor, "enabled");
    // Only a JSON true switches the checker on, not the string "true", and only when the program
    // was found above.
    status.enabled = enabled && enabled->is_boolean() && enabled->get<bool>() && status.cli;
    status.has_app = status.app.has_value();
    return status;
}

nlohmann::ordered_json status_json(const Status& status)
{
    nlohmann::ordered_json value;
    value["installed"] = status.installed;
    value["enabled"] = status.enabled;
    value["version"] = status.version ? nlohmann::ordered_json(*status.version) : nlohmann::ordered_json();
    value["hasApp"] = status.has_app;
    return value;
}

} // namespace uvak::uvakcorrect
