// The checker's standard output on a text: the input is "{text}\0{output}". The text is what the
// editor sent, so only valid UTF-8 texts are taken. In the output, the bytes 1 to 7 (never valid in
// JSON) stand for the member names the reader looks up, which the fuzzer cannot learn by itself.

#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.hh"
#include "editor/backend/uvakcorrect/remarks.hh"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace uvak::uvakcorrect;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto zero = input.find('\0');
    if (zero == std::string_view::npos)
        return 0;
    std::string_view text = input.substr(0, zero);
    static const char* const names[] = {"\"start_char\":", "\"end_char\":", "\"suggestions\":", "\"message\":",
        "\"category\":", "\"severity\":", "\"rule_id\":"};
    std::string output;
    for (char c : input.substr(zero + 1))
        if (c >= 1 && c <= 7)
            output += names[c - 1];
        else
            output += c;
    if (!uvak::base::is_valid_utf8(text))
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
