// uvaktext-headless: the editor's backend without windows, for tests and tools. One compact JSON object
// per line on stdin and stdout:
//   request {"id": ANY, "cmd": NAME, "args": OBJECT, "window": LABEL}   ("args": {} and "window": "main" by default)
//   reply   {"id": ID, "ok": RESULT} or {"id": ID, "err": ERROR}
//   event   {"event": NAME, "window": LABEL, "payload": VALUE}
// Replies of task and worker commands may come out of order. At end of input the harness waits for
// running work and exits 0.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "editor/backend/app.hh"
#include "editor/backend/json_text.hh"
#include "editor/backend/platform/memory_reuse.hh"
#include "editor/backend/router.hh"
#include "editor/backend/storage.hh"
#include "editor/headless/harness_commands.hh"
#include "editor/headless/harness_host.hh"
#include "editor/headless/line_reader.hh"
#include "editor/headless/output.hh"

using uvak::Json;

int main(int argc, char** argv)
{
    const auto commands = uvak::headless::harness_commands();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(uvak::headless::harness_help(commands).c_str(), stdout);
            return 0;
        }
        std::fprintf(stderr, "uvaktext-headless: argument inconnu : %s\n", argv[i]);
        return 2;
    }

    // Request after request can carry a whole document: what one frees serves the next.
    uvak::platform::keep_freed_memory();
    // Replies can be whole documents: a larger pipe lets them out in fewer turns.
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
    uvak::headless::Output out;
    uvak::headless::HarnessHost host(out);
    uvak::AppState state(uvak::storage::user_dir());
    uvak::App app{state, host};
    auto table = uvak::command_table();
    for (const auto& command : commands)
        table.push_back(command.entry);
    uvak::Router router(std::move(table));
    uvak::create_window(app, {});

    auto answer = [&out](const Json& id, const uvak::Reply& reply) { out.reply(id, reply); };

    // Requests may carry whole documents: read standard input in large blocks, and take a document's
    // text out of its line in place.
    uvak::headless::LineReader input(STDIN_FILENO);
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
