// LibreOffice's temporary files go to a folder of the engine's own, under the system's temporary
// folder, removed however the engine ends: on its ways out (end_process), on the signals that ask a
// process to stop, and, for an engine killed or crashed, by the next engine that starts.
#pragma once

#include <optional>
#include <string>

namespace uvak::engine {

// Removes the folders of engines that no longer run, makes this engine's own and points TMPDIR at
// it, where LibreOffice and the engine's own staging look. None when it cannot be made: LibreOffice
// then uses the system's folder as before.
std::optional<std::string> make_private_temp();

// Has SIGTERM, SIGINT and SIGHUP remove the folder before they end the process. Called before
// LibreOffice starts its threads, which inherit the blocked signals.
void remove_private_temp_on_signals();

// Removes this engine's temporary folder, then ends the process at once with `status`.
[[noreturn]] void end_process(int status);

} // namespace uvak::engine
