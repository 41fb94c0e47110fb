// The bridge between the windows' pages and the backend: calls arrive through a script message handler
// with reply and go to the shell's operations or the router; a document's text above a few MiB travels
// as raw string slices, pulled by the page after a reply that names its handle, pushed by the page
// after the call that names it; events go to a page as a call of its event function.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.hh"
#include "editor/backend/app.hh"
#include "editor/shell/gtk/operation.hh"
#include "editor/shell/gtk/window.hh"

namespace uvak::shell {

struct PendingReply;

// What the bridge reaches beyond the window a call comes from.
struct BridgeLinks {
    Router& router;
    // The calls' context; its host runs the replies on the event-loop thread.
    App& app;
    // The open window with that label, or null; event-loop thread only.
    std::function<Window*(const std::string& label)> find;
    // The shell's operations; everything else goes to the router.
    std::vector<Operation> operations;
};

class Bridge {
public:
    explicit Bridge(BridgeLinks links);

    // Installs the handler "uvak" for `window`'s page on `content`.
    base::Failure install(WebKitUserContentManager* content, Window& window);
    // Stops answering `window`'s page, which is going away.
    void remove(Window& window);

private:
    static gboolean on_script_message(
        WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data);
    void on_message(Window& window, JSCValue* value, WebKitScriptMessageReply* reply);
    void push(Window& window, JSCValue* message, std::shared_ptr<PendingReply> pending);
    void route(Window& window, const std::string& cmd, Json args, ReplyFn reply, CallText text = {});

    BridgeLinks links_;
    // UVAK_REPORT_FIRST_PAINT set: one "first-paint" line on standard error when the first page shows.
    bool report_first_paint_;
};

} // namespace uvak::shell
