/*
 * Runs requests by name: handle finds the command in a fixed table, checks that a document is
 * loaded if the command needs one, and calls the matching Engine method. Beside this, the office
 * callback passes LibreOffice's events to the output and answers password requests from a shared
 * slot. The quit command only drops the document and replies, while shutdown ends the process.
 * Replies and failures get their id and ok fields from the two functions at the end.
 */
#include "engine/engine.hh"

#include <cstdio>
#include <unistd.h>

#include <LibreOfficeKit/LibreOfficeKitEnums.h>

#include "engine/private_temp.hh"

namespace uvak::engine {

namespace {

// Dispatch is by exact, case-sensitive name.
const Command commands[] = {
    {"hello", WithoutDocument{&Engine::hello}},
    {"quit", WithoutDocument{&Engine::quit}},
    {"load", WithoutDocument{&Engine::load}},
    {"info", NeedsDocument{&Engine::info}},
    {"set_part", NeedsDocument{&Engine::set_part}},
    {"set_part_mode", NeedsDocument{&Engine::set_part_mode}},
    {"save", NeedsDocument{&Engine::save}},
    {"save_in_place", NeedsDocument{&Engine::save_in_place}},
    {"save_as_location", NeedsDocument{&Engine::save_as_location}},
    {"paint", NeedsDocument{&Engine::paint}},
    {"paint_window", NeedsDocument{&Engine::paint_window}},
    {"key", NeedsDocument{&Engine::key}},
    {"mouse", NeedsDocument{&Engine::mouse}},
    {"text", NeedsDocument{&Engine::text}},
    {"window_key", NeedsDocument{&Engine::window_key}},
    {"window_mouse", NeedsDocument{&Engine::window_mouse}},
    {"window_text", NeedsDocument{&Engine::window_text}},
    {"window_close", NeedsDocument{&Engine::window_close}},
    {"client_zoom", NeedsDocument{&Engine::client_zoom}},
    {"visible_area", NeedsDocument{&Engine::visible_area}},
    {"selection", NeedsDocument{&Engine::selection}},
    {"set_text_selection", NeedsDocument{&Engine::set_text_selection}},
    {"reset_selection", NeedsDocument{&Engine::reset_selection}},
    {"paste", NeedsDocument{&Engine::paste}},
    {"uno", NeedsDocument{&Engine::uno}},
    {"command_values", NeedsDocument{&Engine::command_values}},
};

} // namespace

Engine::Engine(
    Office office_, Settings settings_, std::optional<std::string> profile_url_, std::shared_ptr<Output> out_)
    : office(std::move(office_)),
      settings(std::move(settings_)),
      profile_url(std::move(profile_url_)),
      out(std::move(out_))
{
}

// The document is checked after the name, so an unknown command is reported as unknown even when
// nothing is loaded.
Outcome Engine::handle(const Json& request, const Bytes& payload)
{
    if (!request.is_object())
        return Error{"champ cmd manquant"};
    auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string())
        return Error{"champ cmd manquant"};
    const auto& name = cmd->get_ref<const std::string&>();
    for (const auto& command : commands) {
        if (command.name != name)
            continue;
        if (const auto* any = std::get_if<WithoutDocument>(&command.handler))
            return (this->*any->run)(request, payload);
        if (!document)
            return Error{"aucun document chargé"};
        return (this->*std::get<NeedsDocument>(command.handler).run)(*document, request, payload);
    }
    return Error{"commande inconnue : " + name};
}

void Engine::register_office_callback()
{
    // The lambda points at this Engine's own office member, so the Engine must stay at its address
    // while callbacks can arrive. The other captures are copies of the members.
    office.register_callback([out = out, slot = pending_password, asked = password_asked, kit = &office](
                                 int type, const std::string& payload) {
        if (type != LOK_CALLBACK_DOCUMENT_PASSWORD && type != LOK_CALLBACK_DOCUMENT_PASSWORD_TO_MODIFY) {
            send(*out, callback_event(type, payload));
            return;
        }
        asked->store(true);
        std::optional<std::string> password;
        std::string loading;
        {
            std::lock_guard guard(slot->lock);
            // Swapping empties the slot, so a password answers one request: asked again before the
            // slot is refilled, LibreOffice gets none. The lock ends before the output and
            // LibreOffice are called.
            password.swap(slot->password);
            loading = slot->url;
        }
        // The event tells whether a password was at hand, not the password itself.
        send(*out, Json{{"event", "password_requested"}, {"provided", password.has_value()}});
        // The old binary formats' filters name the file instead of its URL; LibreOffice looks the answer
        // up by URL and crashes on a name it does not know. Their answer goes to the load in progress.
        bool names_url = payload.find("://") != std::string::npos;
        // A bare path is replaced by the loading URL, unless that is empty. The call is made
        // without a password too, so the request still gets its answer.
        kit->set_document_password(names_url || loading.empty() ? payload : loading, password);
    });
}

Outcome Engine::hello(const Json&, const Bytes&)
{
    Json libreoffice = nullptr;
    // Missing or unparsable version information leaves the field null, and hello still succeeds.
    if (auto info = office.version_info()) {
        auto parsed = parse_json(*info);
        if (auto* value = std::get_if<Json>(&parsed))
            libreoffice = std::move(*value);
    }
    return Reply{Json{{"engine", engine_version}, {"libreoffice", std::move(libreoffice)}}, {}};
}

Outcome Engine::quit(const Json&, const Bytes&)
{
    document.reset();
    return Reply{Json{{"bye", true}}, {}};
}

// The document goes first, before the output's lock is taken; the flush follows, its result
// ignored because the process is ending. Nothing unlocks stdout afterwards.
void Engine::shutdown()
{
    document.reset();
    {
        std::lock_guard guard(out->lock);
        (void)out->writer.flush();
    }
    // No other thread may be half-way through writing to standard output when the process ends.
    flockfile(stdout);
    end_process(0);
}

Json reply_json(const Json& id, Json result)
{
    // Anything but an object becomes an empty one, so that the fields below can be set: id 7 with
    // a null result gives {"id":7,"ok":true}. Setting them last overrides result fields of the
    // same name.
    if (!result.is_object())
        result = Json::object();
    result["id"] = id;
    result["ok"] = true;
    return result;
}

Json failure_json(const Json& id, const std::string& message)
{
    return Json{{"error", message}, {"id", id}, {"ok", false}};
}

} // namespace uvak::engine
