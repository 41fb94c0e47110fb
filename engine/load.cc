// "load", "info", "set_part" and "set_part_mode": opening the one document and describing it.

#include <sys/stat.h>

#include <cstdio>

#include <LibreOfficeKit/LibreOfficeKitEnums.h>

#include "engine/callbacks.hh"
#include "engine/csv_options.hh"
#include "engine/document_url.hh"
#include "engine/engine.hh"
#include "engine/file_url.hh"
#include "engine/lock_file.hh"
#include "engine/params.hh"

namespace uvak::engine {

namespace {

const char* kind_name(std::optional<int> type)
{
    // A missing type becomes -1, which matches no case and so gives "other".
    switch (type.value_or(-1)) {
    case LOK_DOCTYPE_TEXT: return "text";
    case LOK_DOCTYPE_SPREADSHEET: return "spreadsheet";
    case LOK_DOCTYPE_PRESENTATION: return "presentation";
    case LOK_DOCTYPE_DRAWING: return "drawing";
    default: return "other";
    }
}

// True when no write permission bit is set; a file whose metadata cannot be read is not.
bool write_protected(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // Looks at the mode bits alone, not at who is asking: a file that only its owner may write
    // does not count as protected, even for another user.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

Json owner_json(const LockOwner& owner)
{
    return Json{{"date", owner.date}, {"host", owner.host}, {"profile", owner.profile}, {"user", owner.user}};
}

} // namespace

Json describe_document(Document& doc)
{
    int parts = doc.parts();
    Json names = Json::array();
    for (int i = 0; i < parts; ++i)
        names.push_back(doc.part_name(i));
    auto size = doc.document_size();
    const char* kind = kind_name(doc.document_type());
    Json info{{"type", kind}, {"parts", parts}, {"part", doc.part()}, {"part_names", std::move(names)},
        {"width", size.width}, {"height", size.height}};
    // Only these two kinds get an extra key. A text document without rectangles still has "pages",
    // as an empty string.
    if (std::string_view(kind) == "presentation") {
        Json hashes = Json::array();
        for (int i = 0; i < parts; ++i)
            hashes.push_back(doc.part_hash(i));
        info["part_hashes"] = std::move(hashes);
    } else if (std::string_view(kind) == "text") {
        info["pages"] = doc.page_rectangles().value_or(std::string{});
    }
    return info;
}

Outcome Engine::load(const Json& request, const Bytes&)
{
    if (document)
        return Error{"un document est déjà chargé dans ce moteur"};
    Params params(request);
    auto path = params.string("path");
    if (!path)
        return Error{"champ path manquant"};
    auto url = document_url(*path);
    if (!url)
        return std::move(url).error();

    // Settled before office.load, so that a lock judged stale is gone when LibreOffice opens the
    // document, and a remaining owner can be reported.
    auto owner = lock_owner(*path);
    if (owner) {
        std::optional<std::string> root_url;
        if (settings.profile_root) {
            std::string root = canonical_directory_url(*settings.profile_root);
            // An empty root must stay "none": is_suite_profile would turn an empty string into the
            // prefix "/".
            if (!root.empty())
                root_url = std::move(root);
        }
        if (params.flag("ignore_lock") || is_suite_profile(owner->profile, profile_url, root_url) ||
            is_dead_engine_lock(*owner, this_host())) {
            if (auto lock = lock_file(*path))
                std::remove(lock->c_str());
            // From here the document counts as unlocked: "locked_by" will be null, and "read_only"
            // depends on the file's permissions alone.
            owner.reset();
        }
    }
    // Only reported in the reply; the load options below do not carry it.
    bool read_only = write_protected(*path) || owner.has_value();

    std::optional<std::string> password = params.string("password");
    // An empty password counts as none, so a failure then says that one is required rather than
    // that it is wrong.
    if (password && password->empty())
        password.reset();
    {
        // Filled before the load because the request for it arrives during office.load, through
        // the office callback, which shares this slot.
        std::lock_guard guard(pending_password->lock);
        pending_password->password = password;
        pending_password->url = *url;
    }
    // Cleared so that a request made during an earlier attempt does not make this one's failure
    // look like a password failure.
    password_asked->store(false);

    // The options form one comma-separated string: with the language "fr" it starts as
    // "Language=fr", and a CSV file's import options follow after a comma.
    std::string options = "Language=" + settings.lang;
    if (is_csv(*path))
        options.append(",").append(csv_import_options(read_csv_sample(*path)));

    auto loaded = office.load(*url, options);
    {
        // Meaningful only during the load: an unused password does not stay behind.
        std::lock_guard guard(pending_password->lock);
        // Done before `loaded` is examined, so a failed load empties the slot too.
        pending_password->password.reset();
        pending_password->url.clear();
    }
    if (!loaded) {
        // A failure counts as a password matter only if LibreOffice asked for one during this
        // load; otherwise its own error is passed on.
        if (password_asked->load())
            return Error{password ? "mot de passe incorrect" : "mot de passe requis"};
        return std::move(loaded).error();
    }
    Document& doc = *loaded;
    // Registered before the set-up calls, so that events they raise are not missed. The callback
    // gets shared pointers and not the address of `doc`, which is moved below.
    doc.register_callback(document_callback(out, waiters, pending_saves));
    const std::string author = settings.author.empty() ? "UvakOffice" : settings.author;
    // The booleans are written as the strings "true" and "false", with the type beside them, as
    // LibreOfficeKit expects of its arguments.
    Json rendering{{".uno:Author", {{"type", "string"}, {"value", author}}},
        {".uno:HideWhitespace", {{"type", "boolean"}, {"value", "false"}}},
        {".uno:SpellOnline", {{"type", "boolean"}, {"value", "true"}}}};
    doc.initialize_for_rendering(to_json_text(rendering));
    doc.set_view_language(settings.lang);

    // Everything that reads `doc` comes before the move into `document`, which leaves `doc` moved
    // from.
    Json result = describe_document(doc);
    result["read_only"] = read_only;
    result["locked_by"] = owner ? owner_json(*owner) : Json(nullptr);
    document.emplace(std::move(doc));
    // Moved only now because the failure branch above still tests it; the slot had its own copy.
    doc_password = std::move(password);
    return Reply{std::move(result), {}};
}

Outcome Engine::info(Document& doc, const Json&, const Bytes&)
{
    return Reply{describe_document(doc), {}};
}

Outcome Engine::set_part(Document& doc, const Json& request, const Bytes&)
{
    // The description is read again after the switch, so "part" in the reply is what LibreOffice
    // reports, not an echo of the request.
    doc.set_part(Params(request).int32("part"));
    return Reply{describe_document(doc), {}};
}

Outcome Engine::set_part_mode(Document& doc, const Json& request, const Bytes&)
{
    doc.set_part_mode(Params(request).int32("mode"));
    return Reply{};
}

} // namespace uvak::engine
