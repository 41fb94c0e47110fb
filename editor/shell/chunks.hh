// Large texts over the bridge, as raw string slices, never inside a JSON string: a reply's text is kept
// under a handle and pulled by its page slice by slice; a call's text is pushed by the page slice by
// slice before the call that names it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "editor/backend/router.hh"

namespace uvak::shell {

// A text longer than this travels in slices of at most this size: one 50 MiB string in one message
// blocks the page's main thread for about a second, 4 MiB slices for a few milliseconds each, and
// wrapping them in JSON adds a parse of the whole text on that thread.
inline constexpr std::size_t chunk_bytes = std::size_t(4) << 20;

// Consecutive slices of at most `max` bytes, never cutting a UTF-8 character.
std::vector<std::string_view> utf8_slices(std::string_view text, std::size_t max = chunk_bytes);

// A text whose characters all lie in U+0000..U+00FF, some of them above ASCII, written as a JSON string
// literal in ASCII alone; nothing for any other text. The page's engine keeps a string made from UTF-8
// with letters above ASCII at two bytes a character, but one parsed from such a literal at one: French
// text then takes half the memory in the page.
std::optional<std::string> latin1_json_literal(std::string_view utf8);

// The message of a reply whose text, if any, goes inside: {"ok": V} or {"err": V}.
std::string reply_message(Reply reply);

// The message of a reply whose text was kept under `handle` in `count` slices: the record with the
// handle in place of its text, and {"handle": H, "count": N} under "pull". Without a record, the
// pulled text is the whole message.
std::string handle_message(const std::optional<Reply>& reply, std::uint64_t handle, std::size_t count);

// One pulled slice: `bytes` lies in `text`, which stays alive as long as the slice does.
struct Slice {
    std::shared_ptr<const std::string> text;
    std::string_view bytes;
};

// A pushed text once complete, or the reason it is refused.
struct Pushed {
    std::optional<std::string> text;
    std::string refusal;
};

// The slices of one window's texts. Handles are unique in the process, so that a handle made for
// another window is unknown here rather than naming one of this window's texts.
class Chunks {
public:
    struct Kept {
        std::uint64_t handle;
        std::size_t count;
    };
    Kept keep(std::string text, std::size_t max = chunk_bytes);
    // Slice `index` of the text under `handle`, each slice once; the text is forgotten when its last
    // slice is taken. Else the refusal's text.
    std::variant<Slice, std::string> pull(std::uint64_t handle, std::size_t index);
    // Forgets the slices of `handle` not taken yet: the page stopped reading that text. False when
    // nothing was kept under it.
    bool release(std::uint64_t handle);

    // Appends slice `index` of the text pushed under `id`; the refusal's text when it is not the next one.
    std::optional<std::string> push(const std::string& id, std::size_t index, std::string_view data);
    // The text pushed under `id`, taken once, when exactly `count` slices came.
    Pushed take_pushed(const std::string& id, std::size_t count);

    // Forgets everything: the page that asked for these texts is gone.
    void clear();

private:
    struct Text {
        std::shared_ptr<const std::string> text;
        std::vector<std::string_view> slices;
        std::vector<bool> taken;
        std::size_t left;
    };
    std::map<std::uint64_t, Text> kept_;
    std::set<std::uint64_t> finished_;
    std::map<std::string, std::pair<std::size_t, std::string>> pushed_;
};

} // namespace uvak::shell
