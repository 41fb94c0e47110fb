/*
 * Answers the harness's own requests, which arrive through the same router as the editor's
 * commands. A handler gets checked arguments and a context, reaches the application through that
 * context and the simulated windows through windows_of, and turns the outcome into a success or
 * error reply. harness_commands pairs each handler with its help text; main adds the entries to
 * the router's table before the router is built, and harness_help prints the same rows.
 */
#include "editor/headless/harness_commands.hh"

#include "editor/backend/app.hh"
#include "editor/backend/instance_listener.hh"
#include "editor/headless/harness_host.hh"

namespace uvak::headless {

namespace {

// The harness made the application with its own windows.
HarnessHost& windows_of(const Context& c)
{
    // The cast is unchecked: it holds because main builds the App around a HarnessHost. With
    // another WindowHost the behaviour would be undefined.
    return static_cast<HarnessHost&>(c.app->host);
}

Reply unknown_window(const std::string& label)
{
    return Reply::error("fenêtre inconnue : " + label);
}

Reply open_window(const Args& a, const Context& c)
{
    // A "files" argument left out or null becomes an empty list; strings is called only when there
    // is a value.
    auto created = create_window(*c.app, a.any("files").is_null() ? std::vector<std::string>() : a.strings("files"));
    return created.error ? Reply::error(created.error.text()) : Reply::success(created.label);
}

Reply focus(const Args& a, const Context& c)
{
    const auto& label = a.string("label");
    // Checked first, so that a label without an open window never becomes the last focused one.
    if (!windows_of(c).is_open(label))
        return unknown_window(label);
    c.app->state.set_last_focused(label);
    return Reply::success();
}

Reply close_window(const Args& a, const Context& c)
{
    const auto& label = a.string("label");
    // close searches and erases under one lock, so its result alone decides the reply; a separate
    // is_open check could be outdated by then.
    return windows_of(c).close(label) ? Reply::success() : unknown_window(label);
}

Reply open_windows(const Args&, const Context& c)
{
    return Reply::success(windows_of(c).windows());
}

Reply window_theme(const Args& a, const Context& c)
{
    const auto& label = a.string("label");
    if (!windows_of(c).is_open(label))
        return unknown_window(label);
    // Asked only after is_open, since dark would answer "light" for a label it has never seen.
    return Reply::success(windows_of(c).dark(label) ? "dark" : "light");
}

Reply listen_for_launches(const Args&, const Context& c)
{
    App& app = *c.app;
    // The callback outlives this call and holds the App by reference, so the App must live as long
    // as the listener can call it.
    auto listening =
        instance::listen(app.state.user_dir(), [&app](const instance::Launch& launch) { on_launch(app, launch); });
    if (!listening.port)
        return Reply::error(listening.error);
    app.state.set_instance_port(listening.port);
    return Reply::success(*listening.port);
}

} // namespace

std::vector<HarnessCommand> harness_commands()
{
    return {
        {{"harness.open_window", {opt_strings_arg("files")}, open_window}, R"({"files": [PATH...]})",
            "creates a window as the editor does, queues the files; answers its label"},
        {{"harness.focus", {string_arg("label")}, focus}, R"({"label": LABEL})", "makes a window the last focused one"},
        {{"harness.close_window", {string_arg("label")}, close_window}, R"({"label": LABEL})", "closes a window"},
        {{"harness.windows", {}, open_windows}, "", "answers the open windows' labels"},
        {{"harness.window_theme", {string_arg("label")}, window_theme}, R"({"label": LABEL})",
            "answers \"dark\" or \"light\", the appearance the window was built with"},
        {{"harness.listen", {}, listen_for_launches}, "",
            "starts the single-instance listener as the editor does; answers its port"},
    };
}

std::string harness_help(const std::vector<HarnessCommand>& commands)
{
    std::string text = R"(usage: uvaktext-headless [--help]
Runs the editor's backend without windows: one JSON request per line on standard input, one reply or
event per line on standard output. One window "main" exists at start. Commands of the harness itself:
)";
    for (const auto& command : commands) {
        std::string head = "  " + std::string(command.entry.name);
        if (!command.usage.empty())
            head += " " + std::string(command.usage);
        // Help texts start at column 44, or two spaces after a longer head. The open_window head
        // has 42 characters, so 42 + 2 just fills the column; "  harness.windows" has 17 and is
        // padded with 27 spaces.
        head.resize(std::max<std::size_t>(head.size() + 2, 44), ' ');
        text += head + std::string(command.help) + "\n";
    }
    text += "At end of input the harness removes its single-instance record, as the editor does at exit.\n";
    return text;
}

} // namespace uvak::headless
