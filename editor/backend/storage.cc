/*
 * Keeps preferences and the recent files list as JSON files in a directory given by the caller.
 * Reads fall back to an empty value, and writes go through `write_json`, which makes the folders
 * and replaces the file in one step. The list rules are plain functions, apart from the file
 * access in `recent_files`.
 */
#include "editor/backend/storage.hh"

#include <algorithm>

#include "editor/backend/platform/user_dirs.hh"
#include "editor/backend/textio/atomic_write.hh"
#include "editor/backend/textio/path_text.hh"
#include "editor/backend/textio/sys_error.hh"

namespace uvak::storage {

std::filesystem::path user_dir(std::string_view id)
{
    return platform::settings_root() / id;
}

std::string file_text(const Json& value)
{
    // The sorted flavour orders object members by std::string's comparison, which is byte order.
    const nlohmann::json sorted = value;
    // `replace` writes U+FFFD for invalid UTF-8, where the default handler would throw.
    return sorted.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

base::Failure write_json(const std::filesystem::path& path, const Json& value)
{
    // A bare file name has no parent, and there is no folder to create.
    if (path.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            return base::Failure(textio::SysError::from_errno(error.value()).text());
    }
    if (auto failure = textio::write_atomic(path.string(), file_text(value)))
        return base::Failure(textio::path_text(path.string()) + " : " + failure->text());
    return base::Failure::none();
}

Json prefs_load(const std::filesystem::path& dir)
{
    auto value = read_json(dir / "preferences.json");
    return value ? std::move(*value) : Json::object();
}

base::Failure prefs_save(const std::filesystem::path& dir, const Json& prefs)
{
    return write_json(dir / "preferences.json", prefs);
}

namespace {

void erase_all(std::vector<std::string>& list, const std::string& path)
{
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
}

} // namespace

std::vector<std::string> stored_recent(const std::optional<Json>& value)
{
    if (!value || !value->is_array())
        return {};
    std::vector<std::string> list;
    // One item that is not a string discards the whole list, not just that item.
    for (const auto& item : *value) {
        if (!item.is_string())
            return {};
        list.push_back(item.get<std::string>());
    }
    return list;
}

std::vector<std::string> changed_recent(std::vector<std::string> list, const RecentChange& change)
{
    if (change.clear)
        list.clear();
    if (change.remove)
        erase_all(list, *change.remove);
    // Erasing first keeps a path from appearing twice: adding one already in a full list of 15
    // drops nothing, while a new one makes 16 and the last is cut.
    if (change.add) {
        erase_all(list, *change.add);
        list.insert(list.begin(), *change.add);
    }
    if (list.size() > recent_limit)
        list.resize(recent_limit);
    return list;
}

RecentFiles recent_files(const std::filesystem::path& dir, const RecentChange& change)
{
    const auto file = dir / "recent.json";
    const auto before = stored_recent(read_json(file));
    auto list = changed_recent(before, change);
    // Adding the path already in front changes nothing, so the file isn't rewritten.
    if (list == before)
        return {std::move(list), false};
    // A failed write is not reported: the next call starts again from the stored list.
    (void)write_json(file, list);
    return {std::move(list), true};
}

} // namespace uvak::storage
