// A mark an engine keeps in a folder for as long as it runs: a file it holds locked with flock. The
// kernel releases the lock however the process ends, killed included, so another engine can tell a
// folder of an engine that no longer runs from one still in use, whatever became of its process id.
#pragma once

#include <string>

namespace uvak::engine {

// Marks `dir` as held by this process until it ends; false when the mark cannot be made or another
// process holds it.
bool hold(const std::string& dir);

// True when `dir` bears the mark of an engine that no longer holds it. A folder without the mark
// was never an engine's: false.
bool left_by_dead_engine(const std::string& dir);

} // namespace uvak::engine
