/*
 * Orders and searches the pairs above U+FFFF; the constructor sorts them once, before any lookup.
 */
#include "editor/backend/textio/whatwg/reverse_index.hh"

#include <algorithm>

namespace uvak::whatwg {

void ReverseIndex::sort_astral()
{
    // Stable, so equal code points keep their pointer order and the search finds the lowest.
    std::stable_sort(astral_.begin(), astral_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::uint32_t ReverseIndex::astral_pointer(char32_t cp) const
{
    auto it = std::lower_bound(
        astral_.begin(), astral_.end(), cp, [](const auto& entry, char32_t c) { return entry.first < c; });
    if (it == astral_.end() || it->first != cp)
        return none;
    return it->second;
}

} // namespace uvak::whatwg
