// The native open and save dialogs the page asks for.
#pragma once

#include "editor/shell/gtk/window.hh"

namespace uvak::shell {

// Shows the dialog over `window` and replies when the user is done: open → the chosen paths (empty
// when cancelled), save → the path or null. Malformed options are refused at once.
void open_dialog(Window& window, const Json& options, ReplyFn reply);
void save_dialog(Window& window, const Json& options, ReplyFn reply);

} // namespace uvak::shell
