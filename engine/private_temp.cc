/*
 * Keeps one temporary folder per engine, its path held in a string under a mutex.
 * make_private_temp sweeps abandoned folders, creates this engine's and records it; end_process
 * and the signal thread both remove it through remove_folder.
 */
#include "engine/private_temp.hh"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "engine/life_mark.hh"

namespace uvak::engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view folder_prefix = "uvak-lo-";

std::mutex folder_lock;
std::string folder; // guarded by folder_lock; empty when there is none

void remove_folder()
{
    // Held during the whole removal: a second caller waits, then finds the string empty and
    // returns.
    std::lock_guard guard(folder_lock);
    if (folder.empty())
        return;
    std::error_code ec;
    fs::remove_all(folder, ec);
    folder.clear();
}

void remove_dead_engines_folders(const fs::path& base)
{
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        // is_directory follows symbolic links, so links are excluded separately.
        if (name.rfind(folder_prefix, 0) != 0 || !it->is_directory(ec) || it->is_symlink(ec))
            continue;
        if (left_by_dead_engine(it->path().string())) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
}

} // namespace

std::optional<std::string> make_private_temp()
{
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    remove_dead_engines_folders(base);
    // mkdtemp replaces the six X characters in place, so dir then holds the real name.
    std::string dir = (base / (std::string(folder_prefix) + "XXXXXX")).string();
    if (::mkdtemp(dir.data()) == nullptr)
        return std::nullopt;
    // The folder is not recorded yet, so remove_folder could not delete it later.
    if (!hold(dir)) {
        fs::remove_all(dir, ec);
        return std::nullopt;
    }
    {
        std::lock_guard guard(folder_lock);
        folder = dir;
    }
    ::setenv("TMPDIR", dir.c_str(), 1);
    return dir;
}

void remove_private_temp_on_signals()
{
    sigset_t stopping;
    sigemptyset(&stopping);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stopping, signal);
    if (pthread_sigmask(SIG_BLOCK, &stopping, nullptr) != 0)
        return;
    // sigwait takes the signal in an ordinary thread, where locking and deleting files are
    // allowed, unlike in a signal handler.
    std::thread([stopping] {
        int signal = 0;
        while (sigwait(&stopping, &signal) != 0) {}
        remove_folder();
        // Ended by the signal itself, as the parent expects of a process it stopped.
        std::signal(signal, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &stopping, nullptr);
        ::raise(signal);
        // Reached only if the raised signal did not end the process; SIGTERM, 15, then gives 143.
        _exit(128 + signal);
    }).detach();
}

void end_process(int status)
{
    remove_folder();
    // Skips static destructors and atexit handlers.
    _exit(status);
}

} // namespace uvak::engine
