/*
 * Runs the harness as a child process and turns its two pipes into blocking calls. A request goes
 * out as one JSON line with a fresh id, while a reader thread splits the output into lines, files
 * replies by id and queues events, both under `mutex_`, and signals `changed_`. Callers sleep on
 * that condition until their reply or event is there, the time is up or the output has ended.
 * Shutdown has a fixed order: close the input, reap the process, join the reader, then close the
 * output.
 */
#include "tests/headless/headless_client.hh"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/child.hh"
#include "tests/support/eventually.hh"

namespace uvak::headless {

Harness::Harness(std::filesystem::path home, std::vector<std::pair<std::string, std::optional<std::string>>> env)
    : home_(std::move(home))
{
    std::vector<std::pair<std::string, std::optional<std::string>>> changes{{"HOME", home_.string()},
        {"XDG_CONFIG_HOME", (home_ / ".config").string()}, {"XDG_CONFIG_DIRS", (home_ / "xdg").string()}};
    changes.insert(changes.end(), env.begin(), env.end());
    auto child = test_support::spawn_piped(harness_program(), {}, test_support::environment_with(changes));
    pid_ = child.pid;
    to_harness_ = child.input;
    from_harness_ = child.output;
    // Started last, since the thread reads from `from_harness_` as soon as it runs.
    reader_ = std::thread([this] { read_output(); });
}

Harness::~Harness()
{
    finish();
}

std::filesystem::path Harness::user_dir() const
{
    // Built from `home_` alone: an XDG_CONFIG_HOME passed in `env` is not taken into account.
    return home_ / ".config" / "ca.evrane.uvaktext";
}

void Harness::read_output()
{
    std::string pending;
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(from_harness_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(chunk, std::size_t(n));
        std::size_t newline;
        // A read may end anywhere. A chunk with two and a half lines gives two here, and the half
        // stays in `pending` until the rest arrives.
        while ((newline = pending.find('\n')) != std::string::npos) {
            // Parsing without exceptions gives a discarded value for a malformed line; contains()
            // is false on it, so the line is skipped and the thread lives on.
            auto line = Json::parse(pending.substr(0, newline), nullptr, false);
            pending.erase(0, newline + 1);
            std::lock_guard lock(mutex_);
            if (line.contains("event")) {
                events_.push_back({line["event"].get<std::string>(), line.value("window", ""), line["payload"]});
            } else if (line.contains("id") && line["id"].is_number_integer()) {
                // The key's presence decides and not its value: a command that succeeds with null
                // is still a success.
                bool ok = line.contains("ok");
                replies_[line["id"].get<long>()] = {ok, ok ? line["ok"] : line["err"]};
            }
            changed_.notify_all();
        }
    }
    std::lock_guard lock(mutex_);
    // Releases the waiting callers at once when the harness dies, instead of letting them sit out
    // their limits.
    ended_ = true;
    changed_.notify_all();
}

Reply Harness::call(const std::string& cmd, Json args, const std::string& window, std::chrono::milliseconds limit,
    const std::function<void(std::string&)>& edit)
{
    long id;
    {
        std::lock_guard lock(mutex_);
        id = next_id_++;
    }
    Json request;
    request["id"] = id;
    request["cmd"] = cmd;
    request["args"] = std::move(args);
    request["window"] = window;
    std::string line = request.dump() + "\n";
    if (edit)
        edit(line);
    // A pipe may take only part of a long line at a time, so the rest is sent in further writes.
    for (std::size_t done = 0; done < line.size();) {
        ssize_t n = ::write(to_harness_, line.data() + done, line.size() - done);
        if (n <= 0) {
            ADD_FAILURE() << "cannot write to the harness";
            return {false, "no reply"};
        }
        done += std::size_t(n);
    }
    std::unique_lock lock(mutex_);
    // The second look at `replies_` separates the two ways of waking: a reply that came before the
    // output ended is still returned. One that comes after the limit stays in the map under its
    // id, which no later call uses.
    if (!changed_.wait_for(lock, limit, [&] { return replies_.count(id) || ended_; }) || !replies_.count(id)) {
        ADD_FAILURE() << "no reply to " << cmd;
        return {false, "no reply"};
    }
    auto reply = std::move(replies_[id]);
    replies_.erase(id);
    return reply;
}

std::vector<Event> Harness::take_events()
{
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
}

std::optional<Event> Harness::wait_event(const std::string& name, std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    std::optional<Event> found;
    // The predicate takes the event out itself, under the lock, and returns true at once, so just
    // the oldest match goes and the others keep their order. The queue is searched before
    // `ended_`, so an event printed right before the end is still found.
    changed_.wait_for(lock, limit, [&] {
        for (auto it = events_.begin(); it != events_.end(); ++it)
            if (it->name == name) {
                found = std::move(*it);
                events_.erase(it);
                return true;
            }
        return ended_;
    });
    return found;
}

int Harness::finish(std::chrono::milliseconds limit)
{
    // A second call, such as the destructor's after a test called finish() itself, ends here.
    if (pid_ < 0)
        return -1;
    if (to_harness_ >= 0) {
        ::close(to_harness_);
        to_harness_ = -1;
    }
    int status = 0;
    pid_t got = 0;
    (void)test_support::eventually(
        "the harness's end", [&] { return (got = ::waitpid(pid_, &status, WNOHANG)) != 0; }, limit,
        std::chrono::milliseconds(5));
    int result;
    // Still zero means the process outlived the limit. It is killed and then reaped, so that no
    // zombie remains and the reader below meets the end of the output.
    if (got == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        result = -1;
    } else {
        result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The reader is joined before its descriptor is closed; the other way round, it could read
    // from a number already given to another file.
    pid_ = -1;
    if (reader_.joinable())
        reader_.join();
    ::close(from_harness_);
    return result;
}

std::string harness_program()
{
    return UVAK_HEADLESS_PATH;
}

} // namespace uvak::headless
