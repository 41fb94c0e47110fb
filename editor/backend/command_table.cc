// Every command the page can call, one row each: name, arguments in decoding order, handler, run mode.
#include "editor/backend/app.hh"
#include "editor/backend/office.hh"
#include "editor/backend/recovery.hh"
#include "editor/backend/router.hh"
#include "editor/backend/storage.hh"
#include "editor/backend/textio/changed.hh"
#include "editor/backend/textio/in_place.hh"
#include "editor/backend/textio/read.hh"
#include "editor/backend/textio/write.hh"
#include "editor/backend/uvakcorrect/application.hh"
#include "editor/backend/uvakcorrect/check.hh"
#include "editor/backend/uvakcorrect/status.hh"

namespace uvak {

namespace {

// Line endings by name ("lf", "crlf", "cr"); the handler reads the decoded value with `eol_of`.
ArgSpec eol_arg(std::string_view key)
{
    // Decoding replaces the name in the argument by the number of its textio::Eol value, so the
    // handler never sees the text. A name that eol_from_json refuses fails the decoding with its
    // detail as the message.
    return {key, false, [](Json& v) -> base::Failure {
                std::string detail;
                const auto eol = textio::eol_from_json(nlohmann::json(v), detail);
                if (!eol)
                    return base::Failure(detail);
                v = static_cast<int>(*eol);
                return base::Failure::none();
            }};
}

// Valid only for an argument declared with eol_arg: the cast takes the stored number as it is,
// without a range check.
textio::Eol eol_of(const Args& a, std::string_view key)
{
    return static_cast<textio::Eol>(a.any(key).get<int>());
}

// A change set in the editor's JSON form (parse_changes); the handler takes its sections with
// `a.take<std::vector<textio::Section>>(key)`.
ArgSpec changes_arg(std::string_view key)
{
    return {key, false, {}, [](Json& v, std::any& decoded) -> base::Failure {
                std::optional<std::vector<textio::Section>> sections = textio::parse_changes(v);
                if (!sections)
                    return base::Failure("expected a change set");
                decoded = std::move(*sections);
                return base::Failure::none();
            }};
}

// Answers the whole error record as JSON, where several other commands answer a plain message.
Reply text_error(const textio::TextError& error)
{
    return Reply::error(Json(error));
}

// A file command whose job ended without a result answers a TextError "io" with the failure's text.
Reply file_failure(const std::string& text)
{
    return text_error(textio::TextError::of("io", text));
}

Reply read_text(const Args& a, const Context&)
{
    // A missing force counts as false, and a missing encoding is passed on as absent for read_file
    // to settle.
    auto opened = textio::read_file(a.path("path"), a.opt_string("encoding"), a.opt_boolean("force").value_or(false));
    if (!opened)
        return text_error(opened.error());
    // The text stays the string it was decoded into, beside the record: it may be hundreds of megabytes.
    std::string text = std::move(opened.value().text);
    // The text has been moved out by now, so turning the record into JSON does not carry it a
    // second time.
    return Reply::with_text(opened.value(), std::move(text));
}

// What a later save from the file just written checks it against, under the rule of `carries_digest`.
Json saved_digest(const Args& a, const textio::Digest& digest, const textio::Stat& stat)
{
    const std::optional<textio::Codec> codec = textio::Codec::parse(a.string("encoding"));
    if (!codec || !textio::carries_digest(*codec, stat.size))
        return nullptr;
    return digest.hex();
}

// With `digest`, the reply's Stat also holds the digest a later save from the file checks it against
// (write_changes), or null.
Reply write_text(const Args& a, const Context&)
{
    textio::Digest digest;
    textio::Digest* written_digest = a.opt_boolean("digest").value_or(false) ? &digest : nullptr;
    // A text coming in slices is written as they come, never held whole.
    auto written = a.stream("text") ? textio::write_file(a.path("path"), *a.stream("text"), a.string("encoding"),
                                          a.boolean("bom"), eol_of(a, "eol"), written_digest)
                                    : textio::write_file(a.path("path"), a.string("text"), a.string("encoding"),
                                          a.boolean("bom"), eol_of(a, "eol"), written_digest);
    if (!written)
        return text_error(written.error());
    Json reply = written.value();
    if (written_digest)
        reply["digest"] = saved_digest(a, digest, written.value());
    return Reply::success(std::move(reply));
}

// A large file edited a little, saved from the file it was read from (`base`, whose bytes had `digest`)
// and the changes made since: its text does not travel from the page. When the base is no longer what
// the changes were made to, the error "changed" asks for the whole text instead, and nothing is written.
Reply write_changes(const Args& a, const Context& c)
{
    const textio::FilePath base = a.path("base");
    auto file = textio::open_regular(base);
    if (!file)
        return text_error(textio::TextError::about(base.shown, "changed", file.error().message));
    // The share of the file read is the save's progress.
    textio::ChangedFile text(std::move(file).value(), a.string("digest"),
        a.take<std::vector<textio::Section>>("changes"), progress_channel(c, a.opt_string("progress")));
    textio::Digest digest;
    // A base that is no longer what the changes were made to fails the save with the code "changed".
    auto written =
        textio::write_file(a.path("path"), text, a.string("encoding"), a.boolean("bom"), eol_of(a, "eol"), &digest);
    if (!written)
        return text_error(written.error());
    return Reply::success(Json{{"stat", written.value()}, {"digest", saved_digest(a, digest, written.value())}});
}

// The answer has one entry for each path, in the order asked, so the page can match them by
// position; no paths give an empty array.
Reply stat_files(const Args& a, const Context&)
{
    Json stats = Json::array();
    for (const auto& path : a.paths("paths"))
        stats.push_back(textio::stat(path.bytes));
    return Reply::success(std::move(stats));
}

Reply recovery_failure(const recovery::StoreError& failure)
{
    return Reply::error(Json{{"code", failure.code}, {"message", failure.message}});
}

// Shared by start and append: both answer the byte count the store reports, or its error as a code
// and a message.
Reply recovery_size(const base::Result<std::uint64_t, recovery::StoreError>& written)
{
    if (!written)
        return recovery_failure(written.error());
    return Reply::success(Json{{"bytes", written.value()}});
}

Reply recovery_start(const Args& a, const Context& c)
{
    // At least one source is needed. The test is for presence, not length, so an empty text is
    // enough by itself; file is declared with any_arg, so its type is checked here.
    const auto text = a.opt_string("text");
    if (!text && !a.any("file").is_object())
        return Reply::error("recovery_start needs a text or a file");
    return recovery_size(c.app->state.recovery().start(a.string("key"), a.any("meta"), text, a.any("file")));
}

Reply recovery_append(const Args& a, const Context& c)
{
    // Only an unsigned integer counts as a length: 12 is passed on, while null, -1 or 1.5 reach
    // the store as no length at all.
    const Json& length = a.any("length");
    return recovery_size(c.app->state.recovery().append(a.string("key"), a.any("meta"), a.any("changes"),
        length.is_number_unsigned() ? std::optional(length.get<std::uint64_t>()) : std::nullopt));
}

// Works by the key that start and append use, while recovery_discard works by the id that
// recovery_list gives.
Reply recovery_remove(const Args& a, const Context& c)
{
    c.app->state.recovery().remove(a.string("key"));
    return Reply::success();
}

// The id of an entry is what the page sends back to recovery_take or recovery_discard. The
// metadata is moved out of the entry, which is not used again.
Reply recovery_list(const Args&, const Context& c)
{
    Json entries = Json::array();
    for (auto& entry : c.app->state.recovery().list())
        entries.push_back(Json{{"id", entry.id}, {"meta", std::move(entry.meta)}, {"time", entry.time},
            {"size", entry.size}, {"damage", recovery::damage_name(entry.damage)}});
    return Reply::success(std::move(entries));
}

// The journal's base text travels beside the record, its change sets inside it: compaction keeps them
// under the size of a text slice.
Reply recovery_take(const Args& a, const Context& c)
{
    auto taken = c.app->state.recovery().take(a.string("id"), a.string("key"));
    if (!taken)
        return recovery_failure(taken.error());
    auto& journal = taken.value().journal;
    // A journal without metadata answers null for it. The record is built from the moved parts
    // while the text stays in the journal until the reply takes it.
    Json record{{"meta", journal.meta ? std::move(*journal.meta) : Json(nullptr)},
        {"changes", std::move(journal.changes)}, {"damage", recovery::damage_name(journal.damage)},
        {"continued", taken.value().continued}, {"bytes", taken.value().bytes}};
    return Reply::with_text(std::move(record), std::move(journal.text));
}

Reply recovery_discard(const Args& a, const Context& c)
{
    c.app->state.recovery().discard(a.string("id"));
    return Reply::success();
}

// The copy a save cut short left beside the file `path`: its path, or null; removed when asked. Only that
// copy, named from the file, never a path of the page's choosing.
Reply leftover_copy(const Args& a, const Context&)
{
    const auto path = a.path("path");
    const auto copy = textio::leftover_path(path.bytes);
    if (!copy)
        return Reply::success();
    if (a.boolean("remove"))
        if (auto failure = textio::remove_leftover(path.bytes))
            return text_error(textio::TextError::io(path.shown, *failure));
    return Reply::success(textio::path_text(*copy));
}

// The _row functions give handlers declared in app.hh the Args and Context signature that the
// table needs.
Reply app_info_row(const Args&, const Context&)
{
    return app_info();
}

Reply new_window_row(const Args& a, const Context& c)
{
    return new_window(*c.app, a.strings("files"));
}

// The window to print comes from the call's context, not from an argument, so a page prints only
// itself.
Reply print_page_row(const Args&, const Context& c)
{
    return print_page(*c.app, c.window);
}

Reply system_theme_row(const Args&, const Context&)
{
    return system_theme();
}

// Hands over the files queued for the calling window and clears them; a page that asks again gets
// an empty array until another launch arrives.
Reply take_launches(const Args&, const Context& c)
{
    return Reply::success(c.app->state.take_launches(c.window));
}

Reply prefs_load(const Args&, const Context& c)
{
    return Reply::success(storage::prefs_load(c.app->state.user_dir()));
}

Reply prefs_save(const Args& a, const Context& c)
{
    // Saving comes first, so the other windows hear of new preferences only once they are stored.
    // The calling window is left out, as it sent them.
    if (auto failure = storage::prefs_save(c.app->state.user_dir(), a.any("prefs")))
        return Reply::error(failure.text());
    emit_all(*c.app, "prefs", a.any("prefs"), c.window);
    return Reply::success();
}

Reply recent_files(const Args& a, const Context& c)
{
    const storage::RecentChange change{
        .add = a.opt_string("add"), .remove = a.opt_string("remove"), .clear = a.opt_boolean("clear").value_or(false)};
    auto recent = storage::recent_files(c.app->state.user_dir(), change);
    if (recent.changed)
        emit_all(*c.app, "recent", recent.list);
    return Reply::success(std::move(recent.list));
}

Reply open_in_writer(const Args& a, const Context&)
{
    auto failure = office::open_in_writer(a.path("path").bytes);
    return failure ? Reply::error(failure.text()) : Reply::success();
}

Reply uvakcorrect_status(const Args&, const Context&)
{
    return Reply::success(uvakcorrect::status_json(uvakcorrect::read_status(uvakcorrect::settings_path())));
}

Reply uvakcorrect_check(const Args& a, const Context&)
{
    auto status = uvakcorrect::read_status(uvakcorrect::settings_path());
    // This test also guards the next step: status.cli is dereferenced without a check of its own,
    // so read_status has to set it whenever enabled is true.
    if (!status.enabled)
        return Reply::error("UvakCorrect n'est pas activé pour UvakText");
    auto checked = uvakcorrect::check(*status.cli, a.string("text"), a.boolean("international"));
    if (!checked)
        return Reply::error(checked.error());
    Json remarks = Json::array();
    for (const auto& remark : checked.value())
        remarks.push_back(uvakcorrect::remark_json(remark));
    return Reply::success(std::move(remarks));
}

Reply uvakcorrect_open(const Args&, const Context&)
{
    auto status = uvakcorrect::read_status(uvakcorrect::settings_path());
    // Asks only for an installed application, not for enabled, so it can be opened while checking
    // is still off for the editor.
    if (!status.app)
        return Reply::error("UvakCorrect n'est pas installé");
    auto failure = uvakcorrect::open_app(*status.app);
    return failure ? Reply::error(failure.text()) : Reply::success();
}

// A job that ended without a result: the theme is then the default one.
Reply no_theme(const std::string&)
{
    return Reply::success();
}

} // namespace

std::vector<Entry> command_table()
{
    return {
        {"read_text", {path_arg("path"), opt_string_arg("encoding"), opt_bool_arg("force")}, read_text, RunMode::Worker,
            file_failure},
        {"write_text",
            {path_arg("path"), string_arg("text"), string_arg("encoding"), bool_arg("bom"), eol_arg("eol"),
                opt_bool_arg("digest")},
            write_text, RunMode::Worker, file_failure},
        {"write_changes",
            {path_arg("path"), path_arg("base"), string_arg("digest"), changes_arg("changes"), string_arg("encoding"),
                bool_arg("bom"), eol_arg("eol"), progress_arg("progress")},
            write_changes, RunMode::Worker, file_failure},
        {"stat_files", {paths_arg("paths")}, stat_files},
        {"app_info", {}, app_info_row},
        {"new_window", {strings_arg("files")}, new_window_row, RunMode::Task},
        {"print_page", {}, print_page_row},
        {"system_theme", {}, system_theme_row, RunMode::Worker, no_theme},
        {"take_launches", {}, take_launches},
        {"prefs_load", {}, prefs_load},
        {"prefs_save", {any_arg("prefs")}, prefs_save},
        {"recent_files", {opt_string_arg("add"), opt_string_arg("remove"), opt_bool_arg("clear")}, recent_files},
        {"recovery_start", {string_arg("key"), any_arg("meta"), opt_string_arg("text"), any_arg("file")},
            recovery_start, RunMode::Worker},
        {"recovery_append", {string_arg("key"), any_arg("meta"), any_arg("changes"), any_arg("length")},
            recovery_append, RunMode::Worker},
        {"recovery_remove", {string_arg("key")}, recovery_remove, RunMode::Worker},
        {"recovery_list", {}, recovery_list, RunMode::Worker},
        {"recovery_take", {string_arg("id"), string_arg("key")}, recovery_take, RunMode::Worker},
        {"recovery_discard", {string_arg("id")}, recovery_discard, RunMode::Worker},
        {"leftover_copy", {path_arg("path"), bool_arg("remove")}, leftover_copy, RunMode::Worker},
        {"open_in_writer", {path_arg("path")}, open_in_writer},
        {"uvakcorrect_status", {}, uvakcorrect_status},
        {"uvakcorrect_check", {string_arg("text"), bool_arg("international")}, uvakcorrect_check, RunMode::Worker},
        {"uvakcorrect_open", {}, uvakcorrect_open},
    };
}

} // namespace uvak
