// Line breaks of a text: counting the three styles, choosing the dominant one, and converting
// between them.
#pragma once

#include "editor/backend/textio/records.hh"

#include <cstdint>
#include <string>
#include <string_view>

namespace uvak::textio {

// Scanning once from the start: an LF is `lf`; a CR followed by an LF is one `crlf`; any other
// CR is `cr`.
struct BreakCounts {
    std::uint64_t lf = 0;
    std::uint64_t crlf = 0;
    std::uint64_t cr = 0;

    std::uint64_t total() const { return lf + crlf + cr; }
    // LF wins every tie, CRLF wins a tie with CR.
    Eol dominant() const;
    // At least two styles occur.
    bool mixed() const;

    friend bool operator==(const BreakCounts&, const BreakCounts&) = default;
};

BreakCounts count_breaks(std::string_view text);

// Every CR LF and every lone CR becomes an LF. The string is given back untouched when it holds
// no CR, and otherwise rewritten where it lies: no allocation either way.
std::string normalize_eol(std::string text);

// Turns the LFs of an LF-only text into the breaks of `eol`. Lf gives the text back as it is.
std::string apply_eol(std::string text, Eol eol);

} // namespace uvak::textio
