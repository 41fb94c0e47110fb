// Starting other programs by argument vector, never through a shell.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

#include "base/unique_fd.hh"

namespace uvak::platform {

// Starts `argv[0]` with `argv` (searched in PATH when `search_path` and it holds no "/"), standard
// input from the null device, our own output and error streams. The program runs on as a grandchild
// that nobody waits for, so no zombie remains. Answers 0, or the error number that prevented the start.
int launch_detached(const std::vector<std::string>& argv, bool search_path = false);

// A started program whose three standard streams are pipes to us.
struct PipedChild {
    pid_t pid = -1;
    base::UniqueFd in;  // its standard input, for writing
    base::UniqueFd out; // its standard output, for reading
    base::UniqueFd err; // its standard error, for reading
};

// Starts the program at `argv[0]`. Answers 0, or the error number that prevented the start.
int spawn_piped(const std::vector<std::string>& argv, PipedChild& child);

// Without blocking: 1 when the child has ended (and is reaped), 0 while it runs, or -errno.
int try_reap(pid_t pid);

// Sleeps until the child ends or `at_most` has passed, whichever comes first; reaps nothing.
void wait_exit(pid_t pid, std::chrono::milliseconds at_most);

// Kills with SIGKILL and waits for the end.
void kill_and_reap(pid_t pid);

// For a thread that writes to a program's pipe: a reader that went away makes writes fail with EPIPE
// instead of ending the whole process with SIGPIPE.
void block_broken_pipe_signal();

} // namespace uvak::platform
