// Printing a window's page: WebKit's print dialog, or straight to a PDF file for the tests.
#pragma once

#include <optional>
#include <string>

#include "base/failure.hh"
#include "editor/shell/gtk/window.hh"

namespace uvak::shell {

// Prints `window`'s page and waits for the job to end, the pages rendered; a cancelled dialog is no
// failure. Event-loop thread only. With UVAK_PRINT_TO_PDF naming a file, prints there without the
// dialog.
base::Failure run_print_job(Window& window);

} // namespace uvak::shell
