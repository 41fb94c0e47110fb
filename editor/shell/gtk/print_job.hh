// Printing a window's page: WebKit's print dialog, or straight to a PDF file for the tests.
#pragma once

#include <optional>
#include <string>

#include "editor/shell/gtk/window.hh"

namespace uvak::shell {

// Prints `window`'s page and waits for the job to end, the pages rendered; the failure's text, or
// nothing (a cancelled dialog included). Event-loop thread only. With UVAK_PRINT_TO_PDF naming a
// file, prints there without the dialog.
std::optional<std::string> run_print_job(Window& window);

} // namespace uvak::shell
