#include "editor/backend/textio/json_file.hh"

#include <fstream>
#include <sstream>

namespace uvak::textio {

std::optional<nlohmann::ordered_json> read_json(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return parse_json(text.str());
}

std::optional<nlohmann::ordered_json> parse_json(std::string_view text)
{
    // Copying and writing a value recurse once per level: a deeper file would overflow the stack
    // when its value is sent to the page or stored again.
    bool too_deep = false;
    auto value = nlohmann::ordered_json::parse(
        text,
        [&too_deep](int depth, nlohmann::ordered_json::parse_event_t, const nlohmann::ordered_json&) {
            too_deep = too_deep || depth > json_depth_limit;
            return true;
        },
        false);
    if (value.is_discarded() || too_deep)
        return std::nullopt;
    return value;
}

} // namespace uvak::textio
