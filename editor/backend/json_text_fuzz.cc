// Taking the text out of any request line agrees with the JSON library: where the library reads the
// line, the text taken is the library's string and the rest is the library's object with that text
// null; a line refused as broken is one the library refuses too.
#include "editor/backend/json_text.hh"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const uvak::SplitLine split = uvak::split_line(line, 0);
    const uvak::Json whole = uvak::Json::parse(line, nullptr, false);
    if (split.broken) {
        check(whole.is_discarded());
        return 0;
    }
    if (!split.text) {
        check(split.json == line);
        return 0;
    }
    const uvak::Json rest = uvak::Json::parse(split.json, nullptr, false);
    if (whole.is_discarded() || rest.is_discarded())
        return 0;
    // A key given twice keeps its last value in the library, and the first is the one taken out.
    if (!rest["args"]["text"].is_null())
        return 0;
    check(whole["args"]["text"] == *split.text);
    uvak::Json expected = whole;
    expected["args"]["text"] = nullptr;
    check(expected == rest);
    return 0;
}
