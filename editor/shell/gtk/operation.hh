// One operation the page calls on its window's shell, written as a row like the router's entries: name,
// arguments in decoding order (the router's own decoders, so that refusals read as the router's do),
// and what it does. Runs on the event-loop thread and replies at once or later (a dialog's choice).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/backend/router.hh"
#include "editor/shell/gtk/window.hh"

namespace uvak::shell {

struct Operation {
    std::string_view name;
    std::vector<ArgSpec> args;
    std::function<void(const Args&, Window&, ReplyFn)> run;
};

// Decodes the arguments of the operation named `name` and runs it; a refusal or "Command NAME not
// found" otherwise.
void run_operation(
    const std::vector<Operation>& table, const std::string& name, Json args, Window& window, ReplyFn reply);

} // namespace uvak::shell
