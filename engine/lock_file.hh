// LibreOffice's lock files: ".~lock.{name}#" beside a document, one line
// "{display name},{user},{host},{date},{profile URL};".
#pragma once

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

// True when the lock was left by an engine of this machine (`host`) that no longer runs: its host
// is this one, and the profile it names is gone or bears the mark of an engine that no longer holds
// it. Any other lock, LibreOffice's own included, may belong to someone at work on the document.
bool is_dead_engine_lock(const LockOwner& owner, std::string_view host);

// The name this machine writes in its lock files; empty when it cannot be read.
std::string this_host();

// True when `profile` names the engine's own profile, trailing slashes ignored.
bool is_own_profile(std::string_view profile, const std::optional<std::string>& profile_url);

} // namespace uvak::engine
