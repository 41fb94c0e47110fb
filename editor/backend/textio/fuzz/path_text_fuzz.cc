// Any bytes as a path: the text form is UTF-8 and gives back exactly those bytes; any text gives
// bytes whose text form gives the same bytes again.
#include "base/utf8.hh"
#include "editor/backend/textio/path_text.hh"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = uvak::textio::path_text(bytes);
    if (!uvak::base::is_valid_utf8(text) || uvak::textio::path_bytes(text) != bytes)
        std::abort();
    const std::string from_text = uvak::textio::path_bytes(bytes);
    if (uvak::textio::path_bytes(uvak::textio::path_text(from_text)) != from_text)
        std::abort();
    return 0;
}
