// Handing a file to the word processor: its application bundle, or the office suite's executable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/failure.hh"

namespace uvak::office {

// "UvakWriter.app" holding "Contents/Info.plist", in ~/Applications then /Applications.
std::optional<std::filesystem::path> writer_bundle();

// UVAK_OFFICE_EXE alone when set; otherwise "uvakoffice" then "UvakOffice" beside our own executable,
// in each PATH directory, then in /opt/uvakoffice. The first regular file wins.
std::optional<std::filesystem::path> office_exe();

// The `writer` flag of app_info: a bundle or an executable is found now.
bool writer_available();

// Starts the word processor on `path` without waiting for it.
base::Failure open_in_writer(const std::string& path);

} // namespace uvak::office
