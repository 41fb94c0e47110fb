// Native menus built from the page's description (a list of menus with items, as JSON).
#pragma once

#include <optional>
#include <string>

#include "editor/shell/gtk/window.hh"

namespace uvak::shell {

// Each answers the refusal's text (English, like every refusal of a malformed call), or nothing.
// Replaces the window's menu bar and its accelerators.
std::optional<std::string> set_menu(Window& window, const Json& menu);
// Replaces the items of the submenu with that id.
std::optional<std::string> set_submenu(Window& window, const std::string& id, const Json& items);
std::optional<std::string> set_checked(Window& window, const std::string& id, bool checked);
std::optional<std::string> set_enabled(Window& window, const std::string& id, bool enabled);

} // namespace uvak::shell
