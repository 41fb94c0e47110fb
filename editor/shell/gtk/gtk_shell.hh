// The shell on GTK 3 and WebKitGTK 4.1: the event loop, the open windows, and what every window is
// built with (the webview context serving the page, the icon, the bridge, the desktop's theme).
#pragma once

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "base/failure.hh"
#include "editor/shell/gtk/bridge.hh"
#include "editor/shell/gtk/desktop_theme.hh"
#include "editor/shell/gtk/window.hh"
#include "editor/shell/shell.hh"

namespace uvak::shell {

class GtkShell final : public Shell {
public:
    explicit GtkShell(const Config& config);

    // Opens the display and prepares the webview context.
    base::Failure init();

    void attach(Router& router, App& app) override;
    void run() override;
    std::vector<std::string> windows() override;
    void emit(const std::string& label, std::string_view event, const Json& payload) override;
    base::Failure build_window(const std::string& label, bool dark) override;
    void present(const std::string& label) override;
    base::Failure print(const std::string& label) override;
    void post(std::function<void()> job) override;

private:
    // Runs `job` on the event-loop thread and waits for its result.
    template <typename T, typename F> T on_main(F job, const char* ending)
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

    // Event-loop thread only, as is all that follows.
    Window* find(const std::string& label);
    base::Failure build(const std::string& label, bool dark);
    // A window's widgets are being destroyed: forgets it, and ends the loop after the last one.
    void closed(Window& window);
    base::Failure print_now(const std::string& label);

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data);
    static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data);

    Config config_;
    std::thread::id main_thread_;
    std::atomic<bool> quitting_{false};
    App* app_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    GdkPixbuf* icon_ = nullptr;
    // Made when the router is attached.
    std::unique_ptr<Bridge> bridge_;
    DesktopTheme theme_;
    bool automation_took_main_ = false;

    std::mutex registry_mutex_;
    std::vector<std::string> labels_;                        // open windows in creation order, readable from any thread
    std::map<std::string, std::unique_ptr<Window>> windows_; // event-loop thread only
};

} // namespace uvak::shell
