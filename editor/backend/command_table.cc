// Every command the page can call, one row each: name, arguments in decoding order, handler, run mode.
#include "editor/backend/app.hh"
#include "editor/backend/commands.hh"

namespace uvak {

std::vector<Entry> command_table()
{
    return {
        {"take_launches", {}, [](const Args&, const Context& c) {
             return Reply::success(c.app->state.take_launches(c.window));
         }},
    };
}

} // namespace uvak
