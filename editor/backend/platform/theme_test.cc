/*
 * Checks how system_theme() ranks its sources by running it over a table of settings files,
 * GTK_THEME values and toolkit settings. The test points XDG_CONFIG_HOME at a temporary folder and
 * clears the session bus address, so the desktop of the machine it runs on does not decide the
 * result. Each row sets up its own file and variable before the call.
 */
#include "editor/backend/platform/theme.hh"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

namespace uvak::platform {
namespace {

#ifndef __APPLE__

// GTK's own settings decide when no desktop portal is announced.
TEST(SystemTheme, ReadsGtkSettings)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes running side by side out of each other's
    // folder.
    const fs::path root = fs::temp_directory_path() / ("theme_test_" + std::to_string(::getpid()));
    fs::create_directories(root / "gtk-3.0");
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv() runs, because the text getenv() points to may change once the
    // variable is set; afterwards `saved` only tells whether there was a value.
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("GTK_THEME");

    struct Case {
        const char* settings;  // nullptr: no settings file
        const char* gtk_theme; // nullptr: unset
        std::optional<std::string> expected;
        // The window shell's live settings, which stand for the settings file when given.
        std::optional<ToolkitTheme> toolkit = std::nullopt;
    };
    // A section with no keys tells nothing, yet a toolkit with an empty theme name means light. In
    // the last row GTK_THEME asks for dark while the toolkit says light, and the variable wins.
    const Case cases[] = {
        {nullptr, nullptr, std::nullopt},
        {"[Settings]\n", nullptr, std::nullopt},
        {"[Settings]\ngtk-application-prefer-dark-theme=1\n", nullptr, "dark"},
        {"[Settings]\ngtk-application-prefer-dark-theme = true\r\n", nullptr, "dark"},
        {"[Settings]\ngtk-theme-name=Adwaita\n", nullptr, "light"},
        {"[Settings]\ngtk-theme-name=Arc-Dark\n", nullptr, "dark"},
        {"[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=0\n", nullptr, "light"},
        {"[Settings]\ngtk-theme-name=Adwaita\n", "Adwaita:dark", "dark"},
        {nullptr, "Adwaita", "light"},
        {"[Settings]\ngtk-theme-name=Arc-Dark\n", nullptr, "light", ToolkitTheme{false, "Adwaita"}},
        {nullptr, nullptr, "dark", ToolkitTheme{false, "Adwaita-dark"}},
        {nullptr, nullptr, "dark", ToolkitTheme{true, "Adwaita"}},
        {nullptr, nullptr, "light", ToolkitTheme{false, ""}},
        {nullptr, "Adwaita:dark", "dark", ToolkitTheme{false, "Adwaita"}},
    };
    for (const auto& c : cases) {
        // A row without settings must not find the file of the row before it.
        fs::remove(root / "gtk-3.0" / "settings.ini");
        if (c.settings)
            std::ofstream(root / "gtk-3.0" / "settings.ini") << c.settings;
        if (c.gtk_theme)
            ::setenv("GTK_THEME", c.gtk_theme, 1);
        else
            ::unsetenv("GTK_THEME");
        EXPECT_EQ(system_theme(c.toolkit), c.expected)
            << (c.settings ? c.settings : "(none)") << " / " << (c.gtk_theme ? c.gtk_theme : "-") << " / "
            << (c.toolkit ? c.toolkit->theme_name : "no toolkit");
    }
    ::unsetenv("GTK_THEME");
    if (saved)
        ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(root);
}

#endif

} // namespace
} // namespace uvak::platform
