// The window shell: native windows, each showing the page, and the bridge between the page and the
// command router. The backend sees it only as a WindowHost.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "editor/backend/app.hh"
#include "editor/backend/commands.hh"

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

// Opens the display and prepares the webview context. Answers the shell, or the failure's text.
std::variant<std::unique_ptr<Shell>, std::string> open_gtk_shell(const Config& config);

} // namespace uvak::shell
