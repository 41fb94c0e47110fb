// The shell's operations the page calls (`shell.*`): titles, menus, appearance, dialogs, windows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editor/shell/gtk/operation.hh"

namespace uvak::shell {

// What the operations reach beyond the calling window.
struct ShellReach {
    // Runs `visit` on every open window.
    std::function<void(const std::function<void(Window&)>& visit)> each_window;
    // Labels of the open windows, in creation order.
    std::function<std::vector<std::string>()> windows;
    // Whether the desktop prefers dark, as last read.
    std::function<bool()> desktop_dark;
    // The page ends its own window on purpose: what the window kept for recovery goes with it.
    std::function<void(const std::string& label)> window_ended;
};

std::vector<Operation> shell_operations(ShellReach shell);

} // namespace uvak::shell
