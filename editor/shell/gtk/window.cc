/*
 * Builds a window around a webview and turns GTK's signals into events for the page. The signal
 * handlers get the Window as their data pointer and reach the page through `emit`, which ends in
 * send_event. Closing is a round trip: the close button only sends a request, and the widgets go
 * when the page asks for it, unless its process has died. Key presses and file drops each take two
 * steps, linked by state kept in the Window (`keys_sent`, `drop_pending`). All of it runs on the
 * event-loop thread, so that state needs no lock.
 */
#include "editor/shell/gtk/window.hh"

#include "editor/backend/textio/path_text.hh"

#include <algorithm>

#include "editor/shell/gtk/desktop_theme.hh"
#include "editor/shell/gtk/page_scheme.hh"

namespace uvak::shell {

namespace {

gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer data)
{
    // Keys go to the page first. GTK's own order runs menu accelerators before the focused widget;
    // instead the webview gets the key, and WebKit sends it again when the page left it alone: that
    // second delivery goes to the menus' accelerators.
    auto* w = static_cast<Window*>(data);
    // With the focus elsewhere, FALSE leaves the key to GTK's own handling.
    if (gtk_window_get_focus(GTK_WINDOW(widget)) != GTK_WIDGET(w->view))
        return FALSE;
    // Time and hardware code together recognise the same press when it returns. A press of code 38
    // at time 5000 is first stored and sent to the page; if the pair (5000, 38) comes again, it is
    // removed and tried as an accelerator.
    const std::pair<guint32, guint16> key{event->time, event->hardware_keycode};
    auto sent = std::find(w->keys_sent.begin(), w->keys_sent.end(), key);
    if (sent != w->keys_sent.end()) {
        w->keys_sent.erase(sent);
        return gtk_window_activate_key(GTK_WINDOW(widget), event);
    }
    w->keys_sent.push_back(key);
    // The 33rd unanswered press pushes out the oldest, so the list holds at most 32.
    if (w->keys_sent.size() > 32) // keys the page took are never handed back
        w->keys_sent.pop_front();
    gtk_window_propagate_key_event(GTK_WINDOW(widget), event);
    // TRUE even if nothing took the key: GTK's default handler would otherwise run the
    // accelerators at once, ahead of the page.
    return TRUE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* w = static_cast<Window*>(data);
    // FALSE lets GTK go on and destroy the window, since no page is left to answer; TRUE below
    // keeps it open.
    if (w->page_gone)
        return FALSE;
    // The page decides: it asks about unsaved documents, then destroys the window itself.
    w->emit("shell.close_requested", nullptr);
    return TRUE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* w = static_cast<Window*>(data);
    w->focused();
    w->emit("shell.focus", true);
    return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<Window*>(data)->emit("shell.focus", false);
    return FALSE;
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data)
{
    // Files dropped on the window go to the page as paths; other drops are the webview's.
    GdkAtom uris = gdk_atom_intern_static_string("text/uri-list");
    if (!g_list_find(gdk_drag_context_list_targets(context), GDK_ATOM_TO_POINTER(uris)))
        return FALSE;
    // Marks the data about to arrive as requested here, so that on_drag_data leaves alone what the
    // webview requests for itself. The data comes later, through "drag-data-received".
    static_cast<Window*>(data)->drop_pending = true;
    gtk_drag_get_data(widget, context, uris, time);
    g_signal_stop_emission_by_name(widget, "drag-drop");
    return TRUE;
}

void on_drag_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
    guint time, gpointer user)
{
    auto* w = static_cast<Window*>(user);
    if (!w->drop_pending)
        return;
    w->drop_pending = false;
    Json paths = Json::array();
    if (gchar** uris = gtk_selection_data_get_uris(selection)) {
        // URIs that name no local file give a null path and are skipped: a file dropped with a web
        // address yields one path.
        for (gchar** uri = uris; *uri; ++uri)
            if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
                paths.push_back(textio::path_text(path));
                g_free(path);
            }
        g_strfreev(uris);
    }
    // Ends the drag even when no path was found, reporting it then as failed. The FALSE tells the
    // source not to delete its data.
    gtk_drag_finish(context, !paths.empty(), FALSE, time);
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    if (!paths.empty())
        w->emit("shell.drop", paths);
}

} // namespace

std::variant<std::unique_ptr<Window>, std::string> build_window(
    const WindowSetup& setup, const std::string& label, bool dark)
{
    // The callbacks and signals below keep the raw pointer, so the Window must stay at this
    // address until its widgets are destroyed. Handing over the unique_ptr doesn't move it.
    auto window = std::make_unique<Window>();
    Window* w = window.get();
    w->label = label;
    w->emit = [w](std::string_view name, const Json& payload) { send_event(*w, std::string(name), payload.dump()); };
    w->focused = [w, focused = setup.focused] { focused(*w); };
    w->closed = [w, closed = setup.closed] { closed(*w); };

    // The bridge goes on the content manager before the view exists, so a refusal leaves no widget
    // to undo.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (auto failure = setup.install_bridge(content, *w)) {
        g_object_unref(content);
        return std::move(failure).text();
    }
    const bool automation = setup.automation;
    // These properties can be set only at construction. The view takes its own reference to the
    // content manager, hence the unref after it.
    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup.context, "user-content-manager",
        content, "is-controlled-by-automation", gboolean(automation), nullptr));
    g_object_unref(content);
    WebKitSettings* settings = webkit_web_view_get_settings(w->view);
    webkit_settings_set_enable_developer_extras(settings, automation);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);

    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w->window), "UvakText");
    gtk_window_set_default_size(GTK_WINDOW(w->window), 1000, 720);
    GdkGeometry hints{};
    hints.min_width = 480;
    hints.min_height = 320;
    gtk_window_set_geometry_hints(GTK_WINDOW(w->window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (setup.icon)
        gtk_window_set_icon(GTK_WINDOW(w->window), setup.icon);
    w->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(w->window), w->box);
    // Packed from the end and expanding, the view fills the box and leaves its top free for what
    // is packed at the start.
    gtk_box_pack_end(GTK_BOX(w->box), GTK_WIDGET(w->view), TRUE, TRUE, 0);

    g_signal_connect(w->window, "key-press-event", G_CALLBACK(&on_key), w);
    g_signal_connect(w->window, "delete-event", G_CALLBACK(&on_delete), w);
    g_signal_connect(w->window, "focus-in-event", G_CALLBACK(&on_focus_in), w);
    g_signal_connect(w->window, "focus-out-event", G_CALLBACK(&on_focus_out), w);
    // The owner may release the Window inside `closed`, so nothing may use it after that call.
    g_signal_connect(
        w->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<Window*>(data)->closed(); }), w);
    // Emitted when the page's script closes its window. The widgets are destroyed directly, so
    // on_delete sends no request.
    g_signal_connect(w->view, "close",
        G_CALLBACK(+[](WebKitWebView*, gpointer data) { gtk_widget_destroy(static_cast<Window*>(data)->window); }), w);
    g_signal_connect(w->view, "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
            // From here on_delete lets the window close by itself, and the slices go because the
            // process that would have pulled them has ended.
            static_cast<Window*>(data)->page_gone = true;
            static_cast<Window*>(data)->slices.clear();
        }),
        w);
    // A page that reloads never pulls the texts its previous self asked for.
    g_signal_connect(w->view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        // Only the start of a load clears them: at the later stages the new page may already have
        // asked for texts of its own.
        if (event == WEBKIT_LOAD_STARTED)
            static_cast<Window*>(data)->slices.clear();
    }),
        w);
    keep_to_page(w->view);
    g_signal_connect(w->view, "drag-drop", G_CALLBACK(&on_drag_drop), w);
    g_signal_connect(w->view, "drag-data-received", G_CALLBACK(&on_drag_data), w);

    DesktopTheme::apply(dark);
    // Loading starts once the signals are connected and the view is confined to the page, so both
    // hold from the first load event.
    webkit_web_view_load_uri(w->view, page_url);
    gtk_widget_show_all(w->window);
    // on_key sends keys to the page first only while the view has the focus, so the window must
    // open with it there.
    gtk_widget_grab_focus(GTK_WIDGET(w->view));
    return window;
}

void send_event(Window& window, const std::string& name, const std::string& payload)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    // The dictionary's keys become the script's variables. The payload travels as a string value,
    // never pasted into the script, so quotes in it need no escaping.
    g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_string(name.c_str()));
    g_variant_builder_add(&builder, "{sv}", "payload", g_variant_new_string(payload.c_str()));
    webkit_web_view_call_async_javascript_function(
        window.view, "window.__uvak_event(name, payload)", -1, g_variant_builder_end(&builder), nullptr, nullptr,
        nullptr,
        [](GObject* view, GAsyncResult* result, gpointer) {
            // A page that is not ready for events misses them; it asks for its state when it starts.
            GError* error = nullptr;
            // Without a handler in the page the call gives an error, which is freed and dropped.
            // The callback gets no Window, as that may be gone by the time it runs.
            if (JSCValue* value =
                    webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
                g_object_unref(value);
            g_clear_error(&error);
        },
        nullptr);
}

} // namespace uvak::shell
