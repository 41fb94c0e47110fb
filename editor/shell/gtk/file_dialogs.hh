// The native open and save dialogs the page asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editor/shell/gtk/window.hh"

namespace uvak::shell {

struct FileDialog {
    std::string title;
    std::optional<std::string> directory; // in the page's text form, as paths are
    std::optional<std::string> name;      // save: the proposed file name
    bool multiple = false;                // open: several files may be chosen
    Json filters;                         // null, or [{"name": NAME, "extensions": ["txt", "*"...]}...]
};

// The decoder of a dialog's optional filters: a sequence of {"name": string, "extensions": [string...]}.
ArgSpec filters_arg(std::string_view key);

// Shows the dialog over `window` and replies when the user is done: open → the chosen paths (empty
// when cancelled), save → the path or null, in their text form (path_text.hh).
void open_dialog(Window& window, const FileDialog& dialog, ReplyFn reply);
void save_dialog(Window& window, const FileDialog& dialog, ReplyFn reply);

} // namespace uvak::shell
