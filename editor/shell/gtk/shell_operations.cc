/*
 * Builds the table of `shell.*` operations a page calls on its own window, and in a few cases on
 * the others. A row ties a name and its argument decoders to a handler, which reads those
 * arguments by the same keys, so a key renamed in one place must be renamed in the other. Handlers
 * that need only the calling window are plain functions; those that reach further are wrapped in
 * lambdas holding a ShellReach. The dialog handlers hand their reply on, while the others answer
 * before they return.
 */
#include "editor/shell/gtk/shell_operations.hh"

#include "editor/backend/textio/path_text.hh"

#include "editor/shell/gtk/desktop_theme.hh"
#include "editor/shell/gtk/file_dialogs.hh"
#include "editor/shell/gtk/menu_bar.hh"

namespace uvak::shell {

namespace {

// "dark", "light" or "system".
ArgSpec theme_arg(std::string_view key)
{
    auto spec = string_arg(key);
    // The capture copies the string check before the assignment replaces it, so the new check can
    // run the old one first. The number 3 gets the string refusal, "blue" gets the refusal below,
    // and "dark" passes.
    spec.check = [is_string = spec.check](Json& v) -> base::Failure {
        if (auto mismatch = is_string(v))
            return mismatch;
        if (v == "dark" || v == "light" || v == "system")
            return base::Failure::none();
        return base::Failure("expected \"dark\", \"light\" or \"system\"");
    };
    return spec;
}

// A Failure tests true when it holds a refusal, so `none()` becomes a plain success.
void answer(const ReplyFn& reply, const base::Failure& failure)
{
    reply(failure ? Reply::error(failure.text()) : Reply::success());
}

void set_title(const Args& a, Window& window, ReplyFn reply)
{
    gtk_window_set_title(GTK_WINDOW(window.window), a.string("title").c_str());
    reply(Reply::success());
}

void destroy(const ShellReach& shell, Window& window, ReplyFn reply)
{
    // Must come before the destruction: that emits "destroy", where the shell forgets the window,
    // so `window` and its label are not to be read afterwards. Destroying the widget emits no
    // "delete-event", so the page isn't asked again.
    shell.window_ended(window.label);
    gtk_widget_destroy(window.window);
    reply(Reply::success());
}

void close_all(const ShellReach& shell, ReplyFn reply)
{
    // Only asks: the success below means the requests went out, not that a window closed. The
    // calling window is asked too.
    shell.each_window([](Window& other) { other.emit("shell.close_requested", nullptr); });
    reply(Reply::success());
}

void set_theme(const ShellReach& shell, const Args& a, ReplyFn reply)
{
    const auto& theme = a.string("theme");
    // "system" takes the desktop's last read preference; otherwise "dark" gives true and "light"
    // false.
    DesktopTheme::apply(theme == "system" ? shell.desktop_dark() : theme == "dark");
    reply(Reply::success());
}

void show_open_dialog(const Args& a, Window& window, ReplyFn reply)
{
    // The reply moves into the dialog, which answers once the user has chosen. An absent
    // `multiple` means a single file.
    open_dialog(window,
        {.title = a.string("title"),
            .directory = a.opt_string("directory"),
            .name = std::nullopt,
            .multiple = a.opt_boolean("multiple").value_or(false),
            .filters = a.any("filters")},
        std::move(reply));
}

void show_save_dialog(const Args& a, Window& window, ReplyFn reply)
{
    save_dialog(window,
        {.title = a.string("title"),
            .directory = a.opt_string("directory"),
            .name = a.opt_string("name"),
            .multiple = false,
            .filters = a.any("filters")},
        std::move(reply));
}

void dirs(const Args&, Window&, ReplyFn reply)
{
    Json dirs;
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    // GLib returns null when no documents folder is configured; the key is then still present,
    // with a JSON null. GLib owns both strings, so neither is freed.
    dirs["documents"] = documents ? Json(textio::path_text(documents)) : Json();
    dirs["home"] = textio::path_text(g_get_home_dir());
    reply(Reply::success(std::move(dirs)));
}

void menu(const Args& a, Window& window, ReplyFn reply)
{
    answer(reply, set_menu(window, a.any("menu")));
}

void checked(const Args& a, Window& window, ReplyFn reply)
{
    answer(reply, set_checked(window, a.string("id"), a.boolean("checked")));
}

void enabled(const Args& a, Window& window, ReplyFn reply)
{
    answer(reply, set_enabled(window, a.string("id"), a.boolean("enabled")));
}

void submenu(const Args& a, Window& window, ReplyFn reply)
{
    answer(reply, set_submenu(window, a.string("id"), a.any("items")));
}

void label(const Args&, Window& window, ReplyFn reply)
{
    reply(Reply::success(window.label));
}

} // namespace

std::vector<Operation> shell_operations(ShellReach shell)
{
    // The lambdas copy `shell`, so the table stays usable after this function's parameter is gone.
    return {
        {"shell.set_title", {string_arg("title")}, set_title},
        {"shell.destroy", {}, [shell](const Args&, Window& window, ReplyFn reply) { destroy(shell, window, reply); }},
        {"shell.close_all", {}, [shell](const Args&, Window&, ReplyFn reply) { close_all(shell, reply); }},
        {"shell.set_theme", {theme_arg("theme")},
            [shell](const Args& a, Window&, ReplyFn reply) { set_theme(shell, a, reply); }},
        {"shell.open_dialog",
            {string_arg("title"), opt_string_arg("directory"), opt_bool_arg("multiple"), filters_arg("filters")},
            show_open_dialog},
        {"shell.save_dialog",
            {string_arg("title"), opt_string_arg("directory"), opt_string_arg("name"), filters_arg("filters")},
            show_save_dialog},
        {"shell.dirs", {}, dirs},
        {"shell.set_menu", {sequence_arg("menu")}, menu},
        {"shell.set_checked", {string_arg("id"), bool_arg("checked")}, checked},
        {"shell.set_enabled", {string_arg("id"), bool_arg("enabled")}, enabled},
        {"shell.set_submenu", {string_arg("id"), sequence_arg("items")}, submenu},
        {"shell.windows", {}, [shell](const Args&, Window&, ReplyFn reply) { reply(Reply::success(shell.windows())); }},
        {"shell.label", {}, label},
    };
}

} // namespace uvak::shell
