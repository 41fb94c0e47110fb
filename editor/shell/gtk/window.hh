// One native window of the GTK shell: its widgets, menus and pending bridge slices, and how it is built
// with its signals from what the shell hands it. Lives on the event-loop thread only.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/failure.hh"
#include "editor/backend/router.hh"
#include "editor/shell/slices.hh"

namespace uvak::shell {

struct Window {
    std::string label;
    GtkWidget* window = nullptr;
    GtkWidget* box = nullptr;
    WebKitWebView* view = nullptr;
    GtkWidget* menubar = nullptr;
    GtkAccelGroup* accels = nullptr;
    // Command, check and submenu items by their id, for the page's later changes.
    std::map<std::string, GtkWidget*> items;
    Slices slices;
    // Key presses handed to the webview and not yet answered, to recognise each when WebKit hands
    // it back because the page left it alone; keys can be typed faster than the page answers.
    std::deque<std::pair<guint32, guint16>> keys_sent;
    bool drop_pending = false;
    // The page's process has ended: the window then closes without asking it.
    bool page_gone = false;
    // Sends an event to this window's page.
    std::function<void(std::string_view name, const Json& payload)> emit;
    // Tell the window's owner that the window got the focus, and that its widgets are being destroyed.
    std::function<void()> focused;
    std::function<void()> closed;
};

// What a window is built with, from the shell that owns it.
struct WindowSetup {
    WebKitWebContext* context = nullptr;
    GdkPixbuf* icon = nullptr; // none: the desktop's default
    // WebDriver may drive the window.
    bool automation = false;
    // Installs the page's bridge for `window` on its content manager.
    std::function<base::Failure(WebKitUserContentManager* content, Window& window)> install_bridge;
    // The window's `focused` and `closed`.
    std::function<void(Window& window)> focused;
    std::function<void(Window& window)> closed;
};

// Builds and shows a window with its page loading: the bridge, the appearance, and the signals (close
// request, focus, files dropped, keys to the page first). The window, or the failure.
std::variant<std::unique_ptr<Window>, std::string> build_window(
    const WindowSetup& setup, const std::string& label, bool dark);

// Sends the event `name` to a window's page with its JSON text; a page not ready for events misses it.
void send_event(Window& window, const std::string& name, const std::string& payload);

} // namespace uvak::shell
