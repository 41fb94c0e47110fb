// Menu accelerators as the page writes them ("CmdOrCtrl+Shift+S") turned into GTK's notation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace uvak::shell {

// "<Primary><Shift>s"; nothing for a modifier or key the page's notation does not have.
std::optional<std::string> gtk_accelerator(std::string_view accel);

} // namespace uvak::shell
