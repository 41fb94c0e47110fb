// From the command line and the environment to the request loop.
#pragma once

namespace uvak::engine {

// The whole life of the engine; never returns.
[[noreturn]] void start(int argc, char** argv);

} // namespace uvak::engine
