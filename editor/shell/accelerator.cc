/*
 * Translates a menu accelerator from the page's notation to GTK's, or refuses it whole.
 * gtk_accelerator peels modifiers off the front one at a time, then hands what remains to
 * key_name, which knows letters, digits, function keys and a table of named keys. Matching is
 * exact and case-sensitive throughout.
 */
#include "editor/shell/accelerator.hh"

#include <array>
#include <utility>

namespace uvak::shell {

namespace {

// Keys other than letters, digits and F1..F12, by their name in the page's notation.
constexpr std::array<std::pair<std::string_view, std::string_view>, 21> named_keys = {{
    {"Plus", "plus"},
    {"-", "minus"},
    {"=", "equal"},
    {"Tab", "Tab"},
    {"Enter", "Return"},
    {"Escape", "Escape"},
    {"Backspace", "BackSpace"},
    {"Delete", "Delete"},
    {"Up", "Up"},
    {"Down", "Down"},
    {"Left", "Left"},
    {"Right", "Right"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "Page_Up"},
    {"PageDown", "Page_Down"},
    {"[", "bracketleft"},
    {"]", "bracketright"},
    {"/", "slash"},
    {",", "comma"},
    {".", "period"},
}};

std::optional<std::string> key_name(std::string_view key)
{
    // Capitals only: "S" gives "s", while "s" falls through to the table and is refused.
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')
        return std::string(1, char(key[0] - 'A' + 'a'));
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9')
        return std::string(key);
    // A lone "F" was already taken as a letter. "F12" gives n = 1, then 12; "F13" is out of range,
    // and the test on key[1] refuses "F0" and "F01".
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int n = 0;
        for (char c : key.substr(1)) {
            if (c < '0' || c > '9')
                return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 12 && key[1] != '0')
            return std::string(key);
        return std::nullopt;
    }
    for (const auto& [name, gtk] : named_keys)
        if (name == key)
            return std::string(gtk);
    return std::nullopt;
}

} // namespace

std::optional<std::string> gtk_accelerator(std::string_view accel)
{
    std::string modifiers;
    // The key itself may be "-" or "+"-free punctuation, so split on "+" only before the last part.
    while (true) {
        auto plus = accel.find('+');
        // A "+" in last place is not a separator, so "CmdOrCtrl+" goes whole to key_name, which
        // refuses it.
        if (plus == std::string_view::npos || plus + 1 == accel.size())
            break;
        // "CmdOrCtrl+Shift+S" passes here twice, leaving "Shift+S" and then "S". Modifiers keep
        // the order in which they were written.
        auto part = accel.substr(0, plus);
        if (part == "CmdOrCtrl")
            modifiers += "<Primary>";
        else if (part == "Shift")
            modifiers += "<Shift>";
        else if (part == "Alt")
            modifiers += "<Alt>";
        else
            return std::nullopt;
        // Never leaves an empty key, since the check above made sure that something follows the
        // "+".
        accel.remove_prefix(plus + 1);
    }
    auto key = key_name(accel);
    if (!key)
        return std::nullopt;
    return modifiers + *key;
}

} // namespace uvak::shell
