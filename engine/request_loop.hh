// Reads one request frame at a time from standard input and answers it before reading the next.
#pragma once

#include <memory>

#include "engine/engine.hh"
#include "engine/protocol.hh"

namespace uvak::engine {

// Sends `ready`, serves requests from `input` until the end of input, an unreadable frame or
// "quit", then ends the process through Engine::shutdown.
[[noreturn]] void run(Engine& engine, Output& out, const Json& ready, int input = 0);

} // namespace uvak::engine
