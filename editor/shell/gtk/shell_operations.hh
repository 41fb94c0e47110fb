// The shell's operations the page calls (`shell.*`): titles, menus, appearance, dialogs, windows.
#pragma once

#include <vector>

#include "editor/shell/gtk/operation.hh"

namespace uvak::shell {

class GtkShell;

std::vector<Operation> shell_operations(GtkShell& shell);

} // namespace uvak::shell
