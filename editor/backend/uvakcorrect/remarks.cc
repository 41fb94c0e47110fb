/*
 * Turns the checker's JSON output into remarks placed in UTF-16 units, and remarks into JSON for
 * the page. parse_remarks builds a position table from the text and hands it with the parsed array
 * to remarks_from, which looks up both ends of each range there. The text must therefore be the
 * very one the checker read, or the ranges land in the wrong place.
 */
#include "editor/backend/uvakcorrect/remarks.hh"

#include "base/offset_utf16.hh"

namespace uvak::uvakcorrect {

std::vector<std::uint64_t> position_table(std::string_view text)
{
    std::vector<std::uint64_t> table;
    // A text has at most one code point per byte, so with the closing total the table never
    // outgrows this.
    table.reserve(text.size() + 1);
    // The text is valid UTF-8 (it came as a JSON string): each lead byte starts a code point, and the
    // four-byte ones lie above U+FFFF, two UTF-16 units each.
    std::uint64_t units = 0;
    for (unsigned char byte : text) {
        if ((byte & 0xC0) == 0x80)
            continue;
        table.push_back(units);
        units += base::utf16_width(byte).units;
    }
    // The closing total is the position just after the last character, and it keeps the table
    // non-empty even for an empty text. For "a😀b" the table is 0, 1, 3, 4.
    table.push_back(units);
    return table;
}

namespace {

// A non-negative integer written without fraction or exponent.
std::optional<std::uint64_t> char_index(const nlohmann::json& element, const char* key)
{
    auto found = element.find(key);
    // The parser stores every integer written without a minus sign as unsigned.
    if (found == element.end() || !found->is_number_unsigned())
        return std::nullopt;
    return found->get<std::uint64_t>();
}

std::string text_of(const nlohmann::json& element, const char* key)
{
    auto found = element.find(key);
    return found != element.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

std::vector<Remark> remarks_from(const nlohmann::json& output, const std::vector<std::uint64_t>& positions)
{
    std::vector<Remark> remarks;
    // Indexes past the table fall back to the text's length: with 0, 1, 3, 4, both 3 and 9 give 4.
    // The table must hold at least one entry.
    auto position = [&](std::uint64_t index) { return index < positions.size() ? positions[index] : positions.back(); };
    for (const auto& element : output) {
        if (!element.is_object())
            continue;
        auto start = char_index(element, "start_char");
        auto end = char_index(element, "end_char");
        if (!start || !end || *end <= *start)
            continue;
        Remark remark;
        if (auto list = element.find("suggestions"); list != element.end() && list->is_array())
            for (const auto& suggestion : *list) {
                // Only accepted suggestions count towards the limit; empty strings and other types
                // use up no place.
                if (remark.suggestions.size() == suggestions_limit)
                    break;
                if (suggestion.is_string() && !suggestion.get_ref<const std::string&>().empty())
                    remark.suggestions.push_back(suggestion.get<std::string>());
            }
        remark.category = text_of(element, "category");
        remark.severity = text_of(element, "severity");
        remark.message = text_of(element, "message");
        remark.rule = text_of(element, "rule_id");
        remark.from = position(*start);
        remark.to = position(*end);
        remarks.push_back(std::move(remark));
    }
    return remarks;
}

std::optional<std::vector<Remark>> parse_remarks(std::string_view output, std::string_view text)
{
    // With exceptions off, invalid JSON gives a discarded value, which is not an array either, so
    // the one test below covers both failures.
    auto parsed = nlohmann::json::parse(output, nullptr, false);
    if (!parsed.is_array())
        return std::nullopt;
    return remarks_from(parsed, position_table(text));
}

nlohmann::ordered_json remark_json(const Remark& remark)
{
    nlohmann::ordered_json value;
    value["from"] = remark.from;
    value["to"] = remark.to;
    value["category"] = remark.category;
    value["severity"] = remark.severity;
    value["message"] = remark.message;
    value["suggestions"] = remark.suggestions;
    value["rule"] = remark.rule;
    return value;
}

} // namespace uvak::uvakcorrect
