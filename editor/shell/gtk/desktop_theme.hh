// The desktop's colour scheme as the windows follow it. The value comes from the platform layer's one
// reader; here are only the watches that tell when to read it again (GTK's settings, the desktop
// portal), and the application's appearance.
#pragma once

#include <functional>

#include "editor/backend/platform/theme.hh"

namespace uvak::shell {

class DesktopTheme {
public:
    using Changed = std::function<void(bool dark)>;

    // Reads the scheme and watches for changes; `changed` runs on the event-loop thread with the
    // scheme read again. Needs GTK initialised.
    void watch(Changed changed);

    // Whether the desktop prefers dark, as last read.
    bool dark() const { return dark_; }

    // GTK 3 keeps one appearance per application: every window follows the last choice.
    static void apply(bool dark);

private:
    void read(const char* theme_name);
    void reread();
    void watch_portal();

    Changed changed_;
    bool dark_ = false;
    // GTK's prefer-dark as the desktop set it: once the page chose an appearance, the property holds ours.
    bool desktop_prefers_dark_ = false;
};

} // namespace uvak::shell
