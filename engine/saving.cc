// "save", "save_in_place" and "save_as_location".

#include <algorithm>
#include <array>
#include <cerrno>

#include "engine/callbacks.hh"
#include "engine/csv_options.hh"
#include "engine/document_url.hh"
#include "engine/engine.hh"
#include "engine/lock_file.hh"
#include "engine/params.hh"
#include "engine/path_name.hh"
#include "engine/staging.hh"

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
// A protected save is reported as done only once LibreOffice confirms it.
constexpr std::chrono::seconds protected_save_timeout{300};

// On this LibreOffice saveAs ignores the password of its filter options and writes the copy in the
// clear; its Save As command given a "Password" argument encrypts, for these formats only (the XML
// formats of the other office suite, RTF, text and flat XML come out unprotected).
struct ProtectedFormat {
    std::string_view extension;
    std::string_view filter;
};
constexpr std::array<ProtectedFormat, 7> protected_formats{{{"odt", "writer8"}, {"ods", "calc8"}, {"odp", "impress8"},
    {"odg", "draw8"}, {"doc", "MS Word 97"}, {"xls", "MS Excel 97"}, {"ppt", "MS PowerPoint 97"}}};

std::optional<std::string_view> protected_filter(std::string_view format)
{
    for (const auto& row : protected_formats)
        if (row.extension == format)
            return row.filter;
    return std::nullopt;
}

// Posts a UNO command with notify and waits for its completion report; null after the time-out.
Json post_and_wait(
    Document& doc, Waiters& waiters, std::string_view command, const Json& args, std::chrono::milliseconds timeout)
{
    auto signal = std::make_shared<Signal>();
    {
        std::lock_guard guard(waiters.lock);
        waiters.list.push_back({std::string(command), signal});
    }
    doc.uno(command, to_json_text(args), true);
    signal->wait_for(timeout);
    return signal->report();
}

std::string save_failure(const std::string& url, bool disk_full = false)
{
    return "échec de l'enregistrement vers " + url + (disk_full ? " : espace disque insuffisant" : "");
}

// Room a target needs for a copy of `size` bytes: LibreOffice writes the new file beside the old
// one before renaming it, and its lock file; repeated saves of a document differ by a few bytes.
std::uintmax_t room_for(std::uintmax_t size)
{
    return size + size / 32 + (16u << 10);
}

} // namespace

Outcome Engine::save(Document& doc, const Json& request, const Bytes&)
{
    Params params(request);
    auto path = params.string("path");
    if (!path)
        return Error{"champ path manquant"};
    auto url = document_url(*path);
    if (!url)
        return std::move(url).error();
    auto format = params.string("format"), filter = params.string("filter");
    auto name = file_name(*path);
    auto staging = name && doc.can_save_as() ? Staging::create() : std::nullopt;
    if (!staging) {
        if (auto failed = doc.save_as(*url, format, filter))
            return Error{std::move(failed).text()};
        return Reply{Json{{"path", *path}}, {}};
    }
    // The staged copy keeps the target's name: without a format, LibreOffice picks one from it.
    std::string staged = staging->path_for(*name);
    auto staged_url = document_url(staged);
    if (!staged_url || doc.save_as(*staged_url, format, filter))
        return Error{save_failure(*url)};
    if (is_full(staging->dir()))
        return Error{save_failure(*url, true)};
    if (int error = replace_file(staged, *path))
        return Error{save_failure(*url, error == ENOSPC || error == EDQUOT)};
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
    bool protect = doc_password && !csv;
    auto filter = protected_filter(format);
    // Refused before anything is written: a copy in the clear of a protected document is no copy.
    if (protect && !filter)
        return Error{"protection par mot de passe impossible au format " + format + " : " + *path};

    Json modified{{"ModifiedStatus", {{"type", "boolean"}, {"value", false}}}};
    post_and_wait(doc, *waiters, ".uno:ModifiedStatus", modified, confirmation_timeout);

    auto url = document_url(*path);
    if (!url)
        return std::move(url).error();
    // The document moves to the target, so LibreOffice writes it there itself; a copy staged first
    // tells whether the target's disk has room for it, before the old file is replaced. Never for a
    // protected document: the staged copy would be its text in the clear on disk.
    if (auto staging = !protect && doc.can_save_as() ? Staging::create() : std::nullopt) {
        std::string staged = staging->path_for("copie." + format);
        auto staged_url = document_url(staged);
        if (staged_url &&
            !doc.save_as(*staged_url, format, csv ? std::optional<std::string>("44,34,76,1") : std::nullopt)) {
            auto size = file_size(staged);
            if (is_full(staging->dir()) || (size && !has_room(parent_dir(*path), room_for(*size))))
                return Error{save_failure(*url, true)};
        }
    }
    if (protect) {
        Json args{{"URL", {{"type", "string"}, {"value", *url}}},
            {"FilterName", {{"type", "string"}, {"value", *filter}}},
            {"Password", {{"type", "string"}, {"value", *doc_password}}}};
        Json report = post_and_wait(doc, *waiters, ".uno:SaveAs", args, protected_save_timeout);
        if (!report.is_object() || report.value("success", Json()) != true)
            return Error{save_failure(*url)};
    } else if (auto failed = doc.save_as(*url, format, csv ? "44,34,76,1,TakeOwnership" : "TakeOwnership")) {
        return Error{std::move(failed).text()};
    }
    if (is_full(parent_dir(*path)))
        return Error{save_failure(*url, true)};
    return Reply{Json{{"path", *path}}, {}};
}

} // namespace uvak::engine
