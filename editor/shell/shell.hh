// The window shell: native windows, each showing the page, and the bridge between the page and the
// command router. The backend sees it only as a WindowHost.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "editor/backend/app.hh"
#include "editor/backend/router.hh"

namespace uvak::shell {

struct Config {
    // Lets a WebDriver session drive the windows (the `--automation` switch); off otherwise.
    bool automation = false;
};

class Shell : public WindowHost {
public:
    // Connects the windows' bridge to the router; called once, before the first window.
    virtual void attach(Router& router, App& app) = 0;
    // Runs the event loop until the last window has closed.
    virtual void run() = 0;
};

using OpenedShell = std::variant<std::unique_ptr<Shell>, std::string>;

// Loads the shell's module (GTK and WebKit are loaded only by a process that opens windows, so that a
// start that hands its files over stays quick), opens the display and prepares the webview context.
// Answers the shell, or the failure's text.
OpenedShell open_shell(const Config& config);

// The module's entry point, `uvak_open_shell`.
using OpenFn = Shell* (*)(const Config& config, std::string& error);

} // namespace uvak::shell

extern "C" uvak::shell::Shell* uvak_open_shell(const uvak::shell::Config& config, std::string& error);
