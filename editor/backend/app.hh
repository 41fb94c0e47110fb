// The application's shared state, the interface the window shell implements, and window creation.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.hh"
#include "editor/backend/recovery.hh"
#include "editor/backend/router.hh"
#include "uvak_version.hh"

namespace uvak::instance {
struct Launch;
}

namespace uvak {

inline constexpr std::string_view version = UVAK_VERSION;

// One shared state per process. Each field has its own lock; no code holds two of them at once or
// holds one while calling the window shell.
class AppState {
public:
    explicit AppState(std::filesystem::path user_dir)
        : user_dir_(std::move(user_dir)), recovery_(user_dir_ / "recovery")
    {
    }

    const std::filesystem::path& user_dir() const { return user_dir_; }
    // Locks of its own: callable from any thread.
    recovery::Store& recovery() { return recovery_; }

    void set_launches(const std::string& label, std::vector<std::string> files);
    void append_launches(const std::string& label, const std::vector<std::string>& files);
    std::vector<std::string> take_launches(const std::string& label);

    void set_last_focused(const std::string& label);
    std::string last_focused() const;

    void set_instance_port(std::optional<std::uint16_t> port);
    std::optional<std::uint16_t> instance_port() const;

    // Counts windows created so far; answers the count before this one.
    std::uint32_t next_window_number() { return window_counter_.fetch_add(1); }

private:
    const std::filesystem::path user_dir_;
    mutable std::mutex launches_mutex_;
    std::map<std::string, std::vector<std::string>> launches_;
    mutable std::mutex focus_mutex_;
    std::string last_focused_;
    mutable std::mutex port_mutex_;
    std::optional<std::uint16_t> instance_port_;
    std::atomic<std::uint32_t> window_counter_{0};
    recovery::Store recovery_;
};

// What the backend needs from the window shell. The GTK shell and the headless harness implement it.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // Labels of the open windows, in creation order.
    virtual std::vector<std::string> windows() = 0;
    // Sends an event to one window's page; a window that is gone is ignored.
    virtual void emit(const std::string& label, std::string_view event, const Json& payload) = 0;
    // Builds and shows a window with its page.
    virtual base::Failure build_window(const std::string& label, bool dark) = 0;
    // Un-minimises, shows and focuses a window.
    virtual void present(const std::string& label) = 0;
    // Asks a window's webview to print its page.
    virtual base::Failure print(const std::string& label) = 0;
    // Runs a job on the event-loop thread.
    virtual void post(std::function<void()> job) = 0;
};

struct App {
    AppState& state;
    WindowHost& host;

    // A window got the focus: launches without a window of their own go to it.
    void window_focused(const std::string& label) { state.set_last_focused(label); }
    // A window was closed by its page, once each of its documents was saved or given up: the recovery
    // journals of its documents go.
    void window_ended(const std::string& label) { state.recovery().remove_window(label); }
};

// Sends an event to every open window but `except`.
void emit_all(App& app, std::string_view event, const Json& payload, std::optional<std::string> except = {});

// The progress of a long command: `done` of `total`, told a hundredth at a time to the one call that
// passed `channel` (progress_arg), as the event "bridge.channel" {"channel": ID, "done", "total"} of its
// window, which the page hands to that call alone. Does nothing without a channel or a window.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;
Progress progress_channel(const Context& context, std::optional<std::string> channel);

// The label the n-th window of the process gets: "main", then "w1", "w2", ...
std::string window_label(std::uint32_t n);

struct Created {
    std::string label;
    base::Failure error;
};

// Creates one window with `files` queued for it. Callable from any thread.
Created create_window(App& app, std::vector<std::string> files);

// Routes a launch request to the last-focused open window, or creates a window on the event-loop
// thread. Callable from any thread.
void on_launch(App& app, const instance::Launch& launch);

// At exit: removes the instance record when it still names this process's port.
void exit_cleanup(App& app);

// The window commands' handlers.
Reply app_info();
Reply new_window(App& app, std::vector<std::string> files);
Reply system_theme();
Reply print_page(App& app, const std::string& window);

} // namespace uvak
