// The text of "recent.json" and a change to it. The input is "{flags}{add}\0{remove}\0{file text}":
// the flags' bits ask for add (1), remove (2) and clear (4). The paths come from the page as JSON
// strings, so only valid UTF-8 paths are taken.

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "base/utf8.hh"
#include "editor/backend/storage.hh"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace uvak::storage;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.empty())
        return 0;
    const unsigned flags = static_cast<unsigned char>(input[0]);
    input.remove_prefix(1);
    auto take = [&input]() {
        auto zero = input.find('\0');
        std::string piece(input.substr(0, zero));
        input = zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);
        return piece;
    };
    RecentChange change;
    std::string add = take(), remove = take();
    if (!uvak::base::is_valid_utf8(add) || !uvak::base::is_valid_utf8(remove))
        return 0;
    if (flags & 1)
        change.add = add;
    if (flags & 2)
        change.remove = remove;
    change.clear = (flags & 4) != 0;

    const auto stored = stored_recent(parse_json(input));
    const auto list = changed_recent(stored, change);
    if (list.size() > recent_limit)
        std::abort();
    if (change.add &&
        (list.empty() || list.front() != *change.add || std::count(list.begin(), list.end(), *change.add) != 1))
        std::abort();
    if (change.remove && change.remove != change.add &&
        std::find(list.begin(), list.end(), *change.remove) != list.end())
        std::abort();
    // The same change again changes nothing, and the stored list reads back as it was written.
    if (changed_recent(list, change) != list)
        std::abort();
    if (stored_recent(parse_json(file_text(Json(list)))) != list)
        std::abort();
    return 0;
}
