// Bytes to UTF-8 text with one codec.
#pragma once

#include "editor/backend/textio/records.hh"

#include <string>

namespace uvak::textio {

struct Decoded {
    std::string text;
    bool lossy = false; // an invalid sequence became U+FFFD, or a UTF-16 input had an odd length

    friend bool operator==(const Decoded&, const Decoded&) = default;
};

// Decodes without byte-order-mark handling: a mark still present is data. Valid UTF-8 is moved
// through without a copy.
Decoded decode_with(const Codec& codec, std::string bytes);

} // namespace uvak::textio
