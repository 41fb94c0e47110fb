// Native menus built from the page's description (a list of menus with items, as JSON).
#pragma once

#include <optional>
#include <string>

#include "base/failure.hh"
#include "editor/shell/gtk/window.hh"

namespace uvak::shell {

// Each fails with the refusal's text (English, like every refusal of a malformed call).
// Replaces the window's menu bar and its accelerators.
base::Failure set_menu(Window& window, const Json& menu);
// Replaces the items of the submenu with that id.
base::Failure set_submenu(Window& window, const std::string& id, const Json& items);
base::Failure set_checked(Window& window, const std::string& id, bool checked);
base::Failure set_enabled(Window& window, const std::string& id, bool enabled);

} // namespace uvak::shell
