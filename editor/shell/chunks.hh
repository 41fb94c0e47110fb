// Large texts over the bridge: replies above a few MiB are kept and pulled in slices by the page;
// large arguments are pushed by the page in slices before the call that uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/backend/router.hh"

namespace uvak::shell {

// One message of ours is at most this long before it is sent in slices: one 50 MiB string in one
// message blocks the main thread for about a second, 4 MiB slices for a few milliseconds each.
inline constexpr std::size_t chunk_bytes = std::size_t(4) << 20;

// Consecutive slices of at most `max` bytes, never cutting a UTF-8 character.
std::vector<std::string_view> utf8_slices(std::string_view text, std::size_t max = chunk_bytes);

// A reply ready to send: `whole` ({"ok": V} or {"err": V}), or, when that is too long, the messages
// that answer each pull ({"ok": "<slice i of whole>"}), `whole` then being empty.
struct Outgoing {
    std::string whole;
    std::vector<std::string> slices;
};
Outgoing encode_reply(const Reply& reply, std::size_t max = chunk_bytes);

// The message that tells the page to pull `count` slices under `id`.
std::string chunks_notice(std::uint64_t id, std::size_t count);

// The slices of one window's large replies and pushed arguments.
class Chunks {
public:
    std::uint64_t keep(std::vector<std::string> slices);
    // The slice's message; pulling the last slice forgets the reply. Nothing for an unknown slice.
    std::optional<std::string> pull(std::uint64_t id, std::size_t index);

    void push(const std::string& id, std::string_view data);
    std::optional<std::string> take_pushed(const std::string& id);

private:
    std::uint64_t next_id_ = 1;
    std::map<std::uint64_t, std::vector<std::string>> replies_;
    std::map<std::string, std::string> pushed_;
};

} // namespace uvak::shell
