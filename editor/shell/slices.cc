/*
 * Cuts large texts into slices and hands out each slice once. A reply goes through outgoing, which
 * picks between a ready message and a text to keep; message then keeps that text and answers with
 * its handle, and pull gives out the slices until none is left. Texts coming the other way go
 * through stream and push, where weak pointers leave a stream's lifetime to its holder. The maps
 * have no lock, so calls on one Slices must not overlap.
 */
#include "editor/shell/slices.hh"

#include <atomic>

namespace uvak::shell {

// Needs a max of at least 1, since each pass must remove something for the loop to end. With "a€"
// (61 E2 82 AC) and max 3, the cut steps back from 3 to 1, giving "a" and then "€".
std::vector<std::string_view> utf8_slices(std::string_view text, std::size_t max)
{
    std::vector<std::string_view> slices;
    while (!text.empty()) {
        std::size_t cut = std::min(max, text.size());
        // Step back over continuation bytes so the cut falls before a character's first byte.
        while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        // No character start was found: max is smaller than the character, or the bytes are not
        // UTF-8. Cutting at max keeps the loop moving.
        if (cut == 0)
            cut = std::min(max, text.size());
        slices.push_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    return slices;
}

std::optional<std::string> latin1_json_literal(std::string_view utf8)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 8 + 2);
    out.push_back('"');
    bool above_ascii = false;
    auto escaped = [&](unsigned code) {
        out.append("\\u00");
        out.push_back(hex[code >> 4]);
        out.push_back(hex[code & 15]);
    };
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 0x80) {
            // Only the leads C2 and C3 start characters below U+0100.
            if ((byte != 0xC2 && byte != 0xC3) || i + 1 == utf8.size())
                return std::nullopt;
            const auto next = static_cast<unsigned char>(utf8[++i]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            // The lead byte gives the top two bits: é is C3 A9, so 3 << 6 | 29 is E9 in hex.
            escaped(((byte & 0x03u) << 6) | (next & 0x3Fu));
            above_ascii = true;
        } else if (byte == '"' || byte == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(byte));
        } else if (byte == '\n') {
            out.append("\\n");
        } else if (byte < 0x20) {
            escaped(byte);
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    if (!above_ascii)
        return std::nullopt;
    out.push_back('"');
    return out;
}

std::string reply_message(Reply reply)
{
    Json message;
    // Read before the move: an assignment evaluates its right side first, so reply.ok inside the
    // subscript would be read after whole() had run.
    const bool ok = reply.ok;
    message[ok ? "ok" : "err"] = std::move(reply).whole();
    // Bytes that are not valid UTF-8 become U+FFFD; the default handler would throw.
    return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string handle_message(const std::optional<Reply>& reply, std::uint64_t handle, std::size_t count)
{
    Json message;
    if (reply) {
        Json record = reply->value;
        record[text_key] = handle;
        message[reply->ok ? "ok" : "err"] = std::move(record);
    }
    message["pull"]["handle"] = handle;
    message["pull"]["count"] = count;
    return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Both limits are inclusive. With the defaults, a text of exactly 4194304 bytes passes the first
// test, but its quotes and wrapping take the message over the limit, so the whole message is kept,
// without a record.
Outgoing outgoing(Reply reply, std::size_t text_max, std::size_t message_max)
{
    if (reply.text && reply.text->size() > text_max) {
        auto large = std::make_shared<std::string>(std::move(*reply.text));
        reply.text.reset();
        return {{}, std::move(large), std::move(reply)};
    }
    auto message = reply_message(std::move(reply));
    if (message.size() <= message_max)
        return {std::move(message), nullptr, std::nullopt};
    return {{}, std::make_shared<std::string>(std::move(message)), std::nullopt};
}

namespace {

std::atomic<std::uint64_t> next_handle{1};

} // namespace

Slices::Kept Slices::keep(std::string text, std::size_t max)
{
    auto handle = next_handle++;
    Text kept;
    kept.text = std::make_shared<const std::string>(std::move(text));
    // The views must be cut from the shared string, not from the parameter: that string stays in
    // place when kept moves into the map.
    kept.slices = utf8_slices(*kept.text, max);
    // An empty text still gets one empty slice, so that a pull can succeed and then forget the
    // text.
    if (kept.slices.empty())
        kept.slices.emplace_back();
    kept.taken.assign(kept.slices.size(), false);
    kept.left = kept.slices.size();
    auto count = kept.slices.size();
    kept_.emplace(handle, std::move(kept));
    return {handle, count};
}

std::string Slices::message(Outgoing reply, std::size_t max)
{
    if (!reply.large)
        return std::move(reply.message);
    auto kept = keep(std::move(*reply.large), max);
    return handle_message(reply.record, kept.handle, kept.count);
}

std::variant<Slice, std::string> Slices::pull(std::uint64_t handle, std::size_t index)
{
    auto found = kept_.find(handle);
    if (found == kept_.end()) {
        if (finished_.contains(handle))
            return "the text under the handle " + std::to_string(handle) + " was already taken";
        return "no text under the handle " + std::to_string(handle) + " for this window";
    }
    Text& kept = found->second;
    if (index >= kept.slices.size())
        return "no slice " + std::to_string(index) + " under the handle " + std::to_string(handle);
    if (kept.taken[index])
        return "the slice " + std::to_string(index) + " under the handle " + std::to_string(handle) +
            " was already taken";
    kept.taken[index] = true;
    // The slice takes its share of the text before the erase below, which destroys what kept
    // refers to.
    Slice slice{kept.text, kept.slices[index]};
    if (--kept.left == 0) {
        kept_.erase(found);
        finished_.insert(handle);
    }
    return slice;
}

bool Slices::release(std::uint64_t handle)
{
    auto found = kept_.find(handle);
    if (found == kept_.end())
        return false;
    kept_.erase(found);
    finished_.insert(handle);
    return true;
}

std::shared_ptr<TextStream> Slices::stream(const std::string& id, std::size_t count)
{
    std::erase_if(streams_, [](const auto& entry) { return entry.second.expired(); });
    auto stream = std::make_shared<TextStream>(count);
    streams_[id] = stream;
    return stream;
}

void Slices::push(const std::string& id, std::size_t index, std::string data, TextStream::Taken taken)
{
    auto found = streams_.find(id);
    std::shared_ptr<TextStream> stream = found == streams_.end() ? nullptr : found->second.lock();
    if (!stream) {
        taken("no text streamed under " + id);
        return;
    }
    stream->put(index, std::move(data), std::move(taken));
}

void Slices::cut(const std::string& id)
{
    auto found = streams_.find(id);
    if (found == streams_.end())
        return;
    if (auto live = found->second.lock())
        live->cut("the page stopped sending this text");
    streams_.erase(found);
}

Slices::~Slices()
{
    clear();
}

// Handles dropped here do not enter finished_, so a later pull hears that there is no text, not
// that it was taken. Cutting the live streams stops commands that still wait on them.
void Slices::clear()
{
    kept_.clear();
    for (auto& [id, stream] : streams_)
        if (auto live = stream.lock())
            live->cut("the page that sent this text is gone");
    streams_.clear();
}

} // namespace uvak::shell
