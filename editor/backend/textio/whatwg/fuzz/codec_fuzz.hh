// The body of every codec fuzz target: decoding any bytes gives valid UTF-8, and encoding that
// text again either succeeds or stops at a character boundary inside it. Raw fuzz bytes are also
// fed to the encoder as (possibly invalid) text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/utf8.hh"
#include "editor/backend/textio/whatwg/encoding.hh"

namespace uvak::whatwg::fuzz {

inline void check(bool ok)
{
    if (!ok)
        std::abort();
}

inline void run(
    std::initializer_list<std::string_view> labels, const std::uint8_t* data, std::size_t size, bool round_trip)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (std::string_view label : labels) {
        const Encoding* encoding = encoding_for_label(label);
        check(encoding != nullptr);
        std::string text;
        bool errors = decode(*encoding, bytes, text);
        check(base::is_valid_utf8(text));
        std::string back;
        auto stop = encode(*encoding, text, back);
        if (stop) {
            check(*stop < text.size());
            check((static_cast<unsigned char>(text[*stop]) & 0xC0) != 0x80);
        } else if (round_trip && !errors) {
            check(back == bytes);
        }
        std::string raw;
        auto raw_stop = encode(*encoding, bytes, raw);
        check(!raw_stop || *raw_stop <= size);
    }
}

} // namespace uvak::whatwg::fuzz
