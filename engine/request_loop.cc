/*
 * Serves requests strictly one after another: each frame is read, handled by the engine and
 * answered before the next is read. Every way out of the loop leads to the engine's shutdown.
 */
#include "engine/request_loop.hh"

#include <cstdio>

namespace uvak::engine {

void run(Engine& engine, Output& out, const Json& ready, int input)
{
    send(out, ready);
    FdReader reader(input);
    for (;;) {
        auto read = read_frame(reader);
        if (std::holds_alternative<EndOfInput>(read))
            break;
        if (auto* error = std::get_if<FrameError>(&read)) {
            std::fprintf(stderr, "uvak-engine: flux d'entrée invalide : %s\n", error->description.c_str());
            break;
        }
        auto& frame = std::get<Frame>(read);
        // Stays null for a request that is no object or has no id; such a request still reaches
        // the engine.
        Json id = nullptr;
        bool quit = false;
        if (frame.value.is_object()) {
            if (auto found = frame.value.find("id"); found != frame.value.end())
                id = *found;
            auto cmd = frame.value.find("cmd");
            quit = cmd != frame.value.end() && cmd->is_string() && cmd->get_ref<const std::string&>() == "quit";
        }
        // Set before handling, because save_in_place records it for its later answer.
        engine.current_id = id;

        auto outcome = engine.handle(frame.value, frame.payload);
        // A deferred outcome matches neither branch, so nothing is sent here.
        if (auto* reply = std::get_if<Reply>(&outcome)) {
            send(out, reply_json(id, std::move(reply->result)), reply->payload);
        } else if (auto* failure = std::get_if<Error>(&outcome)) {
            send(out, failure_json(id, failure->message));
        }
        if (quit)
            break;
    }
    engine.shutdown();
}

} // namespace uvak::engine
