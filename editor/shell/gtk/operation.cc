/*
 * Answers a failed lookup or a refused argument itself, so a row's function runs only with
 * arguments its own decoders have accepted; on every path the reply is used once here or moved on
 * to that function.
 */
#include "editor/shell/gtk/operation.hh"

#include <algorithm>
#include <variant>

namespace uvak::shell {

void run_operation(
    const std::vector<Operation>& table, const std::string& name, Json args, Window& window, ReplyFn reply)
{
    auto row = std::find_if(table.begin(), table.end(), [&](const Operation& o) { return o.name == name; });
    if (row == table.end()) {
        reply(Reply::error("Command " + name + " not found"));
        return;
    }
    auto decoded = decode_args(row->name, row->args, args);
    if (auto* refusal = std::get_if<std::string>(&decoded)) {
        reply(Reply::error(*refusal));
        return;
    }
    row->run(std::get<Args>(decoded), window, std::move(reply));
}

} // namespace uvak::shell
