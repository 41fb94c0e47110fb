#pragma once
// LibreOffice's lock files: ".~lock.{name}#" beside a document, one line
// "{display name},{user},{host},{date},{profile URL};".

#include <optional>
#include <string>
#include <string_view>

namespace uvak::engine {

struct LockOwner {
    std::string user;
    std::string host;
    std::string date;
    std::string profile;
    bool operator==(const LockOwner&) const = default;
};

// The lock file's path for a document; none when the path has no file name.
std::optional<std::string> lock_file(std::string_view path);

// The owner written in the document's lock file; none without a lock file or when it is not UTF-8.
std::optional<LockOwner> lock_owner(std::string_view path);

// The owner's fields as read from the text of a lock file.
LockOwner parse_lock_owner(std::string_view text);

// True when `profile` names the engine's own profile (`profile_url`) or a profile under the suite's
// profile root (`root_url`), trailing slashes ignored.
bool is_suite_profile(std::string_view profile, const std::optional<std::string>& profile_url,
    const std::optional<std::string>& root_url);

// True when `profile` names the engine's own profile, trailing slashes ignored.
bool is_own_profile(std::string_view profile, const std::optional<std::string>& profile_url);

} // namespace uvak::engine
