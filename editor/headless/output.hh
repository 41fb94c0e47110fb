// The harness's standard output: one compact JSON line per reply or event, written whole under a lock,
// since replies come from worker threads.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "editor/backend/json_text.hh"
#include "editor/backend/router.hh"

namespace uvak::headless {

class Output {
public:
    void line(const Json& value)
    {
        std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
        text += '\n';
        std::lock_guard lock(mutex_);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }

    // A reply whose text may be a whole document: written from its buffer, not through a JSON string.
    void reply(const Json& id, const Reply& reply)
    {
        std::lock_guard lock(mutex_);
        auto write = [](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); };
        write("{\"id\":" + id.dump(-1, ' ', false, Json::error_handler_t::replace) +
            (reply.ok ? ",\"ok\":" : ",\"err\":"));
        write_record(reply.value, reply.text, write);
        write("}\n");
        std::fflush(stdout);
    }

private:
    std::mutex mutex_;
};

} // namespace uvak::headless
