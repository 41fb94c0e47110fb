// The engine's central object: LibreOffice, the one document it may hold, the configuration, the
// state shared with LibreOffice's callbacks, and the table of commands.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/callbacks.hh"
#include "engine/lok_document.hh"
#include "engine/lok_office.hh"
#include "engine/protocol.hh"
#include "engine/result.hh"
#include "engine/settings.hh"

namespace uvak::engine {

// A command's outcome: a failure message, a result (object and pixels), or a reply sent later by
// a callback.
struct Reply {
    Json result = Json::object();
    Bytes payload;
};
struct Deferred {};
using Outcome = std::variant<Error, Reply, Deferred>;

// The password given with "load", taken by LibreOffice's password request during that load, and the
// URL that load was asked for.
struct PasswordSlot {
    std::mutex lock;
    std::optional<std::string> password;
    std::string url;
};

class Engine {
public:
    Engine(Office office, Settings settings, std::optional<std::string> profile_url, std::shared_ptr<Output> out);
    // Callbacks hold the address of `office`: the engine never moves.
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Runs one request. `request` may be any JSON value.
    Outcome handle(const Json& request, const Bytes& payload);

    // Forwards office callbacks as events and answers LibreOffice's password requests.
    void register_office_callback();

    // Ends the process with status 0 through end_process, without shutting LibreOffice down.
    [[noreturn]] void shutdown();

    // Commands. Those of the table's rows that need a document receive the open one.
    Outcome hello(const Json& request, const Bytes& payload);
    Outcome quit(const Json& request, const Bytes& payload);
    // Documents (load.cc).
    Outcome load(const Json& request, const Bytes& payload);
    Outcome info(Document& doc, const Json& request, const Bytes& payload);
    Outcome set_part(Document& doc, const Json& request, const Bytes& payload);
    Outcome set_part_mode(Document& doc, const Json& request, const Bytes& payload);
    // Rendering (render.cc).
    Outcome paint(Document& doc, const Json& request, const Bytes& payload);
    Outcome paint_window(Document& doc, const Json& request, const Bytes& payload);
    // Input, view, selection, clipboard and UNO commands (input.cc).
    Outcome key(Document& doc, const Json& request, const Bytes& payload);
    Outcome mouse(Document& doc, const Json& request, const Bytes& payload);
    Outcome text(Document& doc, const Json& request, const Bytes& payload);
    Outcome window_key(Document& doc, const Json& request, const Bytes& payload);
    Outcome window_mouse(Document& doc, const Json& request, const Bytes& payload);
    Outcome window_text(Document& doc, const Json& request, const Bytes& payload);
    Outcome window_close(Document& doc, const Json& request, const Bytes& payload);
    Outcome client_zoom(Document& doc, const Json& request, const Bytes& payload);
    Outcome visible_area(Document& doc, const Json& request, const Bytes& payload);
    Outcome selection(Document& doc, const Json& request, const Bytes& payload);
    Outcome set_text_selection(Document& doc, const Json& request, const Bytes& payload);
    Outcome reset_selection(Document& doc, const Json& request, const Bytes& payload);
    Outcome paste(Document& doc, const Json& request, const Bytes& payload);
    Outcome uno(Document& doc, const Json& request, const Bytes& payload);
    Outcome command_values(Document& doc, const Json& request, const Bytes& payload);
    // Saving (saving.cc).
    Outcome save(Document& doc, const Json& request, const Bytes& payload);
    Outcome save_in_place(Document& doc, const Json& request, const Bytes& payload);
    Outcome save_as_location(Document& doc, const Json& request, const Bytes& payload);

    Office office;
    std::optional<Document> document;
    Settings settings;
    std::optional<std::string> doc_password;
    std::optional<std::string> profile_url;
    Json current_id;

    // Shared with the callbacks.
    std::shared_ptr<Output> out;
    std::shared_ptr<PasswordSlot> pending_password = std::make_shared<PasswordSlot>();
    std::shared_ptr<std::atomic<bool>> password_asked = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<Waiters> waiters = std::make_shared<Waiters>();
    std::shared_ptr<PendingSaves> pending_saves = std::make_shared<PendingSaves>();
};

// A command's handler, by what it needs: nothing, or the open document, which the dispatch checks
// for before the handler decodes any argument.
struct WithoutDocument {
    Outcome (Engine::*run)(const Json& request, const Bytes& payload);
};
struct NeedsDocument {
    Outcome (Engine::*run)(Document& doc, const Json& request, const Bytes& payload);
};

struct Command {
    std::string_view name;
    std::variant<WithoutDocument, NeedsDocument> handler;
};

// The reply frame's JSON for an outcome: the result with "id" and "ok": true, or the failure shape.
Json reply_json(const Json& id, Json result);
Json failure_json(const Json& id, const std::string& message);

// The document's description: type, parts and their names, size, and by type the part hashes or
// the page rectangles.
Json describe_document(Document& doc);

} // namespace uvak::engine
