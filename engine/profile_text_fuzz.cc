// The registry items applied to arbitrary file text, with arbitrary settings: the input is
// "{doc_lang}\0{grammar_url}\0{file text}" (missing parts are empty or unset).

#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/profile.hh"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace uvak::engine;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto first = input.find('\0');
    std::string doc_lang(input.substr(0, first));
    std::optional<std::string> grammar_url;
    std::string_view text;
    if (first != std::string_view::npos) {
        auto rest = input.substr(first + 1);
        auto second = rest.find('\0');
        if (second != 0)
            grammar_url = std::string(rest.substr(0, second));
        if (second != std::string_view::npos)
            text = rest.substr(second + 1);
    }
    auto items = registry_items(doc_lang, grammar_url);
    std::string once = apply_items(text, items);
    if (once.find("</oor:items>") == std::string::npos)
        std::abort();
    // From the skeleton the result is stable: the engine's own file is never rewritten.
    std::string fresh = apply_items("", items);
    if (apply_items(fresh, items) != fresh)
        std::abort();
    return 0;
}
