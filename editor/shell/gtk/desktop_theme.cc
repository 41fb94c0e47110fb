/*
 * Reads the desktop's scheme once, then again when GTK reports another theme name or the portal
 * reports a colour-scheme change. Both triggers end in reread, which passes GTK's settings to
 * platform::system_theme through read, stores the answer in dark_ and calls changed_. The signal
 * handlers hold a bare pointer to the object, which therefore has to outlive them.
 */
#include "editor/shell/gtk/desktop_theme.hh"

#include <gtk/gtk.h>

namespace uvak::shell {

void DesktopTheme::watch(Changed changed)
{
    changed_ = std::move(changed);
    GtkSettings* settings = gtk_settings_get_default();
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
    // Taken once, before apply can overwrite the property with the application's own choice;
    // reread asks GTK for the theme name alone and reuses this value.
    desktop_prefers_dark_ = prefer_dark;
    read(theme_name);
    g_free(theme_name);
    g_signal_connect(settings, "notify::gtk-theme-name",
        G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) { static_cast<DesktopTheme*>(data)->reread(); }), this);
    watch_portal();
}

void DesktopTheme::read(const char* theme_name)
{
    // A null name is passed on as an empty string, and an answer other than "dark" counts as
    // light.
    auto scheme = platform::system_theme(platform::ToolkitTheme{desktop_prefers_dark_, theme_name ? theme_name : ""});
    dark_ = scheme == "dark";
}

void DesktopTheme::reread()
{
    gchar* theme_name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-theme-name", &theme_name, nullptr);
    read(theme_name);
    g_free(theme_name);
    if (changed_)
        changed_(dark_);
}

// The desktop portal announces changes of the colour scheme; only asked when a session bus is
// announced, so that no bus is launched for us.
void DesktopTheme::watch_portal()
{
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS"))
        return;
    g_bus_get(
        G_BUS_TYPE_SESSION, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            GDBusConnection* bus = g_bus_get_finish(result, nullptr);
            if (!bus)
                return;
            g_dbus_connection_signal_subscribe(
                bus, "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Settings", "SettingChanged",
                "/org/freedesktop/portal/desktop", "org.freedesktop.appearance", G_DBUS_SIGNAL_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                    gpointer data) {
                    const gchar* key = nullptr;
                    GVariant* value = nullptr;
                    // The key is borrowed from the parameters, while the value comes with its own
                    // reference, released below.
                    g_variant_get(parameters, "(&s&sv)", nullptr, &key, &value);
                    // Other keys of the same namespace arrive here too. The announced value is not
                    // used: the scheme is read again, so that one reader decides.
                    if (g_strcmp0(key, "color-scheme") == 0)
                        static_cast<DesktopTheme*>(data)->reread();
                    g_variant_unref(value);
                },
                data, nullptr);
            // The connection stays open for the life of the process, with its subscription.
        },
        this);
}

void DesktopTheme::apply(bool dark)
{
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

} // namespace uvak::shell
