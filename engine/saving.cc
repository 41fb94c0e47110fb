// "save", "save_in_place" and "save_as_location".

#include <algorithm>
#include <array>

#include "callbacks.hh"
#include "csv_options.hh"
#include "document_url.hh"
#include "engine.hh"
#include "lock_file.hh"
#include "params.hh"
#include "path_name.hh"

namespace uvak::engine {

namespace {

constexpr std::array<std::string_view, 17> save_as_formats{"doc", "docx", "docm", "odt", "rtf", "txt", "xls", "xlsx",
    "xlsm", "ods", "csv", "ppt", "pptx", "pptm", "odp", "odg", "fodg"};

// Every format of the table is ASCII without a "k", and no other character lowercases to plain
// ASCII letters (the Kelvin sign gives "k"), so ASCII lowercasing accepts and refuses exactly what
// full Unicode lowercasing would.
std::string lowercase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Waits this long for LibreOffice to confirm a command before going on all the same.
constexpr std::chrono::seconds confirmation_timeout{10};

} // namespace

Outcome Engine::save(Document& doc, const Json& request, const Bytes&)
{
    Params params(request);
    auto path = params.string("path");
    if (!path)
        return Error{"champ path manquant"};
    auto url = document_url(*path);
    if (!url)
        return Error{url.error()};
    if (auto failed = doc.save_as(*url, params.string("format"), params.string("filter")))
        return Error{*failed};
    return Reply{Json{{"path", *path}}, {}};
}

Outcome Engine::save_in_place(Document& doc, const Json&, const Bytes&)
{
    Json args{{"DontSaveIfUnmodified", {{"type", "boolean"}, {"value", false}}},
        {"DontTerminateEdit", {{"type", "boolean"}, {"value", false}}}};
    {
        std::lock_guard guard(pending_saves->lock);
        pending_saves->list.push_back({current_id, ".uno:Save"});
    }
    doc.uno(".uno:Save", to_json_text(args), true);
    return Deferred{};
}

Outcome Engine::save_as_location(Document& doc, const Json& request, const Bytes&)
{
    auto path = Params(request).string("path");
    if (!path)
        return Error{"champ path manquant"};
    auto ext = extension(*path);
    std::string format = ext ? lowercase(*ext) : std::string{};
    if (!ext || std::find(save_as_formats.begin(), save_as_formats.end(), format) == save_as_formats.end())
        return Error{"format non pris en charge : " + *path};

    if (auto owner = lock_owner(*path); owner && !is_own_profile(owner->profile, profile_url)) {
        std::string user = owner->user.empty() ? "un autre utilisateur" : owner->user;
        return Error{"« " + file_name(*path).value_or(std::string{}) + " » est déjà ouvert (" + user +
            ") : fermez-le d'abord ou choisissez un autre nom."};
    }

    bool csv = is_csv(*path);
    std::string options = csv ? "44,34,76,1,TakeOwnership" : "TakeOwnership";
    if (doc_password && !csv)
        options += ",Password=" + *doc_password + "PASSWORDEND";

    auto signal = std::make_shared<Signal>();
    {
        std::lock_guard guard(waiters->lock);
        waiters->list.push_back({".uno:ModifiedStatus", signal});
    }
    Json modified{{"ModifiedStatus", {{"type", "boolean"}, {"value", false}}}};
    doc.uno(".uno:ModifiedStatus", to_json_text(modified), true);
    signal->wait_for(confirmation_timeout);

    auto url = document_url(*path);
    if (!url)
        return Error{url.error()};
    if (auto failed = doc.save_as(*url, format, options))
        return Error{*failed};
    return Reply{Json{{"path", *path}}, {}};
}

} // namespace uvak::engine
