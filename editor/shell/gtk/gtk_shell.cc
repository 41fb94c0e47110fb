// The shell on GTK 3 and WebKitGTK 4.1: windows, the page's custom scheme, the bridge, events.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "editor/shell/assets.hh"
#include "editor/shell/gtk/file_dialogs.hh"
#include "editor/shell/gtk/menu_bar.hh"
#include "editor/shell/gtk/window.hh"
#include "editor/shell/shell.hh"

namespace uvak::shell {

namespace {

constexpr const char* scheme = "uvak";
constexpr const char* page_origin = "uvak://app/";
constexpr const char* page_url = "uvak://app/index.html";

// A call waiting for its reply. Replies are made on any thread but sent, and released, on the
// event-loop thread only.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
};

std::shared_ptr<PendingReply> pending_reply(WebKitScriptMessageReply* reply, JSCValue* value)
{
    auto* pending = new PendingReply{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
    return std::shared_ptr<PendingReply>(pending, [](PendingReply* p) {
        g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer data) -> gboolean {
            auto* p = static_cast<PendingReply*>(data);
            webkit_script_message_reply_unref(p->reply);
            g_object_unref(p->context);
            delete p;
            return G_SOURCE_REMOVE;
        }, p, nullptr);
    });
}

void send_text(const PendingReply& pending, const std::string& text)
{
    JSCValue* value = jsc_value_new_string(pending.context, text.c_str());
    webkit_script_message_reply_return_value(pending.reply, value);
    g_object_unref(value);
}

bool dark_theme_name(const char* name)
{
    if (!name)
        return false;
    std::string lower(name);
    for (auto& c : lower)
        c = char(g_ascii_tolower(c));
    return g_str_has_suffix(lower.c_str(), "-dark") || g_str_has_suffix(lower.c_str(), ":dark");
}

std::string arg_refusal(const std::string& key, const std::string& command, const std::string& detail)
{
    return "invalid args `" + key + "` for command `" + command + "`: " + detail;
}

class GtkShell final : public Shell {
public:
    explicit GtkShell(const Config& config) : config_(config), main_thread_(std::this_thread::get_id()) {}

    std::optional<std::string> init();

    void attach(Router& router, App& app) override
    {
        router_ = &router;
        app_ = &app;
    }

    void run() override
    {
        if (!windows_.empty())
            gtk_main();
        quitting_ = true;
    }

    std::vector<std::string> windows() override
    {
        std::lock_guard lock(registry_mutex_);
        return labels_;
    }

    void emit(const std::string& label, std::string_view event, const Json& payload) override
    {
        post([this, label, name = std::string(event), text = payload.dump(-1, ' ', false, Json::error_handler_t::replace)] {
            if (auto* window = find(label))
                send_event(*window, name, text);
        });
    }

    std::optional<std::string> build_window(const std::string& label, bool dark) override
    {
        return on_main<std::optional<std::string>>([&] { return build(label, dark); }, "l'application se termine");
    }

    void present(const std::string& label) override
    {
        post([this, label] {
            if (auto* window = find(label))
                gtk_window_present(GTK_WINDOW(window->window));
        });
    }

    std::optional<std::string> print(const std::string& label) override
    {
        return on_main<std::optional<std::string>>([&] { return print_now(label); }, "l'application se termine");
    }

    void post(std::function<void()> job) override
    {
        auto* boxed = new std::function<void()>(std::move(job));
        g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        }, boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

private:
    // Runs `job` on the event-loop thread and waits for its result.
    template <typename T, typename F>
    T on_main(F job, const char* ending)
    {
        if (std::this_thread::get_id() == main_thread_)
            return job();
        if (quitting_)
            return T(ending);
        auto promise = std::make_shared<std::promise<T>>();
        auto result = promise->get_future();
        post([promise, job] { promise->set_value(job()); });
        return result.get();
    }

    Window* find(const std::string& label)
    {
        auto found = windows_.find(label);
        return found == windows_.end() ? nullptr : found->second.get();
    }

    std::optional<std::string> build(const std::string& label, bool dark);
    std::optional<std::string> print_now(const std::string& label);
    void set_dark(bool dark);
    void watch_portal();
    void system_changed(bool dark);
    void send_event(Window& window, const std::string& name, const std::string& payload);
    void on_message(Window& window, JSCValue* value, WebKitScriptMessageReply* reply);
    void route(Window& window, const std::string& cmd, const Json& args, ReplyFn reply);
    void shell_call(Window& window, const std::string& cmd, const Json& args, ReplyFn reply);
    ReplyFn replier(Window& window, std::shared_ptr<PendingReply> pending);
    void closed(Window& window);

    static void serve(WebKitURISchemeRequest* request, gpointer);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data);
    static gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer data);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer);
    static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data);
    static void on_drag_data(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time, gpointer user);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data);
    static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data);

    Config config_;
    std::thread::id main_thread_;
    std::atomic<bool> quitting_{false};
    Router* router_ = nullptr;
    App* app_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    GdkPixbuf* icon_ = nullptr;
    bool system_dark_ = false;
    bool automation_took_main_ = false;
    // UVAK_REPORT_FIRST_PAINT set: one "first-paint" line on standard error when the first page shows.
    bool report_first_paint_ = g_getenv("UVAK_REPORT_FIRST_PAINT") != nullptr;

    std::mutex registry_mutex_;
    std::vector<std::string> labels_; // open windows in creation order, readable from any thread
    std::map<std::string, std::unique_ptr<Window>> windows_; // event-loop thread only
};

std::optional<std::string> GtkShell::init()
{
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        if (!display || !*display)
            return std::string("aucun affichage : la variable DISPLAY n'est pas définie");
        return "impossible d'ouvrir l'affichage « " + std::string(display) + " »";
    }
    g_set_prgname("uvaktext");
    g_set_application_name("UvakText");

    GtkSettings* settings = gtk_settings_get_default();
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
    system_dark_ = prefer_dark || dark_theme_name(theme_name);
    g_free(theme_name);
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
        auto* self = static_cast<GtkShell*>(data);
        gchar* name = nullptr;
        g_object_get(object, "gtk-theme-name", &name, nullptr);
        bool dark = dark_theme_name(name);
        g_free(name);
        self->system_changed(dark);
    }), this);

    watch_portal();

    context_ = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context_, scheme, &GtkShell::serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    if (config_.automation) {
        webkit_web_context_set_automation_allowed(context_, TRUE);
        g_signal_connect(context_, "automation-started", G_CALLBACK(&GtkShell::on_automation_started), this);
    }

    auto icon = icon_assets();
    if (!icon.empty()) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        if (gdk_pixbuf_loader_write(loader, icon[0].data, icon[0].size, nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
            if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
                icon_ = GDK_PIXBUF(g_object_ref(pixbuf));
        } else {
            gdk_pixbuf_loader_close(loader, nullptr);
        }
        g_object_unref(loader);
    }
    return std::nullopt;
}

void GtkShell::serve(WebKitURISchemeRequest* request, gpointer)
{
    const Asset* asset = find_asset(page_assets(), webkit_uri_scheme_request_get_path(request));
    if (!asset || !g_str_has_prefix(webkit_uri_scheme_request_get_uri(request), page_origin)) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", webkit_uri_scheme_request_get_uri(request));
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(asset->data, gssize(asset->size), nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(asset->size));
    std::string type(asset->type);
    std::string policy(content_security_policy);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    // With nosniff, WebKit takes the type from the header map only.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void GtkShell::system_changed(bool dark)
{
    system_dark_ = dark;
    Json payload = dark ? "dark" : "light";
    for (auto& [label, window] : windows_)
        send_event(*window, "shell.theme_changed", payload.dump());
}

// The desktop portal announces changes of the colour scheme; only asked when a session bus is
// announced, so that no bus is launched for us.
void GtkShell::watch_portal()
{
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS"))
        return;
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, [](GObject*, GAsyncResult* result, gpointer data) {
        GDBusConnection* bus = g_bus_get_finish(result, nullptr);
        if (!bus)
            return;
        g_dbus_connection_signal_subscribe(bus, "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Settings",
            "SettingChanged", "/org/freedesktop/portal/desktop", "org.freedesktop.appearance", G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer data) {
                const gchar* key = nullptr;
                GVariant* value = nullptr;
                g_variant_get(parameters, "(&s&sv)", nullptr, &key, &value);
                if (g_strcmp0(key, "color-scheme") == 0 && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32))
                    static_cast<GtkShell*>(data)->system_changed(g_variant_get_uint32(value) == 1);
                g_variant_unref(value);
            },
            data, nullptr);
        // The connection stays open for the life of the process, with its subscription.
    }, this);
}

void GtkShell::set_dark(bool dark)
{
    // GTK 3 keeps one appearance per application: every window follows the last choice.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

std::optional<std::string> GtkShell::build(const std::string& label, bool dark)
{
    if (quitting_)
        return std::string("l'application se termine");
    auto window = std::make_unique<Window>();
    Window* w = window.get();
    w->label = label;
    w->emit = [this, w](std::string_view name, const Json& payload) { send_event(*w, std::string(name), payload.dump()); };

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "uvak", nullptr)) {
        g_object_unref(content);
        return std::string("le pont de la page n'a pas pu être installé");
    }
    g_signal_connect(content, "script-message-with-reply-received::uvak", G_CALLBACK(&GtkShell::on_script_message), w);
    if (report_first_paint_) {
        // For the start-up benchmark: the page's first frame, two animation frames after it loaded.
        WebKitUserScript* script = webkit_user_script_new(
            "addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() =>"
            " webkit.messageHandlers.uvak.postMessage('{\"cmd\": \"bridge.painted\", \"args\": {}}'))));",
            WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
        "is-controlled-by-automation", gboolean(config_.automation), nullptr));
    g_object_unref(content);
    WebKitSettings* settings = webkit_web_view_get_settings(w->view);
    webkit_settings_set_enable_developer_extras(settings, config_.automation);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);

    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w->window), "UvakText");
    gtk_window_set_default_size(GTK_WINDOW(w->window), 1000, 720);
    GdkGeometry hints{};
    hints.min_width = 480;
    hints.min_height = 320;
    gtk_window_set_geometry_hints(GTK_WINDOW(w->window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (icon_)
        gtk_window_set_icon(GTK_WINDOW(w->window), icon_);
    w->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(w->window), w->box);
    gtk_box_pack_end(GTK_BOX(w->box), GTK_WIDGET(w->view), TRUE, TRUE, 0);

    g_signal_connect(w->window, "key-press-event", G_CALLBACK(&GtkShell::on_key), w);
    g_signal_connect(w->window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
        auto* w = static_cast<Window*>(data);
        if (w->page_gone)
            return FALSE;
        // The page decides: it asks about unsaved documents, then destroys the window itself.
        w->emit("shell.close_requested", nullptr);
        return TRUE;
    }), w);
    g_signal_connect(w->window, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
        auto* self = static_cast<GtkShell*>(g_object_get_data(G_OBJECT(static_cast<Window*>(data)->window), "uvak-shell"));
        auto* w = static_cast<Window*>(data);
        if (self->app_)
            self->app_->state.set_last_focused(w->label);
        w->emit("shell.focus", true);
        return FALSE;
    }), w);
    g_signal_connect(w->window, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
        static_cast<Window*>(data)->emit("shell.focus", false);
        return FALSE;
    }), w);
    g_object_set_data(G_OBJECT(w->window), "uvak-shell", this);
    g_signal_connect(w->window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
        auto* self = static_cast<GtkShell*>(g_object_get_data(G_OBJECT(widget), "uvak-shell"));
        self->closed(*static_cast<Window*>(data));
    }), w);
    g_signal_connect(w->view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
        gtk_widget_destroy(static_cast<Window*>(data)->window);
    }), w);
    g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
        static_cast<Window*>(data)->page_gone = true;
    }), w);
    g_signal_connect(w->view, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), nullptr);
    g_signal_connect(w->view, "drag-drop", G_CALLBACK(&GtkShell::on_drag_drop), w);
    g_signal_connect(w->view, "drag-data-received", G_CALLBACK(&GtkShell::on_drag_data), w);

    set_dark(dark);
    webkit_web_view_load_uri(w->view, page_url);
    gtk_widget_show_all(w->window);
    gtk_widget_grab_focus(GTK_WIDGET(w->view));

    windows_[label] = std::move(window);
    std::lock_guard lock(registry_mutex_);
    labels_.push_back(label);
    return std::nullopt;
}

void GtkShell::closed(Window& window)
{
    auto label = window.label;
    {
        std::lock_guard lock(registry_mutex_);
        std::erase(labels_, label);
    }
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(window.view);
    g_signal_handlers_disconnect_by_data(content, &window);
    if (window.accels)
        g_object_unref(window.accels);
    // The struct outlives the signal emission that is destroying its widgets.
    auto owned = std::move(windows_[label]);
    windows_.erase(label);
    post([gone = std::shared_ptr<Window>(std::move(owned))] {});
    if (windows_.empty()) {
        quitting_ = true;
        gtk_main_quit();
    }
}

void GtkShell::send_event(Window& window, const std::string& name, const std::string& payload)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_string(name.c_str()));
    g_variant_builder_add(&builder, "{sv}", "payload", g_variant_new_string(payload.c_str()));
    webkit_web_view_call_async_javascript_function(window.view, "window.__uvak_event(name, payload)", -1,
        g_variant_builder_end(&builder), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer) {
            // A page that is not ready for events misses them; it asks for its state when it starts.
            GError* error = nullptr;
            if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
                g_object_unref(value);
            g_clear_error(&error);
        },
        nullptr);
}

ReplyFn GtkShell::replier(Window& window, std::shared_ptr<PendingReply> pending)
{
    return [this, label = window.label, pending](Reply answer) {
        // Serialised where the reply is made, so that a large one costs the event loop nothing.
        auto out = std::make_shared<Outgoing>(encode_reply(answer));
        post([this, label, pending, out] {
            if (out->slices.empty()) {
                send_text(*pending, out->whole);
                return;
            }
            Window* window = find(label);
            if (!window)
                return;
            auto count = out->slices.size();
            auto id = window->chunks.keep(std::move(out->slices));
            send_text(*pending, chunks_notice(id, count));
        });
    };
}

gboolean GtkShell::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data)
{
    auto* window = static_cast<Window*>(data);
    auto* self = static_cast<GtkShell*>(g_object_get_data(G_OBJECT(window->window), "uvak-shell"));
    // Nothing may be thrown back through WebKit.
    try {
        self->on_message(*window, value, reply);
    } catch (const std::exception& failure) {
        webkit_script_message_reply_return_error_message(reply, failure.what());
    }
    return TRUE;
}

void GtkShell::on_message(Window& window, JSCValue* value, WebKitScriptMessageReply* reply)
{
    auto pending = pending_reply(reply, value);
    ReplyFn answer = replier(window, pending);
    // Only our own page may call: anything else the view shows gets no access to the backend.
    const char* uri = webkit_web_view_get_uri(window.view);
    if (!uri || !g_str_has_prefix(uri, page_origin)) {
        answer(Reply::error("the bridge answers only the editor's page"));
        return;
    }
    if (!jsc_value_is_string(value)) {
        answer(Reply::error("malformed message: expected a JSON string"));
        return;
    }
    gchar* text = jsc_value_to_string(value);
    Json message = Json::parse(text, text + std::strlen(text), nullptr, false);
    g_free(text);
    auto cmd = message.is_object() ? message.find("cmd") : message.end();
    if (!message.is_object() || cmd == message.end() || !cmd->is_string()) {
        answer(Reply::error("malformed message: expected {\"cmd\": NAME, \"args\": OBJECT}"));
        return;
    }
    const std::string name = cmd->get<std::string>();
    if (name == "bridge.painted" && report_first_paint_) {
        report_first_paint_ = false;
        std::fprintf(stderr, "first-paint\n");
        answer(Reply::success());
        return;
    }
    if (name == "bridge.pull") {
        // The slice was made a whole reply message when it was kept: it goes out as it is.
        const Json& args = message.value("args", Json::object());
        const Json* id = args.is_object() && args.contains("id") ? &args["id"] : nullptr;
        const Json* index = args.is_object() && args.contains("index") ? &args["index"] : nullptr;
        if (!id || !index || !id->is_number_unsigned() || !index->is_number_unsigned()) {
            answer(Reply::error("invalid args for command `bridge.pull`: expected {\"id\": N, \"index\": I}"));
            return;
        }
        auto slice = window.chunks.pull(id->get<std::uint64_t>(), index->get<std::size_t>());
        if (!slice) {
            answer(Reply::error("no slice " + index->dump() + " of the reply " + id->dump()));
            return;
        }
        send_text(*pending, *slice);
        return;
    }
    if (auto args_id = message.find("args_id"); args_id != message.end()) {
        auto pushed = window.chunks.take_pushed(args_id->dump());
        if (!pushed) {
            answer(Reply::error("no pushed arguments under the id " + args_id->dump()));
            return;
        }
        // A large argument is parsed off the event loop, then routed from it.
        std::thread([this, label = window.label, name, text = std::move(*pushed), answer]() mutable {
            Json args = Json::parse(text, nullptr, false);
            text.clear();
            text.shrink_to_fit();
            post([this, label, name, args = std::move(args), answer] {
                Window* window = find(label);
                if (!window)
                    return;
                if (args.is_discarded())
                    answer(Reply::error("malformed message: the pushed arguments are not JSON"));
                else
                    route(*window, name, args, answer);
            });
        }).detach();
        return;
    }
    auto args = message.find("args");
    route(window, name, args == message.end() ? Json::object() : *args, std::move(answer));
}

void GtkShell::route(Window& window, const std::string& cmd, const Json& args, ReplyFn reply)
{
    if (cmd.starts_with("shell.") || cmd.starts_with("bridge.")) {
        if (!args.is_object()) {
            reply(Reply::error("invalid args for command `" + cmd + "`: expected a map"));
            return;
        }
        shell_call(window, cmd, args, std::move(reply));
        return;
    }
    router_->call(cmd, args, Context{window.label, app_}, std::move(reply));
}

void GtkShell::shell_call(Window& window, const std::string& cmd, const Json& args, ReplyFn reply)
{
    // Each argument is checked as the router checks its own: missing or of the wrong type is refused.
    std::optional<std::string> refusal;
    auto arg = [&](const char* key, bool (Json::*test)() const, const char* expected) -> const Json* {
        if (refusal)
            return nullptr;
        auto found = args.find(key);
        if (found == args.end()) {
            refusal = arg_refusal(key, cmd, "command " + cmd + " missing required key " + key);
            return nullptr;
        }
        if (!((*found).*test)()) {
            refusal = arg_refusal(key, cmd, "invalid type: " + describe(*found) + ", expected " + expected);
            return nullptr;
        }
        return &*found;
    };
    auto done = [&](std::optional<std::string> failure) {
        if (refusal)
            reply(Reply::error(*refusal));
        else if (failure)
            reply(Reply::error(*failure));
        else
            reply(Reply::success());
    };

    if (cmd == "bridge.push") {
        auto found = args.find("id");
        const Json* data = arg("data", &Json::is_string, "a string");
        if (!refusal && (found == args.end() || !(found->is_string() || found->is_number())))
            refusal = arg_refusal("id", cmd, "expected a string or a number");
        if (!refusal)
            window.chunks.push(found->dump(), data->get_ref<const std::string&>());
        return done({});
    }
    if (cmd == "shell.set_title") {
        if (const Json* title = arg("title", &Json::is_string, "a string"))
            gtk_window_set_title(GTK_WINDOW(window.window), title->get_ref<const std::string&>().c_str());
        return done({});
    }
    if (cmd == "shell.destroy") {
        gtk_widget_destroy(window.window);
        return reply(Reply::success());
    }
    if (cmd == "shell.close_all") {
        for (auto& [label, other] : windows_)
            other->emit("shell.close_requested", nullptr);
        return reply(Reply::success());
    }
    if (cmd == "shell.set_theme") {
        if (const Json* theme = arg("theme", &Json::is_string, "a string")) {
            const auto& value = theme->get_ref<const std::string&>();
            if (value == "dark" || value == "light")
                set_dark(value == "dark");
            else if (value == "system")
                set_dark(system_dark_);
            else
                refusal = arg_refusal("theme", cmd, "expected \"dark\", \"light\" or \"system\"");
        }
        return done({});
    }
    if (cmd == "shell.open_dialog")
        return open_dialog(window, args, std::move(reply));
    if (cmd == "shell.save_dialog")
        return save_dialog(window, args, std::move(reply));
    if (cmd == "shell.dirs") {
        Json dirs;
        const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
        dirs["documents"] = documents ? Json(documents) : Json();
        dirs["home"] = g_get_home_dir();
        return reply(Reply::success(std::move(dirs)));
    }
    if (cmd == "shell.set_menu") {
        if (const Json* menu = arg("menu", &Json::is_array, "a sequence"))
            return done(set_menu(window, *menu));
        return done({});
    }
    if (cmd == "shell.set_checked") {
        const Json* id = arg("id", &Json::is_string, "a string");
        const Json* checked = arg("checked", &Json::is_boolean, "a boolean");
        return done(refusal ? std::nullopt : set_checked(window, id->get<std::string>(), checked->get<bool>()));
    }
    if (cmd == "shell.set_enabled") {
        const Json* id = arg("id", &Json::is_string, "a string");
        const Json* enabled = arg("enabled", &Json::is_boolean, "a boolean");
        return done(refusal ? std::nullopt : set_enabled(window, id->get<std::string>(), enabled->get<bool>()));
    }
    if (cmd == "shell.set_submenu") {
        const Json* id = arg("id", &Json::is_string, "a string");
        const Json* items = arg("items", &Json::is_array, "a sequence");
        return done(refusal ? std::nullopt : set_submenu(window, id->get<std::string>(), *items));
    }
    if (cmd == "shell.windows")
        return reply(Reply::success(windows()));
    if (cmd == "shell.label")
        return reply(Reply::success(window.label));
    reply(Reply::error("Command " + cmd + " not found"));
}

std::optional<std::string> GtkShell::print_now(const std::string& label)
{
    Window* window = find(label);
    if (!window)
        return "la fenêtre « " + label + " » n'existe plus";
    WebKitPrintOperation* operation = webkit_print_operation_new(window->view);
    std::optional<std::string> failure;
    g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
        *static_cast<std::optional<std::string>*>(data) = error && error->message ? error->message : "échec de l'impression";
    }), &failure);
    // Modal: the print dialog runs its own loop until the user prints or cancels.
    webkit_print_operation_run_dialog(operation, GTK_WINDOW(window->window));
    g_signal_handlers_disconnect_by_data(operation, &failure);
    g_object_unref(operation);
    return failure;
}

gboolean GtkShell::on_key(GtkWidget* widget, GdkEventKey* event, gpointer data)
{
    // Keys go to the page first. GTK's own order runs menu accelerators before the focused widget;
    // instead the webview gets the key, and WebKit sends it again when the page left it alone: that
    // second delivery goes to the menus' accelerators.
    auto* w = static_cast<Window*>(data);
    if (gtk_window_get_focus(GTK_WINDOW(widget)) != GTK_WIDGET(w->view))
        return FALSE;
    const std::pair<guint32, guint16> key{event->time, event->hardware_keycode};
    auto sent = std::find(w->keys_sent.begin(), w->keys_sent.end(), key);
    if (sent != w->keys_sent.end()) {
        w->keys_sent.erase(sent);
        return gtk_window_activate_key(GTK_WINDOW(widget), event);
    }
    w->keys_sent.push_back(key);
    if (w->keys_sent.size() > 32) // keys the page took are never handed back
        w->keys_sent.pop_front();
    gtk_window_propagate_key_event(GTK_WINDOW(widget), event);
    return TRUE;
}

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    // The window shows the page and nothing else.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (!uri || (!g_str_has_prefix(uri, page_origin) && g_strcmp0(uri, "about:blank") != 0)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

gboolean GtkShell::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data)
{
    // Files dropped on the window go to the page as paths; other drops are the webview's.
    GdkAtom uris = gdk_atom_intern_static_string("text/uri-list");
    if (!g_list_find(gdk_drag_context_list_targets(context), GDK_ATOM_TO_POINTER(uris)))
        return FALSE;
    static_cast<Window*>(data)->drop_pending = true;
    gtk_drag_get_data(widget, context, uris, time);
    g_signal_stop_emission_by_name(widget, "drag-drop");
    return TRUE;
}

void GtkShell::on_drag_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time, gpointer user)
{
    auto* w = static_cast<Window*>(user);
    if (!w->drop_pending)
        return;
    w->drop_pending = false;
    Json paths = Json::array();
    if (gchar** uris = gtk_selection_data_get_uris(selection)) {
        for (gchar** uri = uris; *uri; ++uri)
            if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
                paths.push_back(path);
                g_free(path);
            }
        g_strfreev(uris);
    }
    gtk_drag_finish(context, !paths.empty(), FALSE, time);
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    if (!paths.empty())
        w->emit("shell.drop", paths);
}

void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data)
{
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "uvaktext");
    webkit_application_info_set_version(info, 0, 2, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkShell::on_automation_view), data);
}

WebKitWebView* GtkShell::on_automation_view(WebKitAutomationSession*, gpointer data)
{
    // The session's first browsing context is the window the editor opened at start; later ones are
    // new windows, made as the page's new_window makes them.
    auto* self = static_cast<GtkShell*>(data);
    if (!self->automation_took_main_) {
        self->automation_took_main_ = true;
        if (!self->windows_.empty())
            return self->windows_.begin()->second->view;
    }
    auto created = create_window(*self->app_, {});
    if (created.error)
        return nullptr;
    Window* window = self->find(created.label);
    return window ? window->view : nullptr;
}

} // namespace

} // namespace uvak::shell

extern "C" uvak::shell::Shell* uvak_open_shell(const uvak::shell::Config& config, std::string& error)
{
    auto shell = std::make_unique<uvak::shell::GtkShell>(config);
    if (auto failure = shell->init()) {
        error = *failure;
        return nullptr;
    }
    return shell.release();
}
