/*
 * Finds, reads and judges the lock file beside a document. lock_owner builds the name, reads the
 * file and hands its text to the parser; the resulting profile URL is what the predicates work on.
 * Two of them compare it as text with known profiles, while is_dead_engine_lock turns it into a
 * path and looks at the disk. Removing a lock is left to the caller.
 */
#include "engine/lock_file.hh"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>

#include "base/utf8.hh"
#include "engine/file_url.hh"
#include "engine/life_mark.hh"
#include "engine/path_name.hh"

namespace uvak::engine {

namespace {

std::string_view trim_slashes(std::string_view s)
{
    // "/" alone trims to nothing, so callers test for emptiness after trimming.
    while (!s.empty() && s.back() == '/')
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<std::string> lock_file(std::string_view path)
{
    auto name = file_name(path);
    if (!name)
        return std::nullopt;
    std::string dir = parent_dir(path);
    // A bare name keeps its empty parent and stays relative; a slash added there would point to
    // the root folder.
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir + ".~lock." + *name + "#";
}

LockOwner parse_lock_owner(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ';'))
        text.remove_suffix(1);
    std::vector<std::string_view> fields;
    for (;;) {
        auto comma = text.find(',');
        // Without a further comma, substr takes the rest, so the last field is kept and an empty
        // text gives one empty field.
        fields.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    // Field 0, the display name, is dropped, and absent fields read as empty: "name,u1" gives the
    // user "u1" and nothing else.
    auto field = [&](std::size_t i) { return i < fields.size() ? std::string(fields[i]) : std::string(); };
    return {field(1), field(2), field(3), field(4)};
}

std::optional<LockOwner> lock_owner(std::string_view path)
{
    auto lock = lock_file(path);
    std::error_code ec;
    // With the error code, a folder that cannot be read means no owner instead of an exception.
    if (!lock || !std::filesystem::is_regular_file(*lock, ec))
        return std::nullopt;
    std::ifstream in(*lock, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The fields go into the JSON reply of "load", so text that is not UTF-8 is refused whole.
    if (in.bad() || !base::is_valid_utf8(text))
        return std::nullopt;
    return parse_lock_owner(text);
}

bool is_dead_engine_lock(const LockOwner& owner, std::string_view host)
{
    // A profile path means something only on its own machine. The empty host is refused first,
    // since this_host returns it on failure and a lock's host field may be empty too.
    if (host.empty() || owner.host != host)
        return false;
    auto profile = file_url_path(owner.profile);
    if (!profile)
        return false;
    std::error_code ec;
    bool present = std::filesystem::exists(*profile, ec);
    // A missing path sets no error; an error means the answer is unknown, and the lock is then
    // respected.
    if (ec)
        return false;
    return !present || left_by_dead_engine(*profile);
}

std::string this_host()
{
    // One byte is held back and stays zero, because gethostname may leave a truncated name
    // unterminated.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

bool is_own_profile(std::string_view profile, const std::optional<std::string>& profile_url)
{
    // An empty profile field never matches, not even an engine whose profile has no URL.
    profile = trim_slashes(profile);
    return profile_url && !profile.empty() && profile == trim_slashes(*profile_url);
}

bool is_suite_profile(
    std::string_view profile, const std::optional<std::string>& profile_url, const std::optional<std::string>& root_url)
{
    profile = trim_slashes(profile);
    if (profile.empty())
        return false;
    if (is_own_profile(profile, profile_url))
        return true;
    if (!root_url)
        return false;
    // The slash closes the root's last name: the root ".../engines" covers ".../engines/e2" but
    // neither ".../enginesX/e1" nor itself.
    std::string prefix = std::string(trim_slashes(*root_url)) + "/";
    return profile.size() > prefix.size() && profile.substr(0, prefix.size()) == prefix;
}

} // namespace uvak::engine
