/*
 * Runs gtk_accelerator over a table of accelerators, accepted ones with their GTK form and refused
 * ones with a null pointer.
 */
#include "editor/shell/accelerator.hh"

#include <gtest/gtest.h>

namespace uvak::shell {
namespace {

TEST(Accelerator, PageNotationToGtk)
{
    struct Case {
        const char* accel;
        const char* gtk; // nullptr: refused
    };
    // "CmdOrCtrl+-" shows that punctuation can be the key after the last "+". The refused cases
    // cover an unknown modifier ("Ctrl"), a lowercase letter, function keys outside 1 to 12, and
    // accelerators with no key; in "CmdOrCtrl+Shift" the last part is looked up as a key and not
    // found.
    const Case cases[] = {
        {"CmdOrCtrl+S", "<Primary>s"},
        {"CmdOrCtrl+Shift+S", "<Primary><Shift>s"},
        {"Alt+Shift+F12", "<Alt><Shift>F12"},
        {"F1", "F1"},
        {"F7", "F7"},
        {"CmdOrCtrl+0", "<Primary>0"},
        {"CmdOrCtrl+Plus", "<Primary>plus"},
        {"CmdOrCtrl+-", "<Primary>minus"},
        {"CmdOrCtrl+=", "<Primary>equal"},
        {"CmdOrCtrl+PageDown", "<Primary>Page_Down"},
        {"CmdOrCtrl+Shift+Tab", "<Primary><Shift>Tab"},
        {"Alt+Up", "<Alt>Up"},
        {"CmdOrCtrl+[", "<Primary>bracketleft"},
        {"CmdOrCtrl+/", "<Primary>slash"},
        {"CmdOrCtrl+,", "<Primary>comma"},
        {"CmdOrCtrl+.", "<Primary>period"},
        {"Escape", "Escape"},
        {"CmdOrCtrl+Enter", "<Primary>Return"},
        {"CmdOrCtrl+Backspace", "<Primary>BackSpace"},
        {"Ctrl+S", nullptr},
        {"CmdOrCtrl+s", nullptr},
        {"CmdOrCtrl+F13", nullptr},
        {"CmdOrCtrl+F0", nullptr},
        {"CmdOrCtrl+", nullptr},
        {"", nullptr},
        {"CmdOrCtrl+Shift", nullptr},
    };
    for (const auto& c : cases) {
        auto gtk = gtk_accelerator(c.accel);
        // A null pointer cannot be made into a std::string, so refusals are checked apart.
        if (c.gtk)
            EXPECT_EQ(gtk, std::optional<std::string>(c.gtk)) << c.accel;
        else
            EXPECT_FALSE(gtk) << c.accel << " gave " << gtk.value_or("");
    }
}

} // namespace
} // namespace uvak::shell
