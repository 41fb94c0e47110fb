// Application bundles: the folders that hold them, and how one is started.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace uvak::platform {

// Where application bundles are looked for, in order: ~/Applications (when HOME is set) and
// /Applications on macOS; Linux has no bundles, so none.
std::vector<std::filesystem::path> bundle_folders();

// Starts a bundle with `args` without waiting for it: "open -a BUNDLE ARGS..." on macOS; elsewhere
// there is no "open -a" (Debian's "open" is another program), so the bundle itself is run.
// Answers 0, or the error number that prevented the start.
int launch_bundle(const std::filesystem::path& bundle, const std::vector<std::string>& args);

} // namespace uvak::platform
