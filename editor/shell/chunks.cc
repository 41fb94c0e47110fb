/*
 * Serialises replies to JSON, splitting long ones into messages pulled one at a time, and gathers
 * text pushed in pieces until it is taken. encode_reply cuts the text with utf8_slices, keep
 * stores the pieces under a fresh id, chunks_notice announces that id and the count, and pull
 * hands them out. Pushed text has its own map, keyed by string.
 */
#include "editor/shell/chunks.hh"

namespace uvak::shell {

std::vector<std::string_view> utf8_slices(std::string_view text, std::size_t max)
{
    std::vector<std::string_view> slices;
    while (!text.empty()) {
        // With max 2, "aé" (3 bytes) first cuts at 2, inside "é", so it steps back to 1 and yields
        // "a", then "é".
        std::size_t cut = std::min(max, text.size());
        // Step back over continuation bytes so the cut falls before a character's first byte.
        while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        // A character longer than max is split by bytes, because a zero cut would never shorten
        // the text.
        if (cut == 0)
            cut = std::min(max, text.size());
        slices.push_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    return slices;
}

Outgoing encode_reply(const Reply& reply, std::size_t max)
{
    Json message;
    message[reply.ok ? "ok" : "err"] = reply.value;
    Outgoing out;
    // Invalid UTF-8 is replaced here, since the plain dump of each slice below throws on it.
    out.whole = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (out.whole.size() <= max)
        return out;
    for (auto slice : utf8_slices(out.whole, max)) {
        Json part;
        part["ok"] = std::string(slice);
        out.slices.push_back(part.dump());
    }
    out.whole.clear();
    out.whole.shrink_to_fit();
    return out;
}

std::string chunks_notice(std::uint64_t id, std::size_t count)
{
    Json notice;
    notice["chunks"]["id"] = id;
    notice["chunks"]["count"] = count;
    return notice.dump();
}

std::uint64_t Chunks::keep(std::vector<std::string> slices)
{
    auto id = next_id_++;
    replies_[id] = std::move(slices);
    return id;
}

std::optional<std::string> Chunks::pull(std::uint64_t id, std::size_t index)
{
    auto found = replies_.find(id);
    if (found == replies_.end() || index >= found->second.size() || found->second[index].empty())
        return std::nullopt;
    std::string slice = std::move(found->second[index]);
    // Taking the last index drops the whole entry, even if earlier slices were not pulled, so
    // callers go in ascending order.
    if (index + 1 == found->second.size())
        replies_.erase(found);
    return slice;
}

void Chunks::push(const std::string& id, std::string_view data)
{
    pushed_[id].append(data);
}

std::optional<std::string> Chunks::take_pushed(const std::string& id)
{
    auto found = pushed_.find(id);
    if (found == pushed_.end())
        return std::nullopt;
    auto text = std::move(found->second);
    pushed_.erase(found);
    return text;
}

} // namespace uvak::shell
