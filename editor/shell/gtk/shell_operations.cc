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
    spec.check = [is_string = spec.check](const Json& v) -> std::optional<std::string> {
        if (auto mismatch = is_string(v))
            return mismatch;
        if (v == "dark" || v == "light" || v == "system")
            return std::nullopt;
        return "expected \"dark\", \"light\" or \"system\"";
    };
    return spec;
}

void answer(const ReplyFn& reply, const std::optional<std::string>& failure)
{
    reply(failure ? Reply::error(*failure) : Reply::success());
}

} // namespace

std::vector<Operation> shell_operations(ShellReach shell)
{
    return {
        {"shell.set_title", {string_arg("title")},
            [](const Args& a, Window& window, ReplyFn reply) {
                gtk_window_set_title(GTK_WINDOW(window.window), a.string(0).c_str());
                reply(Reply::success());
            }},
        {"shell.destroy", {},
            [shell](const Args&, Window& window, ReplyFn reply) {
                shell.window_ended(window.label);
                gtk_widget_destroy(window.window);
                reply(Reply::success());
            }},
        {"shell.close_all", {},
            [shell](const Args&, Window&, ReplyFn reply) {
                shell.each_window([](Window& other) { other.emit("shell.close_requested", nullptr); });
                reply(Reply::success());
            }},
        {"shell.set_theme", {theme_arg("theme")},
            [shell](const Args& a, Window&, ReplyFn reply) {
                const auto& theme = a.string(0);
                DesktopTheme::apply(theme == "system" ? shell.desktop_dark() : theme == "dark");
                reply(Reply::success());
            }},
        {"shell.open_dialog",
            {string_arg("title"), opt_string_arg("directory"), opt_bool_arg("multiple"), filters_arg("filters")},
            [](const Args& a, Window& window, ReplyFn reply) {
                open_dialog(window, {a.string(0), a.opt_string(1), {}, a.opt_boolean(2).value_or(false), a.any(3)},
                    std::move(reply));
            }},
        {"shell.save_dialog",
            {string_arg("title"), opt_string_arg("directory"), opt_string_arg("name"), filters_arg("filters")},
            [](const Args& a, Window& window, ReplyFn reply) {
                save_dialog(window, {a.string(0), a.opt_string(1), a.opt_string(2), false, a.any(3)}, std::move(reply));
            }},
        {"shell.dirs", {},
            [](const Args&, Window&, ReplyFn reply) {
                Json dirs;
                const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
                dirs["documents"] = documents ? Json(textio::path_text(documents)) : Json();
                dirs["home"] = textio::path_text(g_get_home_dir());
                reply(Reply::success(std::move(dirs)));
            }},
        {"shell.set_menu", {sequence_arg("menu")},
            [](const Args& a, Window& window, ReplyFn reply) { answer(reply, set_menu(window, a.any(0))); }},
        {"shell.set_checked", {string_arg("id"), bool_arg("checked")},
            [](const Args& a, Window& window, ReplyFn reply) {
                answer(reply, set_checked(window, a.string(0), a.boolean(1)));
            }},
        {"shell.set_enabled", {string_arg("id"), bool_arg("enabled")},
            [](const Args& a, Window& window, ReplyFn reply) {
                answer(reply, set_enabled(window, a.string(0), a.boolean(1)));
            }},
        {"shell.set_submenu", {string_arg("id"), sequence_arg("items")},
            [](const Args& a, Window& window, ReplyFn reply) {
                answer(reply, set_submenu(window, a.string(0), a.any(1)));
            }},
        {"shell.windows", {}, [shell](const Args&, Window&, ReplyFn reply) { reply(Reply::success(shell.windows())); }},
        {"shell.label", {}, [](const Args&, Window& window, ReplyFn reply) { reply(Reply::success(window.label)); }},
    };
}

} // namespace uvak::shell
