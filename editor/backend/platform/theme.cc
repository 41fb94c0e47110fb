/*
 * Answers "dark", "light" or nothing for the desktop's theme. On Linux, system_theme asks the
 * portal, GTK_THEME, the toolkit's values and GTK's settings file in that order, and the first
 * answer wins. A source without an answer passes control to the next, but toolkit values always
 * decide, so the file is read only when none were given. On macOS the answer is always nothing.
 */
#include "editor/backend/platform/theme.hh"

#ifndef __APPLE__
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include <gio/gio.h>

#include "editor/backend/platform/user_dirs.hh"
#endif

namespace uvak::platform {

#ifdef __APPLE__

std::optional<std::string> system_theme(const std::optional<ToolkitTheme>&)
{
    return std::nullopt;
}

#else

namespace {

// The desktop portal's "color-scheme": 1 prefers dark, 2 prefers light, 0 has no preference. Only
// asked when a session bus is announced, so that no bus is ever launched for us.
std::optional<std::string> portal_scheme()
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return std::nullopt;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return std::nullopt;
    }
    // Blocks the calling thread for at most 300 ms and starts no service, so a silent portal costs
    // a short wait before the next source is asked.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.portal.Desktop",
        "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "Read",
        g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 300, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        g_clear_error(&error);
        return std::nullopt;
    }
    // The value arrives wrapped once more by older portals: (<<uint32 1>>).
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // The inner value holds its own reference, so the outer one can be released first. For
    // (<<uint32 1>>) the call above removes one wrapping and this loop the other; for (<uint32 1>)
    // it does not run.
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    std::optional<std::string> scheme;
    // The type is checked first because g_variant_get_uint32 accepts nothing else. A 0 or an
    // unknown number leaves the scheme empty, and the search goes on.
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        auto n = g_variant_get_uint32(value);
        if (n == 1)
            scheme = "dark";
        else if (n == 2)
            scheme = "light";
    }
    if (value)
        g_variant_unref(value);
    g_variant_unref(reply);
    return scheme;
}

bool dark_theme_name(std::string_view name)
{
    auto lower = std::string(name);
    for (auto& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // Only the ending counts: "Adwaita-dark" and "Adwaita:dark" match, "Darkness" does not.
    return lower.ends_with("-dark") || lower.ends_with(":dark");
}

// GTK 3's "settings.ini" in the per-user settings folder.
std::optional<std::string> settings_file_scheme()
{
    std::ifstream in(settings_root() / "gtk-3.0" / "settings.ini");
    std::optional<std::string> scheme;
    // A missing file yields no lines and so no answer. Section headings and other lines without
    // "=" are skipped, and sections are not told apart.
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        auto trim = [](std::string s) {
            auto first = s.find_first_not_of(" \t\r");
            auto last = s.find_last_not_of(" \t\r");
            return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
        };
        auto key = trim(line.substr(0, eq));
        auto value = trim(line.substr(eq + 1));
        // Settles the answer whatever theme is named. A theme name is only remembered, since this
        // key may still follow; of several names the last one counts. A value of 0 decides
        // nothing.
        if (key == "gtk-application-prefer-dark-theme" && (value == "1" || value == "true"))
            return "dark";
        if (key == "gtk-theme-name" && !value.empty())
            scheme = dark_theme_name(value) ? "dark" : "light";
    }
    return scheme;
}

} // namespace

std::optional<std::string> system_theme(const std::optional<ToolkitTheme>& toolkit)
{
    if (auto scheme = portal_scheme())
        return scheme;
    // GTK_THEME overrides GTK's settings for the whole process, the toolkit's properties included.
    if (const char* theme = std::getenv("GTK_THEME"); theme && *theme)
        return dark_theme_name(theme) ? "dark" : "light";
    // Either sign is enough for "dark"; with neither the answer is "light", never nothing.
    if (toolkit)
        return toolkit->prefer_dark || dark_theme_name(toolkit->theme_name) ? "dark" : "light";
    return settings_file_scheme();
}

#endif

} // namespace uvak::platform
