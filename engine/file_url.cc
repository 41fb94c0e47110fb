/*
 * Turns paths into "file" URLs byte by byte, whatever their encoding, with one encoder behind the
 * plain and the directory form, the latter also used for a path once it has been resolved on disk.
 */
#include "engine/file_url.hh"

#include <climits>
#include <cstdlib>
#include <memory>

namespace uvak::engine {

namespace {

// Bytes kept as they are in a path segment; every other byte is percent-encoded, "%" included.
bool keep(unsigned char c)
{
    if (c <= 0x20 || c >= 0x7F)
        return false;
    switch (c) {
    case '"':
    case '#':
    case '%':
    case '<':
    case '>':
    case '?':
    case '`':
    case '{':
    case '}': return false;
    default: return true;
    }
}

std::optional<std::string> encode(std::string_view path, bool directory)
{
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    url.reserve(url.size() + path.size() + 1);
    for (unsigned char c : path) {
        if (keep(c)) {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            // The high four bits, then the low four: byte 0xE9 becomes "%E9".
            url.push_back(hex[c >> 4]);
            url.push_back(hex[c & 15]);
        }
    }
    if (directory && url.back() != '/')
        url.push_back('/');
    return url;
}

} // namespace

std::optional<std::string> file_url(std::string_view absolute_path)
{
    return encode(absolute_path, false);
}

std::optional<std::string> directory_file_url(std::string_view absolute_path)
{
    return encode(absolute_path, true);
}

std::string canonical_directory_url(const std::string& path)
{
    // Given a null buffer, realpath allocates the result with malloc, so free must release it.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    // When resolution fails the path is used as given, so a directory not yet created still gets a
    // URL.
    std::string canonical = resolved ? std::string(resolved.get()) : path;
    return directory_file_url(canonical).value_or(std::string{});
}

} // namespace uvak::engine
