// Programs the tests and benchmarks start and talk to: standard input and output on pipes, an
// environment of their own on top of the caller's.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace uvak::test_support {

// A variable to set (a value) or remove (none).
using EnvChange = std::pair<std::string, std::optional<std::string>>;

// This process's environment with `changes` made: a value sets the variable, none removes it.
template <typename Changes> std::vector<std::string> environment_with(const Changes& changes)
{
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (auto eq = entry.find('='); eq != std::string::npos)
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : changes)
        if (value)
            vars[name] = *value;
        else
            vars.erase(name);
    std::vector<std::string> out;
    for (const auto& [name, value] : vars)
        out.push_back(name + "=" + value);
    return out;
}

struct PipedChild {
    pid_t pid = -1;
    int input = -1;  // the write end of the program's standard input
    int output = -1; // the read end of its standard output
};

// Starts `program` with `args` after its own name and the environment `env` (NAME=VALUE), its standard
// input and output on pipes and its standard error on `error_fd` (the caller's when -1). Throws
// when it cannot be started.
inline PipedChild spawn_piped(
    const std::string& program, const std::vector<std::string>& args, std::vector<std::string> env, int error_fd = -1)
{
    std::vector<std::string> arg_storage{program};
    arg_storage.insert(arg_storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : arg_storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (error_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, error_fd, STDERR_FILENO);
    PipedChild child;
    int error = ::posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (error != 0) {
        ::close(in[1]);
        ::close(out[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    }
    child.input = in[1];
    child.output = out[0];
    return child;
}

} // namespace uvak::test_support
