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
// when the file exists.
instance::Launch launch_from_args(const std::vector<std::string>& args, const std::filesystem::path& cwd);

// The path a "file://" URL names: "localhost" host dropped, percent escapes decoded, invalid UTF-8
// replaced by U+FFFD. Only meaningful for arguments that begin with "file://".
std::string file_url_path(const std::string& url);

} // namespace uvak
