// Large texts over the bridge, as raw string slices, never inside a JSON string: a reply's text is kept
// under a handle and pulled by its page slice by slice; a call's text is pushed by the page slice by
// slice after the call that names it, and its command takes the slices as they come.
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
#include "editor/backend/text_stream.hh"

namespace uvak::shell {

// A text longer than this travels in slices of at most this size: one 50 MiB string in one message
// blocks the page's main thread for about a second, 4 MiB slices for a few milliseconds each, and
// wrapping them in JSON adds a parse of the whole text on that thread.
inline constexpr std::size_t slice_bytes = std::size_t(4) << 20;

// Consecutive slices of at most `max` bytes, never cutting a UTF-8 character.
std::vector<std::string_view> utf8_slices(std::string_view text, std::size_t max = slice_bytes);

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

// A reply made ready on the thread that made it: its message, or a text above the slice size to keep
// (the reply's text, or the whole message when that is larger) with the record that will name its handle.
struct Outgoing {
    std::string message;
    std::shared_ptr<std::string> large;
    std::optional<Reply> record;
};
Outgoing outgoing(Reply reply, std::size_t text_max = slice_bytes, std::size_t message_max = slice_bytes);

// One pulled slice: `bytes` lies in `text`, which stays alive as long as the slice does.
struct Slice {
    std::shared_ptr<const std::string> text;
    std::string_view bytes;
};

// The slices of one window's texts. Handles are unique in the process, so that a handle made for
// another window is unknown here rather than naming one of this window's texts.
class Slices {
public:
    Slices() = default;
    ~Slices();
    Slices(const Slices&) = delete;
    Slices& operator=(const Slices&) = delete;

    struct Kept {
        std::uint64_t handle;
        std::size_t count;
    };
    Kept keep(std::string text, std::size_t max = slice_bytes);
    // The message that answers a call: the ready one, or the one naming the handle its large text is
    // kept under.
    std::string message(Outgoing reply, std::size_t max = slice_bytes);
    // Slice `index` of the text under `handle`, each slice once; the text is forgotten when its last
    // slice is taken. Else the refusal's text.
    std::variant<Slice, std::string> pull(std::uint64_t handle, std::size_t index);
    // Forgets the slices of `handle` not taken yet: the page stopped reading that text. False when
    // nothing was kept under it.
    bool release(std::uint64_t handle);

    // The text a call names, to come under `id` in `count` slices. Only its command holds it: once the
    // command is over, slices pushed under `id` are refused.
    std::shared_ptr<TextStream> stream(const std::string& id, std::size_t count);
    // Slice `index` of the text streamed under `id`; `taken` is told when its command took it, or refused.
    void push(const std::string& id, std::size_t index, std::string data, TextStream::Taken taken);

    // The page stopped sending the text streamed under `id`: its command stops waiting for the slices.
    void cut(const std::string& id);

    // Forgets everything: the page that asked for these texts, and sends them, is gone.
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
    std::map<std::string, std::weak_ptr<TextStream>> streams_;
};

} // namespace uvak::shell
