/*
 * Converts between absolute paths and "file" URLs one byte at a time, without interpreting any
 * character set. The path-to-URL functions share one encoder and differ in the trailing slash;
 * file_url_path is the way back, though it refuses an encoded NUL. canonical_directory_url first
 * lets the file system resolve the path, then uses the same encoder.
 */
#include "engine/file_url.hh"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <memory>

namespace uvak::engine {

namespace {

// Bytes kept as they are in a path segment; every other byte is percent-encoded, "%" included.
bool keep(unsigned char c)
{
    // Catches control bytes, the space, and both bytes of a UTF-8 "é", which becomes "%C3%A9".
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
    // Unsigned, so that the shift below indexes `hex` with 0 to 15: 0xE9 gives 'E' and '9'.
    for (unsigned char c : path) {
        if (keep(c)) {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(hex[c >> 4]);
            url.push_back(hex[c & 15]);
        }
    }
    if (directory && url.back() != '/')
        url.push_back('/');
    return url;
}

} // namespace

std::optional<std::string> file_url_path(std::string_view url)
{
    constexpr std::string_view scheme = "file://";
    constexpr std::string_view localhost = "localhost";
    if (url.substr(0, scheme.size()) != scheme)
        return std::nullopt;
    url.remove_prefix(scheme.size());
    if (url.substr(0, localhost.size()) == localhost)
        url.remove_prefix(localhost.size());
    if (url.empty() || url.front() != '/')
        return std::nullopt;
    std::string path;
    path.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] != '%') {
            path.push_back(url[i]);
            continue;
        }
        unsigned byte = 0;
        const char* digits = url.data() + i + 1;
        // Capped at the end of the URL, so a cut escape such as a final "%2" yields one digit and
        // is refused.
        const char* end = url.data() + std::min(url.size(), i + 3);
        auto [stop, error] = std::from_chars(digits, end, byte, 16);
        if (error != std::errc{} || stop != digits + 2 || byte == 0)
            return std::nullopt;
        path.push_back(static_cast<char>(byte));
        i += 2;
    }
    return path;
}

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
    // realpath allocates the result with malloc, hence free. When it fails the path is used as
    // given, and a relative one ends as the empty string.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    std::string canonical = resolved ? std::string(resolved.get()) : path;
    return directory_file_url(canonical).value_or(std::string{});
}

} // namespace uvak::engine
