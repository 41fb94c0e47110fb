// One native window of the GTK shell: its widgets, menus and pending bridge slices, and how it is built
// with its signals. Lives on the event-loop thread only.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "editor/backend/router.hh"
#include "editor/shell/chunks.hh"

namespace uvak::shell {

class GtkShell;

struct Window {
    std::string label;
    GtkWidget* window = nullptr;
    GtkWidget* box = nullptr;
    WebKitWebView* view = nullptr;
    GtkWidget* menubar = nullptr;
    GtkAccelGroup* accels = nullptr;
    // Command, check and submenu items by their id, for the page's later changes.
    std::map<std::string, GtkWidget*> items;
    Chunks chunks;
    // Key presses handed to the webview and not yet answered, to recognise each when WebKit hands
    // it back because the page left it alone; keys can be typed faster than the page answers.
    std::deque<std::pair<guint32, guint16>> keys_sent;
    bool drop_pending = false;
    // The page's process has ended: the window then closes without asking it.
    bool page_gone = false;
    // Sends an event to this window's page.
    std::function<void(std::string_view name, const Json& payload)> emit;
};

// Builds and shows a window of `shell` with its page loading: the bridge, the appearance, and the
// signals (close request, focus, files dropped, keys to the page first). The window, or the failure.
std::variant<std::unique_ptr<Window>, std::string> build_window(GtkShell& shell, const std::string& label, bool dark);

} // namespace uvak::shell
