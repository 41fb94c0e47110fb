#include "engine.hh"

#include <cstdio>
#include <unistd.h>

#include <LibreOfficeKit/LibreOfficeKitEnums.h>

namespace uvak::engine {

namespace {

// Dispatch is by exact, case-sensitive name.
const Command commands[] = {
    {"hello", &Engine::hello},
    {"quit", &Engine::quit},
    {"load", &Engine::load},
    {"info", &Engine::info},
    {"set_part", &Engine::set_part},
    {"set_part_mode", &Engine::set_part_mode},
    {"save", &Engine::save},
    {"save_in_place", &Engine::save_in_place},
    {"save_as_location", &Engine::save_as_location},
    {"paint", &Engine::paint},
    {"paint_window", &Engine::paint_window},
    {"key", &Engine::key},
    {"mouse", &Engine::mouse},
    {"text", &Engine::text},
    {"window_key", &Engine::window_key},
    {"window_mouse", &Engine::window_mouse},
    {"window_text", &Engine::window_text},
    {"window_close", &Engine::window_close},
    {"client_zoom", &Engine::client_zoom},
    {"visible_area", &Engine::visible_area},
    {"selection", &Engine::selection},
    {"set_text_selection", &Engine::set_text_selection},
    {"reset_selection", &Engine::reset_selection},
    {"paste", &Engine::paste},
    {"uno", &Engine::uno},
    {"command_values", &Engine::command_values},
};

}  // namespace

Engine::Engine(Office office_, Args args_, std::optional<std::string> profile_url_, std::shared_ptr<Output> out_)
    : office(std::move(office_)), args(std::move(args_)), profile_url(std::move(profile_url_)), out(std::move(out_)) {}

Outcome Engine::handle(const Json& request, const Bytes& payload) {
  if (!request.is_object()) return Error{"champ cmd manquant"};
  auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) return Error{"champ cmd manquant"};
  const auto& name = cmd->get_ref<const std::string&>();
  for (const auto& command : commands) {
    if (command.name == name) return (this->*command.handler)(request, payload);
  }
  return Error{"commande inconnue : " + name};
}

Result<Document*> Engine::doc() {
  if (!document) return Error{"aucun document chargé"};
  return &*document;
}

void Engine::register_office_callback() {
  office.register_callback([out = out, slot = pending_password, asked = password_asked,
                            kit = &office](int type, const std::string& payload) {
    if (type != LOK_CALLBACK_DOCUMENT_PASSWORD && type != LOK_CALLBACK_DOCUMENT_PASSWORD_TO_MODIFY) {
      send(*out, callback_event(type, payload));
      return;
    }
    asked->store(true);
    std::optional<std::string> password;
    {
      std::lock_guard guard(slot->lock);
      password.swap(slot->password);
    }
    send(*out, Json{{"event", "password_requested"}, {"provided", password.has_value()}});
    kit->set_document_password(payload, password);
  });
}

Outcome Engine::hello(const Json&, const Bytes&) {
  Json libreoffice = nullptr;
  if (auto info = office.version_info()) {
    auto parsed = parse_json(*info);
    if (auto* value = std::get_if<Json>(&parsed)) libreoffice = std::move(*value);
  }
  return Reply{Json{{"engine", engine_version}, {"libreoffice", std::move(libreoffice)}}, {}};
}

Outcome Engine::quit(const Json&, const Bytes&) {
  document.reset();
  return Reply{Json{{"bye", true}}, {}};
}

void Engine::shutdown() {
  document.reset();
  {
    std::lock_guard guard(out->lock);
    (void)out->writer.flush();
  }
  // No other thread may be half-way through writing to standard output when the process ends.
  flockfile(stdout);
  _exit(0);
}

Json reply_json(const Json& id, Json result) {
  if (!result.is_object()) result = Json::object();
  result["id"] = id;
  result["ok"] = true;
  return result;
}

Json failure_json(const Json& id, const std::string& message) {
  return Json{{"error", message}, {"id", id}, {"ok", false}};
}

}  // namespace uvak::engine
