/*
 * Finds a word processor and starts it on a file. The bundle search comes first and the executable
 * search second, and both look at the environment and the disk again on each call, so an answer
 * can be out of date by the time it is used. Starting goes through the platform launchers, whose
 * error numbers become the text of the returned failure.
 */
#include "editor/backend/office.hh"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "editor/backend/platform/app_bundles.hh"
#include "editor/backend/platform/child_process.hh"
#include "editor/backend/platform/own_executable.hh"
#include "editor/backend/textio/sys_error.hh"

namespace uvak::office {

namespace {

// Errors of the file system (missing folder, no permission) count as absence.
bool is_regular(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::vector<std::filesystem::path> exe_folders()
{
    std::vector<std::filesystem::path> folders;
    if (auto self = platform::own_executable(); self && self->has_parent_path())
        folders.push_back(self->parent_path());
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest = path;
        while (true) {
            auto colon = rest.find(':');
            // An empty entry is kept: "a::b" gives "a", "" and "b", and a name joined to "" is
            // looked up in the current directory. Without a colon the whole rest is the last
            // entry.
            folders.emplace_back(rest.substr(0, colon));
            if (colon == std::string_view::npos)
                break;
            rest.remove_prefix(colon + 1);
        }
    }
    folders.emplace_back("/opt/uvakoffice");
    return folders;
}

} // namespace

std::optional<std::filesystem::path> writer_bundle()
{
    for (const auto& folder : platform::bundle_folders()) {
        auto bundle = folder / "UvakWriter.app";
        if (is_regular(bundle / "Contents" / "Info.plist"))
            return bundle;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> office_exe()
{
    if (const char* chosen = std::getenv("UVAK_OFFICE_EXE")) {
        // Only the file type is tested, so a file without execute permission is accepted here and
        // fails at the launch.
        if (is_regular(chosen))
            return std::filesystem::path(chosen);
        return std::nullopt;
    }
    for (const auto& folder : exe_folders())
        for (const char* name : {"uvakoffice", "UvakOffice"})
            if (is_regular(folder / name))
                return folder / name;
    return std::nullopt;
}

bool writer_available()
{
    return writer_bundle() || office_exe();
}

base::Failure open_in_writer(const std::string& path)
{
    if (auto bundle = writer_bundle()) {
        // A bundle that was found but does not start ends the attempt; the executable is not tried
        // after it.
        if (int error = platform::launch_bundle(*bundle, {path}))
            return base::Failure(textio::SysError::from_errno(error).text());
        return base::Failure::none();
    }
    if (auto exe = office_exe()) {
        // Each argument is its own element, so a path with spaces needs no quoting.
        if (int error = platform::launch_detached({exe->string(), "--app", "writer", path}))
            return base::Failure("Lancement d'UvakWriter impossible : " + textio::SysError::from_errno(error).text());
        return base::Failure::none();
    }
    return base::Failure("UvakOffice n'est pas installé.");
}

} // namespace uvak::office
