#include "editor/backend/platform/child_process.hh"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#ifndef __APPLE__
#include <sys/syscall.h>
#endif

extern char** environ;

namespace uvak::platform {

namespace {

// Pipes are close-on-exec so that no other program we start keeps one open: a checker would never
// see the end of its input while a word processor held a copy of the writing end.
int cloexec_pipe(int fds[2])
{
#ifdef __APPLE__
    if (::pipe(fds) != 0)
        return errno;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return 0;
#else
    return ::pipe2(fds, O_CLOEXEC) == 0 ? 0 : errno;
#endif
}

std::vector<char*> c_argv(const std::vector<std::string>& argv)
{
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const auto& arg : argv)
        out.push_back(const_cast<char*>(arg.c_str()));
    out.push_back(nullptr);
    return out;
}

pid_t wait_for(pid_t pid, int* status, int options)
{
    pid_t got;
    do
        got = ::waitpid(pid, status, options);
    while (got < 0 && errno == EINTR);
    return got;
}

} // namespace

int launch_detached(const std::vector<std::string>& argv, bool search_path)
{
    if (argv.empty())
        return EINVAL;
    auto args = c_argv(argv);
    const bool search = search_path && argv[0].find('/') == std::string::npos;
    base::UniqueFd null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!null)
        return errno;
    int report_fds[2];
    if (int error = cloexec_pipe(report_fds))
        return error;
    base::UniqueFd report_read(report_fds[0]), report_write(report_fds[1]);
    // Only async-signal-safe calls between fork and exec: other threads may hold locks.
    pid_t middle = ::fork();
    if (middle < 0)
        return errno;
    if (middle == 0) {
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::dup2(null.get(), STDIN_FILENO);
            if (search)
                ::execvp(args[0], args.data());
            else
                ::execv(args[0], args.data());
        }
        // exec failed, or the second fork did: tell the editor why.
        if (grandchild <= 0) {
            int error = errno;
            [[maybe_unused]] auto written = ::write(report_write.get(), &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(0);
    }
    null.reset();
    report_write.reset();
    wait_for(middle, nullptr, 0);
    // The writing end closes at the grandchild's exec (close-on-exec), so this read ends promptly.
    int error = 0;
    ssize_t got;
    do
        got = ::read(report_read.get(), &error, sizeof error);
    while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

int spawn_piped(const std::vector<std::string>& argv, PipedChild& child)
{
    if (argv.empty())
        return EINVAL;
    int in[2], out[2], err[2];
    if (int error = cloexec_pipe(in))
        return error;
    base::UniqueFd in_read(in[0]), in_write(in[1]);
    if (int error = cloexec_pipe(out))
        return error;
    base::UniqueFd out_read(out[0]), out_write(out[1]);
    if (int error = cloexec_pipe(err))
        return error;
    base::UniqueFd err_read(err[0]), err_write(err[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_write.get(), STDERR_FILENO);
    auto args = c_argv(argv);
    pid_t pid = -1;
    int error = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return error;
    child.pid = pid;
    child.in = std::move(in_write);
    child.out = std::move(out_read);
    child.err = std::move(err_read);
    return 0;
}

int try_reap(pid_t pid)
{
    int status = 0;
    pid_t got = wait_for(pid, &status, WNOHANG);
    if (got < 0)
        return -errno;
    return got == pid ? 1 : 0;
}

void wait_exit(pid_t pid, std::chrono::milliseconds at_most)
{
#if defined(__linux__) && defined(SYS_pidfd_open)
    // A process descriptor becomes readable when the process ends: no need to sleep the whole time.
    int watch = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (watch >= 0) {
        pollfd ready{watch, POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(at_most.count()));
        ::close(watch);
        return;
    }
#else
    (void)pid;
#endif
    std::this_thread::sleep_for(at_most);
}

void kill_and_reap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    wait_for(pid, nullptr, 0);
}

void block_broken_pipe_signal()
{
    // A SIGPIPE raised by this thread's write stays pending on this thread only and is dropped
    // when the thread ends.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

} // namespace uvak::platform
