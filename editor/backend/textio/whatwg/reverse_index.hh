// Code point to pointer lookups for the encoders, built from an index on first use.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "editor/backend/textio/whatwg/index_tables.hh"

namespace uvak::whatwg {

class ReverseIndex {
public:
    static constexpr std::uint32_t none = 0xFFFF;

    // §5 index pointer: the first pointer of `index` whose code point is cp, among the pointers
    // that `keep` accepts.
    template <class Keep> ReverseIndex(const index::Index& index, Keep keep) : bmp_(0x10000, none)
    {
        for (std::uint32_t i = 0; i < index.count; ++i) {
            std::uint32_t pointer = index.first + i;
            char32_t cp = index.code_point(pointer);
            if (cp == 0 || !keep(pointer))
                continue;
            if (cp < 0x10000) {
                if (bmp_[cp] == none)
                    bmp_[cp] = static_cast<std::uint16_t>(pointer);
            } else {
                astral_.emplace_back(cp, pointer);
            }
        }
        sort_astral();
    }

    // The pointer for cp, or `none`.
    std::uint32_t pointer(char32_t cp) const
    {
        if (cp < 0x10000)
            return bmp_[cp];
        return astral_pointer(cp);
    }

    // Makes cp map to `pointer` (for the standard's exceptions to "first pointer").
    void set(char32_t cp, std::uint32_t pointer) { bmp_[cp] = static_cast<std::uint16_t>(pointer); }

private:
    void sort_astral();
    std::uint32_t astral_pointer(char32_t cp) const;

    std::vector<std::uint16_t> bmp_;
    std::vector<std::pair<char32_t, std::uint32_t>> astral_; // by code point, first pointer first
};

} // namespace uvak::whatwg
