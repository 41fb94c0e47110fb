#include "editor/shell/gtk/gtk_shell.hh"

#include "editor/shell/assets.hh"
#include "editor/shell/gtk/page_scheme.hh"
#include "editor/shell/gtk/print_job.hh"
#include "editor/shell/gtk/shell_operations.hh"

namespace uvak::shell {

// The constructing thread is taken for the event-loop thread: on_main runs a job directly there
// and posts it from elsewhere, so the shell has to be constructed on the thread that calls run.
GtkShell::GtkShell(const Config& config) : config_(config), main_thread_(std::this_thread::get_id()) {}

base::Failure GtkShell::init()
{
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        if (!display || !*display)
            return base::Failure("aucun affichage : la variable DISPLAY n'est pas définie");
        return base::Failure("impossible d'ouvrir l'affichage « " + std::string(display) + " »");
    }
    g_set_prgname("uvaktext");
    g_set_application_name("UvakText");

    theme_.watch([this](bool dark) {
        Json payload = dark ? "dark" : "light";
        for (auto& [label, window] : windows_)
            send_event(*window, "shell.theme_changed", payload.dump());
    });

    // The page's engine gives the memory of a closed large document back only when its memory watch
    // finds the page above the strict threshold (a collection, and the freed memory returned to the
    // system); above the conservative one it only hints at a collection, which an idle window never
    // makes. At the default half of the 3 GiB limit, a closed gibibyte left the page just under it, held
    // for good; at 0.4 it comes back at the watch's next look. While a gibibyte is open each look
    // collects: every 10 s, not more often, so that an open document does not keep a core busy (a look
    // every 3 s caught more of a save's garbage, but a key could then wait 75 ms for it).
    WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_poll_interval(memory, 10.0);
    webkit_memory_pressure_settings_set_conservative_threshold(memory, 0.3);
    webkit_memory_pressure_settings_set_strict_threshold(memory, 0.4);
    context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    register_page_scheme(context_);
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    if (config_.automation) {
        webkit_web_context_set_automation_allowed(context_, TRUE);
        g_signal_connect(context_, "automation-started", G_CALLBACK(&GtkShell::on_automation_started), this);
    }

    auto icon = icon_assets();
    if (!icon.empty()) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        if (gdk_pixbuf_loader_write(loader, icon[0].data, icon[0].size, nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
            if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
                icon_ = GDK_PIXBUF(g_object_ref(pixbuf));
        } else {
            gdk_pixbuf_loader_close(loader, nullptr);
        }
        g_object_unref(loader);
    }
    return base::Failure::none();
}

void GtkShell::attach(Router& router, App& app)
{
    app_ = &app;
    ShellReach reach{
        .each_window =
            [this](const std::function<void(Window&)>& visit) {
                for (auto& [label, window] : windows_)
                    visit(*window);
            },
        .windows = [this] { return windows(); },
        .desktop_dark = [this] { return theme_.dark(); },
        .window_ended = [&app](const std::string& label) { app.window_ended(label); },
    };
    bridge_ = std::make_unique<Bridge>(BridgeLinks{
        .router = router,
        .app = app,
        .find = [this](const std::string& label) { return find(label); },
        .operations = shell_operations(std::move(reach)),
    });
}

void GtkShell::run()
{
    // The loop is ended by closed when the last window goes; with no window to begin with, nothing
    // there would end it.
    if (!windows_.empty())
        gtk_main();
    quitting_ = true;
}

std::vector<std::string> GtkShell::windows()
{
    std::lock_guard lock(registry_mutex_);
    return labels_;
}

void GtkShell::emit(const std::string& label, std::string_view event, const Json& payload)
{
    // The event name and the payload are copied into the job, which may run after the caller's own
    // are gone. Invalid UTF-8 is replaced while dumping instead of throwing. A window closed
    // before the job runs is simply skipped.
    post([this, label, name = std::string(event), text = payload.dump(-1, ' ', false, Json::error_handler_t::replace)] {
        if (auto* window = find(label))
            send_event(*window, name, text);
    });
}

base::Failure GtkShell::build_window(const std::string& label, bool dark)
{
    // Capturing by reference works because on_main returns only after the job has run, or without
    // posting it at all.
    return on_main<base::Failure>([&] { return build(label, dark); }, "l'application se termine");
}

void GtkShell::present(const std::string& label)
{
    post([this, label] {
        if (auto* window = find(label))
            gtk_window_present(GTK_WINDOW(window->window));
    });
}

base::Failure GtkShell::print(const std::string& label)
{
    return on_main<base::Failure>([&] { return print_now(label); }, "l'application se termine");
}

void GtkShell::post(std::function<void()> job)
{
    auto* boxed = new std::function<void()>(std::move(job));
    // Default priority puts the job level with ordinary events; the usual idle priority would hold
    // it back while they keep coming. The source runs once, and its destroy callback deletes the
    // boxed function.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

Window* GtkShell::find(const std::string& label)
{
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.get();
}

base::Failure GtkShell::build(const std::string& label, bool dark)
{
    // Tested again although on_main did so: the last window may have closed while this job waited
    // in the queue.
    if (quitting_)
        return base::Failure("l'application se termine");
    if (!bridge_)
        return base::Failure("le pont de la page n'a pas pu être installé");
    WindowSetup setup{
        .context = context_,
        .icon = icon_,
        .automation = config_.automation,
        .install_bridge = [this](WebKitUserContentManager* content,
                              Window& window) { return bridge_->install(content, window); },
        .focused =
            [this](Window& window) {
                if (app_)
                    app_->window_focused(window.label);
            },
        .closed = [this](Window& window) { closed(window); },
    };
    auto built = uvak::shell::build_window(setup, label, dark);
    if (auto* failure = std::get_if<std::string>(&built))
        return base::Failure(std::move(*failure));
    // The window is registered before its label is published, so a label another thread reads from
    // windows() already has its window.
    windows_[label] = std::move(std::get<std::unique_ptr<Window>>(built));
    std::lock_guard lock(registry_mutex_);
    labels_.push_back(label);
    return base::Failure::none();
}

void GtkShell::closed(Window& window)
{
    auto label = window.label;
    {
        // The lock covers the label list alone. It is released before the bridge is called, since
        // std::mutex cannot be locked twice by one thread and windows() takes it too.
        std::lock_guard lock(registry_mutex_);
        std::erase(labels_, label);
    }
    bridge_->remove(window);
    // window.accels carries a reference of its own, taken when the menu was set.
    if (window.accels)
        g_object_unref(window.accels);
    // The struct outlives the signal emission that is destroying its widgets.
    auto owned = std::move(windows_[label]);
    windows_.erase(label);
    // An empty job whose only task is to hold the struct until the loop has run it. The shared_ptr
    // is needed because std::function requires a copyable callable, which a captured unique_ptr
    // would prevent.
    post([gone = std::shared_ptr<Window>(std::move(owned))] {});
    if (windows_.empty()) {
        quitting_ = true;
        gtk_main_quit();
    }
}

base::Failure GtkShell::print_now(const std::string& label)
{
    Window* window = find(label);
    if (!window)
        return base::Failure("la fenêtre « " + label + " » n'existe plus");
    return run_print_job(*window);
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
    // Taken by the first request even if no window is open; that request then creates one like
    // those after it.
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

} // namespace uvak::shell

// On success the caller owns the returned shell. On failure it gets null, the reason is in
// `error`, and the half-prepared shell is destroyed here.
extern "C" uvak::shell::Shell* uvak_open_shell(const uvak::shell::Config& config, std::string& error)
{
    auto shell = std::make_unique<uvak::shell::GtkShell>(config);
    if (auto failure = shell->init()) {
        error = std::move(failure).text();
        return nullptr;
    }
    return shell.release();
}
