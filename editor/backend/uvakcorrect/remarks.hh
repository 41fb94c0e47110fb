// The checker's findings, turned from code-point ranges of the text it read into the page's
// UTF-16 positions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace uvak::uvakcorrect {

inline constexpr std::size_t suggestions_limit = 6;

struct Remark {
    std::uint64_t from = 0; // UTF-16 code units
    std::uint64_t to = 0;
    std::string category;
    std::string severity;
    std::string message;
    std::vector<std::string> suggestions;
    std::string rule;
    friend bool operator==(const Remark&, const Remark&) = default;
};

// For each code point of `text`, the UTF-16 units before it; then the text's whole UTF-16 length.
std::vector<std::uint64_t> position_table(std::string_view text);

// The remarks of the checker's output array, in its order; malformed elements are skipped.
std::vector<Remark> remarks_from(const nlohmann::json& output, const std::vector<std::uint64_t>& positions);

// The remarks of the checker's standard output on `text`; nothing when the output is not a JSON array.
std::optional<std::vector<Remark>> parse_remarks(std::string_view output, std::string_view text);

nlohmann::ordered_json remark_json(const Remark& remark);

} // namespace uvak::uvakcorrect
