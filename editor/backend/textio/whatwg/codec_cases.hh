// Tests of the codecs as tables: hex bytes in, UTF-8 text out, and back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "editor/backend/textio/whatwg/encoding.hh"

namespace uvak::whatwg::testing {

// "41 C3 A9" -> the three bytes.
inline std::string hex(std::string_view spaced)
{
    std::string bytes;
    for (std::size_t i = 0; i < spaced.size();) {
        if (spaced[i] == ' ') {
            ++i;
            continue;
        }
        // Two digits make one byte: in "41 C3", i is 0 for the first pair and 3 for the second,
        // past the space. std::stoi throws on a pair such as "zz".
        bytes.push_back(static_cast<char>(std::stoi(std::string(spaced.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

inline std::string to_hex(std::string_view bytes)
{
    std::string s;
    // Read as unsigned char: where char is signed, 0xC3 would widen to a negative int and print as
    // FFFFFFC3.
    for (unsigned char b : bytes) {
        char buf[4];
        std::snprintf(buf, sizeof buf, s.empty() ? "%02X" : " %02X", b);
        s += buf;
    }
    return s;
}

struct DecodeCase {
    std::string_view label;
    std::string_view bytes; // hex
    std::string_view text;  // UTF-8
    bool errors;
};

struct EncodeCase {
    std::string_view label;
    std::string_view text;  // UTF-8
    std::string_view bytes; // hex: what is written before the end or the stop
    // A byte offset, not a character count: after one three-byte character the next one starts at
    // 3.
    std::optional<std::size_t> stop;
};

inline void expect_decodes(const DecodeCase& c)
{
    const Encoding* encoding = encoding_for_label(c.label);
    // The assertion leaves only this function, so the caller's loop still runs its other rows.
    ASSERT_NE(encoding, nullptr) << c.label;
    std::string out;
    bool errors = decode(*encoding, hex(c.bytes), out);
    EXPECT_EQ(out, c.text) << c.label << " [" << c.bytes << "] gave [" << to_hex(out) << "]";
    EXPECT_EQ(errors, c.errors) << c.label << " [" << c.bytes << "]";
}

inline void expect_encodes(const EncodeCase& c)
{
    const Encoding* encoding = encoding_for_label(c.label);
    ASSERT_NE(encoding, nullptr) << c.label;
    std::string out;
    auto stop = encode(*encoding, c.text, out);
    // The expected hex goes to bytes and back, so its spacing does not matter.
    EXPECT_EQ(to_hex(out), to_hex(hex(c.bytes))) << c.label << " \"" << c.text << "\"";
    EXPECT_EQ(stop, c.stop) << c.label << " \"" << c.text << "\"";
}

} // namespace uvak::whatwg::testing
