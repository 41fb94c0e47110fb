// The editor's command line turned into a launch request.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "editor/backend/instance_listener.hh"

namespace uvak {

// True when any argument is exactly "-V" or "--version".
bool asks_version(const std::vector<std::string>& args);

// "--" ends the options; "-n"/"--new-window" sets the flag; other options are ignored; every other
// argument, "-" included, is a path or a "file://" URL, made absolute against `cwd` and canonical
// when the file exists. The paths are in their text form (path_text.hh): a name that is not UTF-8
// reaches the page, and comes back from it, as the same bytes.
instance::Launch launch_from_args(const std::vector<std::string>& args, const std::filesystem::path& cwd);

// The bytes of the path a "file://" URL names: "localhost" host dropped, percent escapes decoded.
// Only meaningful for arguments that begin with "file://".
std::string file_url_bytes(const std::string& url);

} // namespace uvak
