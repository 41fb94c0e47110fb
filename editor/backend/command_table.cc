// Every command the page can call, one row each: name, arguments in decoding order, handler, run mode.
#include "editor/backend/app.hh"
#include "editor/backend/office.hh"
#include "editor/backend/recovery.hh"
#include "editor/backend/router.hh"
#include "editor/backend/storage.hh"
#include "editor/backend/textio/atomic_write.hh"
#include "editor/backend/textio/read.hh"
#include "editor/backend/textio/write.hh"
#include "editor/backend/uvakcorrect/application.hh"
#include "editor/backend/uvakcorrect/check.hh"
#include "editor/backend/uvakcorrect/status.hh"

namespace uvak {

namespace {

ArgSpec eol_arg(std::string_view key)
{
    return {key, false, [](const Json& v) -> std::optional<std::string> {
                std::string detail;
                if (textio::eol_from_json(nlohmann::json(v), detail))
                    return std::nullopt;
                return detail;
            }};
}

Reply text_error(const textio::TextError& error)
{
    return Reply::error(Json(error));
}

// A file command whose job ended without a result answers a TextError "io" with the failure's text.
Reply file_failure(const std::string& text)
{
    return text_error({"io", text, {}, {}, {}});
}

Reply read_text(const Args& a)
{
    auto opened = textio::read_file(a.path(0), a.opt_string(1), a.opt_boolean(2).value_or(false));
    if (!opened)
        return text_error(opened.error());
    // The text stays the string it was decoded into, beside the record: it may be hundreds of megabytes.
    std::string text = std::move(opened.value().text);
    return Reply::with_text(opened.value(), std::move(text));
}

Reply write_text(const Args& a)
{
    std::string detail;
    auto eol = textio::eol_from_json(nlohmann::json(a.any(4)), detail);
    auto written = textio::write_file(a.path(0), a.string(1), a.string(2), a.boolean(3), *eol);
    if (!written)
        return text_error(written.error());
    return Reply::success(written.value());
}

Reply stat_files(const Args& a)
{
    Json stats = Json::array();
    for (const auto& path : a.paths(0))
        stats.push_back(textio::stat(path.bytes));
    return Reply::success(std::move(stats));
}

Reply recovery_failure(const recovery::Failure& failure)
{
    return Reply::error(Json{{"code", failure.code}, {"message", failure.message}});
}

Reply recovery_size(const textio::Result<std::uint64_t, recovery::Failure>& written)
{
    if (!written)
        return recovery_failure(written.error());
    return Reply::success(Json{{"bytes", written.value()}});
}

Reply recovery_start(const Args& a, recovery::Store& store)
{
    const auto text = a.opt_string(2);
    if (!text && !a.any(3).is_object())
        return Reply::error("recovery_start needs a text or a file");
    return recovery_size(store.start(a.string(0), a.any(1), text, a.any(3)));
}

Reply recovery_append(const Args& a, recovery::Store& store)
{
    const Json& length = a.any(3);
    return recovery_size(store.append(a.string(0), a.any(1), a.any(2),
        length.is_number_unsigned() ? std::optional(length.get<std::uint64_t>()) : std::nullopt));
}

Reply recovery_list(recovery::Store& store)
{
    Json entries = Json::array();
    for (auto& entry : store.list())
        entries.push_back(Json{{"id", entry.id}, {"meta", std::move(entry.meta)}, {"time", entry.time},
            {"size", entry.size}, {"damage", recovery::damage_name(entry.damage)}});
    return Reply::success(std::move(entries));
}

// The journal's base text travels beside the record, its change sets inside it: compaction keeps them
// under the size of a text slice.
Reply recovery_take(const Args& a, recovery::Store& store)
{
    auto taken = store.take(a.string(0), a.string(1));
    if (!taken)
        return recovery_failure(taken.error());
    auto& journal = taken.value().journal;
    Json record{{"meta", journal.meta ? std::move(*journal.meta) : Json(nullptr)},
        {"changes", std::move(journal.changes)}, {"damage", recovery::damage_name(journal.damage)},
        {"continued", taken.value().continued}, {"bytes", taken.value().bytes}};
    return Reply::with_text(std::move(record), std::move(journal.text));
}

} // namespace

std::vector<Entry> command_table()
{
    return {
        {"read_text", {path_arg("path"), opt_string_arg("encoding"), opt_bool_arg("force")},
            [](const Args& a, const Context&) { return read_text(a); }, RunMode::Worker, file_failure},
        {"write_text", {path_arg("path"), string_arg("text"), string_arg("encoding"), bool_arg("bom"), eol_arg("eol")},
            [](const Args& a, const Context&) { return write_text(a); }, RunMode::Worker, file_failure},
        {"stat_files", {paths_arg("paths")}, [](const Args& a, const Context&) { return stat_files(a); }},
        {"app_info", {}, [](const Args&, const Context&) { return app_info(); }},
        {"new_window", {strings_arg("files")},
            [](const Args& a, const Context& c) { return new_window(*c.app, a.strings(0)); }, RunMode::Task},
        {"print_page", {}, [](const Args&, const Context& c) { return print_page(*c.app, c.window); }},
        {"system_theme", {}, [](const Args&, const Context&) { return system_theme(); }, RunMode::Worker,
            [](const std::string&) { return Reply::success(); }},
        {"take_launches", {},
            [](const Args&, const Context& c) { return Reply::success(c.app->state.take_launches(c.window)); }},
        {"prefs_load", {},
            [](const Args&, const Context& c) { return Reply::success(storage::prefs_load(c.app->state.user_dir())); }},
        {"prefs_save", {any_arg("prefs")},
            [](const Args& a, const Context& c) {
                if (auto failure = storage::prefs_save(c.app->state.user_dir(), a.any(0)))
                    return Reply::error(*failure);
                emit_all(*c.app, "prefs", a.any(0), c.window);
                return Reply::success();
            }},
        {"recent_files", {opt_string_arg("add"), opt_string_arg("remove"), opt_bool_arg("clear")},
            [](const Args& a, const Context& c) {
                storage::RecentChange change{a.opt_string(0), a.opt_string(1), a.opt_boolean(2).value_or(false)};
                auto recent = storage::recent_files(c.app->state.user_dir(), change);
                if (recent.changed)
                    emit_all(*c.app, "recent", recent.list);
                return Reply::success(std::move(recent.list));
            }},
        {"recovery_start", {string_arg("key"), any_arg("meta"), opt_string_arg("text"), any_arg("file")},
            [](const Args& a, const Context& c) { return recovery_start(a, c.app->state.recovery()); },
            RunMode::Worker},
        {"recovery_append", {string_arg("key"), any_arg("meta"), any_arg("changes"), any_arg("length")},
            [](const Args& a, const Context& c) { return recovery_append(a, c.app->state.recovery()); },
            RunMode::Worker},
        {"recovery_remove", {string_arg("key")},
            [](const Args& a, const Context& c) {
                c.app->state.recovery().remove(a.string(0));
                return Reply::success();
            },
            RunMode::Worker},
        {"recovery_list", {}, [](const Args&, const Context& c) { return recovery_list(c.app->state.recovery()); },
            RunMode::Worker},
        {"recovery_take", {string_arg("id"), string_arg("key")},
            [](const Args& a, const Context& c) { return recovery_take(a, c.app->state.recovery()); }, RunMode::Worker},
        {"recovery_discard", {string_arg("id")},
            [](const Args& a, const Context& c) {
                c.app->state.recovery().discard(a.string(0));
                return Reply::success();
            },
            RunMode::Worker},
        // The copy a save cut short left beside the file `path`: its path, or null; removed when asked. Only
        // that copy, named from the file, never a path of the page's choosing.
        {"leftover_copy", {path_arg("path"), bool_arg("remove")},
            [](const Args& a, const Context&) {
                const auto path = a.path(0);
                const auto copy = textio::leftover_recovery(path.bytes);
                if (!copy)
                    return Reply::success();
                if (a.boolean(1))
                    if (auto failure = textio::remove_leftover(path.bytes))
                        return text_error(textio::TextError::io(path.shown, *failure));
                return Reply::success(textio::path_text(*copy));
            },
            RunMode::Worker},
        {"open_in_writer", {path_arg("path")},
            [](const Args& a, const Context&) {
                auto failure = office::open_in_writer(a.path(0).bytes);
                return failure ? Reply::error(*failure) : Reply::success();
            }},
        {"uvakcorrect_status", {},
            [](const Args&, const Context&) {
                return Reply::success(uvakcorrect::status_json(uvakcorrect::read_status(uvakcorrect::settings_path())));
            }},
        {"uvakcorrect_check", {string_arg("text"), bool_arg("international")},
            [](const Args& a, const Context&) {
                auto status = uvakcorrect::read_status(uvakcorrect::settings_path());
                if (!status.enabled)
                    return Reply::error("UvakCorrect n'est pas activé pour UvakText");
                auto checked = uvakcorrect::check(*status.cli, a.string(0), a.boolean(1));
                if (!checked)
                    return Reply::error(checked.error());
                Json remarks = Json::array();
                for (const auto& remark : checked.value())
                    remarks.push_back(uvakcorrect::remark_json(remark));
                return Reply::success(std::move(remarks));
            },
            RunMode::Worker},
        {"uvakcorrect_open", {},
            [](const Args&, const Context&) {
                auto status = uvakcorrect::read_status(uvakcorrect::settings_path());
                if (!status.app)
                    return Reply::error("UvakCorrect n'est pas installé");
                auto failure = uvakcorrect::open_app(*status.app);
                return failure ? Reply::error(*failure) : Reply::success();
            }},
    };
}

} // namespace uvak
