// The text of "preferences.json": what is read is stored again in the file's form, and that form
// reads back to itself.

#include <cstdlib>
#include <string_view>

#include "editor/backend/storage.hh"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace uvak::storage;
    auto value = parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value)
        return 0;
    const std::string stored = file_text(*value);
    auto again = parse_json(stored);
    if (!again || file_text(*again) != stored)
        std::abort();
    // The reply of prefs_load goes to the page through the strict writer.
    (void)value->dump();
    return 0;
}
