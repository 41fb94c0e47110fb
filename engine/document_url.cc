#include "engine/document_url.hh"

#include <filesystem>
#include <system_error>

#include "engine/file_url.hh"

namespace uvak::engine {

Result<std::string> document_url(std::string_view path)
{
    std::string invalid = "chemin invalide : " + std::string(path);
    // A NUL byte cannot be part of a file name; LibreOffice would see a shorter path.
    if (path.find('\0') != std::string_view::npos)
        return Error{invalid};
    std::string absolute(path);
    if (path.empty() || path.front() != '/') {
        std::error_code ec;
        auto cwd = std::filesystem::current_path(ec);
        if (ec)
            return Error{ec.message() + " (os error " + std::to_string(ec.value()) + ")"};
        absolute = cwd.string();
        if (absolute.back() != '/')
            absolute += '/';
        absolute += path;
    }
    auto url = file_url(absolute);
    if (!url)
        return Error{invalid};
    return *url;
}

} // namespace uvak::engine
