/*
 * Turns command-line arguments into the files and new-window flag of a launch. launch_from_args
 * walks the arguments once, in order, and hands each path to absolute_path, which decodes a file
 * URL first, then joins and resolves the path, and converts it to text form last. asks_version is
 * a separate pass over the arguments that takes no account of "--".
 */
#include "editor/backend/launch_args.hh"

#include "editor/backend/textio/path_text.hh"

namespace uvak {

namespace {

constexpr std::string_view url_prefix = "file://";

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string absolute_path(const std::string& arg, const std::filesystem::path& cwd)
{
    std::string bytes = arg.starts_with(url_prefix) ? file_url_bytes(arg) : arg;
    std::filesystem::path path(bytes);
    if (!bytes.starts_with('/'))
        path = cwd / path;
    // The error_code overload keeps a missing file from throwing; the joined path then stands,
    // with its ".." parts intact.
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    if (!error)
        path = canonical;
    return textio::path_text(path.string());
}

} // namespace

bool asks_version(const std::vector<std::string>& args)
{
    for (const auto& arg : args)
        if (arg == "-V" || arg == "--version")
            return true;
    return false;
}

std::string file_url_bytes(const std::string& url)
{
    std::string_view rest(url);
    rest.remove_prefix(std::min(rest.size(), url_prefix.size()));
    if (url.size() >= 16 && rest.starts_with("localhost"))
        rest.remove_prefix(9);
    std::string bytes;
    bytes.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Both digits must be present and hexadecimal, otherwise the percent sign is kept
        // literally: "%C3" becomes 12 * 16 + 3 = 195, while a trailing "%4" stays as it is.
        if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 && hex_value(rest[i + 2]) >= 0) {
            bytes += char(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
            i += 2;
        } else {
            bytes += rest[i];
        }
    }
    return bytes;
}

instance::Launch launch_from_args(const std::vector<std::string>& args, const std::filesystem::path& cwd)
{
    instance::Launch launch;
    bool paths_only = false;
    for (const auto& arg : args) {
        if (!paths_only) {
            if (arg == "--") {
                paths_only = true;
                continue;
            }
            if (arg == "-n" || arg == "--new-window") {
                launch.new_window = true;
                continue;
            }
            // The size test lets a lone "-" through as a path.
            if (arg.size() >= 2 && arg.starts_with('-'))
                continue;
        }
        launch.files.push_back(absolute_path(arg, cwd));
    }
    return launch;
}

} // namespace uvak
