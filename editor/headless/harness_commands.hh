// The harness's own commands, rows of the router's table like the editor's, each with the line of the
// harness's help that tells it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/backend/router.hh"

namespace uvak::headless {

struct HarnessCommand {
    Entry entry;
    std::string_view usage; // the arguments, as the help shows them
    std::string_view help;
};

// The commands; their handlers reach the harness's windows through the context's application.
std::vector<HarnessCommand> harness_commands();

// `uvaktext-headless --help`, its list of commands made from the rows.
std::string harness_help(const std::vector<HarnessCommand>& commands);

} // namespace uvak::headless
