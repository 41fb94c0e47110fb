// uvaktext-headless: the editor's backend without windows, for tests and tools. One compact JSON object
// per line on stdin and stdout:
//   request {"id": ANY, "cmd": NAME, "args": OBJECT, "window": LABEL}   ("args": {} and "window": "main" by default)
//   reply   {"id": ID, "ok": RESULT} or {"id": ID, "err": ERROR}
//   event   {"event": NAME, "window": LABEL, "payload": VALUE}
// Replies of task and worker commands may come out of order. At end of input the harness waits for
// running work and exits 0.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "editor/backend/app.hh"
#include "editor/backend/instance_listener.hh"
#include "editor/backend/json_text.hh"
#include "editor/backend/platform/memory_reuse.hh"
#include "editor/backend/router.hh"
#include "editor/backend/storage.hh"

namespace {

using uvak::Json;

class Output {
public:
    void line(const Json& value)
    {
        std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
        text += '\n';
        std::lock_guard lock(mutex_);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }

    // A reply whose text may be a whole document: written from its buffer, not through a JSON string.
    void reply(const Json& id, const uvak::Reply& reply)
    {
        std::lock_guard lock(mutex_);
        auto write = [](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); };
        write("{\"id\":" + id.dump(-1, ' ', false, Json::error_handler_t::replace) +
            (reply.ok ? ",\"ok\":" : ",\"err\":"));
        uvak::write_record(reply.value, reply.text, write);
        write("}\n");
        std::fflush(stdout);
    }

private:
    std::mutex mutex_;
};

// Request lines from a descriptor, read into one buffer that grows to the longest line seen and is
// kept: memory touched for the first time costs far more than reading into it, and large requests come
// again (each save of a large file).
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd)
    {
        // A larger pipe means fewer wake-ups while a large request arrives; not every descriptor is a pipe.
        ::fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
    }

    // The next line without its end, valid until the next call; nothing at end of input. A last line
    // without an end still counts.
    std::optional<std::string_view> next()
    {
        for (;;) {
            const auto* from = buffer_.data() + scanned_;
            if (const auto* end = static_cast<const char*>(std::memchr(from, '\n', used_ - scanned_))) {
                const std::size_t at = std::size_t(end - buffer_.data());
                std::string_view line(buffer_.data() + start_, at - start_);
                start_ = scanned_ = at + 1;
                return line;
            }
            scanned_ = used_;
            if (used_ == buffer_.size())
                make_room();
            const ssize_t n = ::read(fd_, buffer_.data() + used_, buffer_.size() - used_);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (start_ == used_)
                    return std::nullopt;
                std::string_view line(buffer_.data() + start_, used_ - start_);
                start_ = scanned_ = used_;
                return line;
            }
            used_ += std::size_t(n);
        }
    }

private:
    // Moves the line begun to the front, or doubles the buffer when that line fills it.
    void make_room()
    {
        if (start_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + start_, used_ - start_);
            used_ -= start_;
            scanned_ -= start_;
            start_ = 0;
            return;
        }
        buffer_.resize(buffer_.empty() ? first_size : 2 * buffer_.size());
    }

    static constexpr std::size_t first_size = std::size_t(4) << 20;

    int fd_;
    std::string buffer_;
    std::size_t start_ = 0, scanned_ = 0, used_ = 0;
};

// Simulated windows: each is a label in creation order; events go to the output.
class HarnessHost : public uvak::WindowHost {
public:
    explicit HarnessHost(Output& out) : out_(out) {}

    std::vector<std::string> windows() override
    {
        std::lock_guard lock(mutex_);
        return open_;
    }

    void emit(const std::string& label, std::string_view event, const Json& payload) override
    {
        if (!is_open(label))
            return;
        Json line;
        line["event"] = event;
        line["window"] = label;
        line["payload"] = payload;
        out_.line(line);
    }

    uvak::base::Failure build_window(const std::string& label, bool dark) override
    {
        std::lock_guard lock(mutex_);
        open_.push_back(label);
        dark_[label] = dark;
        return uvak::base::Failure::none();
    }

    void present(const std::string&) override {}
    uvak::base::Failure print(const std::string&) override
    {
        return uvak::base::Failure("impression impossible sans fenêtre");
    }

    void post(std::function<void()> job) override
    {
        std::lock_guard lock(loop_);
        job();
    }

    bool close(const std::string& label)
    {
        std::lock_guard lock(mutex_);
        auto found = std::find(open_.begin(), open_.end(), label);
        if (found == open_.end())
            return false;
        open_.erase(found);
        return true;
    }

    bool is_open(const std::string& label)
    {
        std::lock_guard lock(mutex_);
        return std::find(open_.begin(), open_.end(), label) != open_.end();
    }

    bool dark(const std::string& label)
    {
        std::lock_guard lock(mutex_);
        return dark_[label];
    }

    // The harness's own loop: inline commands and posted jobs never run at the same time.
    std::recursive_mutex loop_;

private:
    Output& out_;
    std::mutex mutex_;
    std::vector<std::string> open_;
    std::map<std::string, bool> dark_;
};

// The harness's own commands, rows of the router's table like the editor's.
uvak::Reply unknown_window(const std::string& label)
{
    return uvak::Reply::error("fenêtre inconnue : " + label);
}

uvak::Reply open_window(const uvak::Args& a, const uvak::Context& c)
{
    auto created =
        uvak::create_window(*c.app, a.any("files").is_null() ? std::vector<std::string>() : a.strings("files"));
    return created.error ? uvak::Reply::error(created.error.text()) : uvak::Reply::success(created.label);
}

uvak::Reply focus(HarnessHost& host, const uvak::Args& a, const uvak::Context& c)
{
    const auto& label = a.string("label");
    if (!host.is_open(label))
        return unknown_window(label);
    c.app->state.set_last_focused(label);
    return uvak::Reply::success();
}

uvak::Reply window_theme(HarnessHost& host, const uvak::Args& a)
{
    const auto& label = a.string("label");
    if (!host.is_open(label))
        return unknown_window(label);
    return uvak::Reply::success(host.dark(label) ? "dark" : "light");
}

uvak::Reply listen_for_launches(const uvak::Args&, const uvak::Context& c)
{
    uvak::App& app = *c.app;
    auto listening = uvak::instance::listen(
        app.state.user_dir(), [&app](const uvak::instance::Launch& launch) { uvak::on_launch(app, launch); });
    if (!listening.port)
        return uvak::Reply::error(listening.error);
    app.state.set_instance_port(listening.port);
    return uvak::Reply::success(*listening.port);
}

std::vector<uvak::Entry> harness_table(HarnessHost& host)
{
    using uvak::Args;
    using uvak::Context;
    using uvak::Reply;
    return {
        {"harness.open_window", {uvak::opt_strings_arg("files")}, open_window},
        {"harness.focus", {uvak::string_arg("label")},
            [&host](const Args& a, const Context& c) { return focus(host, a, c); }},
        {"harness.close_window", {uvak::string_arg("label")},
            [&host](const Args& a, const Context&) {
                return host.close(a.string("label")) ? Reply::success() : unknown_window(a.string("label"));
            }},
        {"harness.windows", {}, [&host](const Args&, const Context&) { return Reply::success(host.windows()); }},
        {"harness.window_theme", {uvak::string_arg("label")},
            [&host](const Args& a, const Context&) { return window_theme(host, a); }},
        {"harness.listen", {}, listen_for_launches},
    };
}

const char* help_text = R"(usage: uvaktext-headless [--help]
Runs the editor's backend without windows: one JSON request per line on standard input, one reply or
event per line on standard output. One window "main" exists at start. Commands of the harness itself:
  harness.open_window {"files": [PATH...]}  creates a window as the editor does, queues the files; answers its label
  harness.focus {"label": LABEL}            makes a window the last focused one
  harness.close_window {"label": LABEL}     closes a window
  harness.windows                           answers the open windows' labels
  harness.window_theme {"label": LABEL}     answers "dark" or "light", the appearance the window was built with
  harness.listen                            starts the single-instance listener as the editor does; answers its port
At end of input the harness removes its single-instance record, as the editor does at exit.
)";

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(help_text, stdout);
            return 0;
        }
        std::fprintf(stderr, "uvaktext-headless: argument inconnu : %s\n", argv[i]);
        return 2;
    }

    // Request after request can carry a whole document: what one frees serves the next.
    uvak::platform::keep_freed_memory();
    // Replies can be whole documents: a larger pipe lets them out in fewer turns.
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
    Output out;
    HarnessHost host(out);
    uvak::AppState state(uvak::storage::user_dir());
    uvak::App app{state, host};
    auto table = uvak::command_table();
    for (auto& row : harness_table(host))
        table.push_back(std::move(row));
    uvak::Router router(std::move(table));
    uvak::create_window(app, {});

    auto answer = [&out](const Json& id, const uvak::Reply& reply) { out.reply(id, reply); };

    // Requests may carry whole documents: read standard input in large blocks, and take a document's
    // text out of its line in place.
    LineReader input(STDIN_FILENO);
    while (std::optional<std::string_view> line = input.next()) {
        if (line->empty())
            continue;
        auto split = uvak::split_line(*line);
        auto request = Json::parse(split.json, nullptr, false);
        if (!request.is_object()) {
            answer(nullptr, uvak::Reply::error("requête illisible"));
            continue;
        }
        Json id = request.value("id", Json());
        auto cmd = request.find("cmd");
        if (cmd == request.end() || !cmd->is_string()) {
            answer(id, uvak::Reply::error("requête sans champ cmd"));
            continue;
        }
        if (split.broken) {
            answer(id, uvak::Reply::error("requête illisible"));
            continue;
        }
        Json args = request.value("args", Json::object());
        auto window = request.find("window");
        std::string label = window != request.end() && window->is_string() ? window->get<std::string>() : "main";
        std::string name = cmd->get<std::string>();

        std::lock_guard loop(host.loop_);
        router.call(
            name, std::move(args), uvak::Context{label, &app}, [id, &answer](uvak::Reply reply) { answer(id, reply); },
            std::move(split.text));
    }
    router.wait_idle();
    uvak::exit_cleanup(app);
    std::fflush(stdout);
    return 0;
}
