/*
 * Splits path text, without looking at the disk, into its last component and the directory before
 * it. The public functions all rest on split_last, which strips trailing separators and "."
 * components; file_name then refuses what names no file, and extension works on the result of
 * file_name.
 */
#include "engine/path_name.hh"

namespace uvak::engine {

namespace {

struct Split {
    std::string_view dir;  // everything before the last component, separators included
    std::string_view last; // the last component that is not "."
};

Split split_last(std::string_view path)
{
    for (;;) {
        while (path.size() > 1 && path.back() == '/')
            path.remove_suffix(1);
        auto slash = path.rfind('/');
        std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
        std::string_view dir = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
        // "a/." names "a"; a lone "." names nothing.
        if (last == "." && !dir.empty()) {
            // Each pass shortens the path, so the loop ends: "a/./." becomes "a/./", then "a/",
            // then "a".
            path = dir;
            if (path == "/")
                return {path, {}};
            continue;
        }
        return {dir, last};
    }
}

} // namespace

std::optional<std::string> file_name(std::string_view path)
{
    auto [dir, last] = split_last(path);
    if (last.empty() || last == "." || last == "..")
        return std::nullopt;
    return std::string(last);
}

std::string parent_dir(std::string_view path)
{
    auto [dir, last] = split_last(path);
    // For "a//b" the directory is "a//" and comes out as "a"; the size test keeps a lone "/".
    while (dir.size() > 1 && dir.back() == '/')
        dir.remove_suffix(1);
    return std::string(dir);
}

std::optional<std::string> extension(std::string_view path)
{
    auto name = file_name(path);
    if (!name)
        return std::nullopt;
    auto dot = name->rfind('.');
    if (dot == std::string::npos || dot == 0)
        return std::nullopt;
    // A name ending in a dot, such as "a.", has an empty extension, not none.
    return name->substr(dot + 1);
}

} // namespace uvak::engine
