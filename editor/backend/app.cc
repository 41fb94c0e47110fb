/*
 * Holds the bodies of the shared state's accessors, and turns launch requests and window commands
 * into calls on the window host. Files to open wait in a queue keyed by window label:
 * create_window and on_launch fill it, and the window's page empties it through the take_launches
 * command. The label remembered as last focused decides which window a later launch goes to. Files
 * are queued before the host is told, so a page that asks finds them there.
 */
#include "editor/backend/app.hh"

#include <algorithm>
#include <cstdio>

#include "editor/backend/instance_listener.hh"
#include "editor/backend/instance_record.hh"
#include "editor/backend/office.hh"
#include "editor/backend/platform/platform.hh"
#include "editor/backend/platform/theme.hh"
#include "editor/backend/storage.hh"

namespace uvak {

void AppState::set_launches(const std::string& label, std::vector<std::string> files)
{
    std::lock_guard lock(launches_mutex_);
    launches_[label] = std::move(files);
}

void AppState::append_launches(const std::string& label, const std::vector<std::string>& files)
{
    std::lock_guard lock(launches_mutex_);
    // Indexing makes an empty list for a label that has none, so appending also works after
    // take_launches has erased the entry.
    auto& list = launches_[label];
    list.insert(list.end(), files.begin(), files.end());
}

std::vector<std::string> AppState::take_launches(const std::string& label)
{
    std::lock_guard lock(launches_mutex_);
    auto found = launches_.find(label);
    if (found == launches_.end())
        return {};
    // Moved out before the erase destroys the entry. A second call for the same label answers an
    // empty list, so queued files are handed over once.
    auto files = std::move(found->second);
    launches_.erase(found);
    return files;
}

void AppState::set_last_focused(const std::string& label)
{
    std::lock_guard lock(focus_mutex_);
    last_focused_ = label;
}

// Returns a copy, which stays valid after the lock is released.
std::string AppState::last_focused() const
{
    std::lock_guard lock(focus_mutex_);
    return last_focused_;
}

void AppState::set_instance_port(std::optional<std::uint16_t> port)
{
    std::lock_guard lock(port_mutex_);
    instance_port_ = port;
}

std::optional<std::uint16_t> AppState::instance_port() const
{
    std::lock_guard lock(port_mutex_);
    return instance_port_;
}

void emit_all(App& app, std::string_view event, const Json& payload, std::optional<std::string> except)
{
    // An empty `except` differs from every label, so every window then gets the event.
    for (const auto& label : app.host.windows())
        if (label != except)
            app.host.emit(label, event, payload);
}

Progress progress_channel(const Context& context, std::optional<std::string> channel)
{
    if (!channel || !context.app)
        return {};
    // `shown` starts at 101, which no share from 0 to 100 equals, so the first call is reported
    // even at 0 percent.
    return [app = context.app, window = context.window, channel = std::move(*channel), shown = std::uint64_t(101)](
               std::uint64_t done, std::uint64_t total) mutable {
        // With a total of 400, done 4 gives 1 and is sent, 5 to 7 also give 1 and are dropped, and
        // 8 gives 2. A total of 0 counts as complete and avoids dividing by zero.
        const std::uint64_t percent = total ? done * 100 / total : 100;
        if (percent == shown)
            return;
        shown = percent;
        app->host.emit(window, "bridge.channel", Json{{"channel", channel}, {"done", done}, {"total", total}});
    };
}

std::string window_label(std::uint32_t n)
{
    if (n == 0)
        return "main";
    std::string label = "w";
    label += std::to_string(n);
    return label;
}

namespace {

// Dark only when the stored preferences are an object whose `theme` is "dark".
bool prefers_dark(const std::filesystem::path& user_dir)
{
    const Json prefs = storage::prefs_load(user_dir);
    if (!prefs.is_object())
        return false;
    auto theme = prefs.find("theme");
    // The type is checked before `get`, which throws on a value that is not a string.
    return theme != prefs.end() && theme->is_string() && theme->get<std::string>() == "dark";
}

} // namespace

Created create_window(App& app, std::vector<std::string> files)
{
    // The number is used up even when the build fails, so the next window gets a fresh label.
    Created created{window_label(app.state.next_window_number()), base::Failure::none()};
    app.state.set_launches(created.label, std::move(files));
    created.error = app.host.build_window(created.label, prefers_dark(app.state.user_dir()));
    if (!created.error)
        app.state.set_last_focused(created.label);
    return created;
}

void on_launch(App& app, const instance::Launch& launch)
{
    const std::string last = app.state.last_focused();
    const auto open = app.host.windows();
    std::optional<std::string> target;
    // The remembered window may have closed, or none may be set yet; the oldest open window then
    // stands in.
    if (std::find(open.begin(), open.end(), last) != open.end())
        target = last;
    else if (!open.empty())
        target = open.front();

    if (target && !launch.new_window && !launch.files.empty()) {
        app.state.append_launches(*target, launch.files);
        app.host.emit(*target, "launch", nullptr);
        // The list is read again because the window may have closed since the first look.
        const auto now = app.host.windows();
        if (std::find(now.begin(), now.end(), *target) != now.end())
            app.host.present(*target);
        return;
    }
    // The job may run after this call returns, so it keeps its own copy of the files; `app` is
    // held by reference and must outlive it.
    app.host.post([&app, files = launch.files] {
        auto created = create_window(app, files);
        if (created.error)
            std::fprintf(stderr, "UvakText : nouvelle fenêtre impossible (%s)\n", created.error.text().c_str());
    });
}

void exit_cleanup(App& app)
{
    // Without a recorded port there is nothing to remove.
    if (auto port = app.state.instance_port())
        instance::remove_record(app.state.user_dir(), *port);
}

Reply app_info()
{
    Json info;
    info["version"] = version;
    info["writer"] = office::writer_available();
    info["platform"] = platform::name();
    return Reply::success(std::move(info));
}

Reply new_window(App& app, std::vector<std::string> files)
{
    auto created = create_window(app, std::move(files));
    if (created.error)
        return Reply::error(created.error.text());
    return Reply::success();
}

Reply system_theme()
{
    auto scheme = platform::system_theme();
    // An unknown system theme is a success with null, not an error.
    return Reply::success(scheme ? Json(*scheme) : Json());
}

Reply print_page(App& app, const std::string& window)
{
    if (auto failure = app.host.print(window))
        return Reply::error(failure.text());
    return Reply::success();
}

} // namespace uvak
