/*
 * Converts the strings that cross the C interface and forwards each callback to the Callback
 * behind `data`.
 */
#include "engine/lok_boundary.hh"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "engine/utf8.hh"

namespace uvak::engine {

std::string cstr(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Drops NULs, since C would stop reading there: "a", NUL, "b" becomes "ab".
        if (c != '\0')
            out.push_back(c);
    }
    return out;
}

std::optional<std::string> take(char* text)
{
    if (text == nullptr)
        return std::nullopt;
    // The copy must be complete before the original is freed.
    std::string value = utf8_lossy(text);
    std::free(text);
    return value;
}

extern "C" void trampoline(int type, const char* payload, void* data) noexcept
{
    try {
        std::string text = payload ? utf8_lossy(payload) : std::string();
        (*static_cast<Callback*>(data))(type, text);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "uvak-engine : échec du traitement d'un rappel de LibreOffice : %s\n", e.what());
        // An exception must not unwind into the C caller.
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "uvak-engine : échec du traitement d'un rappel de LibreOffice\n");
        std::abort();
    }
}

} // namespace uvak::engine
