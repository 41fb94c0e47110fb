#include "editor/backend/uvakcorrect/check.hh"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "base/fd_io.hh"
#include "base/utf8.hh"
#include "editor/backend/platform/child_process.hh"
#include "editor/backend/textio/sys_error.hh"
#include "editor/backend/textio/whatwg/encoding.hh"

namespace uvak::uvakcorrect {

namespace {

using Checked = base::Result<std::vector<Remark>, std::string>;
using Clock = std::chrono::steady_clock;

constexpr std::string_view too_late = "UvakCorrect n'a pas répondu à temps";

struct Streams {
    std::mutex mutex;
    std::condition_variable changed;
    bool written = false;
    bool read = false;
    std::string output;

    template <class F> void finish(F&& change)
    {
        std::lock_guard lock(mutex);
        change();
        changed.notify_all();
    }
};

// Closes the checker's input once the text is written. A write that fails means the checker closed
// its input: it has read what it wanted.
void feed(base::UniqueFd in, const std::string& text)
{
    platform::block_broken_pipe_signal();
    base::write_all(in.get(), text);
}

std::string_view trim(std::string_view s)
{
    constexpr std::string_view space = " \t\n\r\f\v";
    auto begin = s.find_first_not_of(space);
    if (begin == std::string_view::npos)
        return {};
    return s.substr(begin, s.find_last_not_of(space) - begin + 1);
}

// The first `limit` code points of valid UTF-8.
std::string_view first_chars(std::string_view text, std::size_t limit)
{
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at)
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == limit)
            return text.substr(0, at);
    return text;
}

// The error output up to its end, or what came of it by the deadline.
std::string read_error_output(const base::UniqueFd& err, Clock::time_point deadline)
{
    std::string bytes;
    char chunk[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{err.get(), POLLIN, 0};
        int events = ::poll(&ready, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (events < 0 && errno == EINTR)
            continue;
        if (events <= 0)
            return bytes;
        ssize_t n = ::read(err.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return bytes;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string unreadable(const base::UniqueFd& err, Clock::time_point deadline)
{
    std::string said = err ? read_error_output(err, deadline) : std::string();
    std::string_view shown = base::is_valid_utf8(said) ? trim(said) : std::string_view();
    if (shown.empty())
        return "réponse d'UvakCorrect illisible";
    return "réponse d'UvakCorrect illisible : " + std::string(first_chars(shown, quoted_error_limit));
}

} // namespace

std::vector<std::string> checker_args(bool international)
{
    std::vector<std::string> args{"verifier", "-", "--json", "--sans-style"};
    if (international)
        args.emplace_back("--international");
    return args;
}

Checked check(
    const std::filesystem::path& cli, const std::string& text, bool international, std::chrono::milliseconds limit)
{
    if (base::code_points(text) > text_limit)
        return std::vector<Remark>{};

    std::vector<std::string> argv{cli.string()};
    for (auto& arg : checker_args(international))
        argv.push_back(std::move(arg));
    platform::PipedChild child;
    if (int error = platform::spawn_piped(argv, child))
        return "UvakCorrect introuvable (" + textio::SysError::from_errno(error).text() + ")";
    const auto deadline = Clock::now() + limit;
    // Shared with the two threads, which may outlive this call when the checker is given up on.
    auto streams = std::make_shared<Streams>();
    if (!child.in) {
        platform::kill_and_reap(child.pid);
        return std::string("entrée d'UvakCorrect indisponible");
    }
    std::thread([streams, in = std::move(child.in), text]() mutable {
        feed(std::move(in), text);
        streams->finish([&] { streams->written = true; });
    }).detach();
    if (!child.out) {
        platform::kill_and_reap(child.pid);
        return std::string("sortie d'UvakCorrect indisponible");
    }
    std::thread([streams, out = std::move(child.out)] {
        auto bytes = base::read_all(out.get()).bytes;
        streams->finish([&] { streams->output = std::move(bytes), streams->read = true; });
    }).detach();

    for (;;) {
        int ended = platform::try_reap(child.pid);
        if (ended < 0)
            return textio::SysError::from_errno(-ended).text();
        if (ended)
            break;
        if (Clock::now() > deadline) {
            // The pipes close with the checker, and the two threads end on their own.
            platform::kill_and_reap(child.pid);
            return std::string(too_late);
        }
        platform::wait_exit(child.pid, poll_interval);
    }
    // A program the checker left behind may still hold its pipes open: the time limit holds here too.
    std::string output;
    {
        std::unique_lock lock(streams->mutex);
        // The writer's outcome does not matter, so it only gets the time that is left.
        streams->changed.wait_until(lock, deadline, [&] { return streams->written && streams->read; });
        if (!streams->read)
            return std::string(too_late);
        output = std::move(streams->output);
    }
    auto remarks = parse_remarks(output, text);
    if (!remarks)
        return unreadable(child.err, deadline);
    return std::move(*remarks);
}

} // namespace uvak::uvakcorrect
