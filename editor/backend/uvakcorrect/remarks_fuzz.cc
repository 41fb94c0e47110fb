// The checker's standard output on a text: the input is "{text}\0{output}". The text is what the
// editor sent, so only valid UTF-8 texts are taken.

#include <cstdlib>
#include <string_view>

#include "editor/backend/textio/whatwg/encoding.hh"
#include "editor/backend/uvakcorrect/remarks.hh"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace uvak::uvakcorrect;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto zero = input.find('\0');
    if (zero == std::string_view::npos)
        return 0;
    std::string_view text = input.substr(0, zero);
    std::string_view output = input.substr(zero + 1);
    if (!uvak::whatwg::is_valid_utf8(text))
        return 0;
    auto remarks = parse_remarks(output, text);
    if (!remarks)
        return 0;
    const std::uint64_t length = position_table(text).back();
    for (const auto& remark : *remarks) {
        // Ranges stay inside the text; suggestions are few and never empty.
        if (remark.from > remark.to || remark.to > length)
            std::abort();
        if (remark.suggestions.size() > suggestions_limit)
            std::abort();
        for (const auto& suggestion : remark.suggestions)
            if (suggestion.empty())
                std::abort();
        // The page receives it as JSON: the strict writer must accept every field.
        (void)remark_json(remark).dump();
    }
    return 0;
}
