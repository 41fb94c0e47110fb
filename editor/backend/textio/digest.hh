// A digest of a file's bytes, taken piece by piece as they are read or written: it tells whether a
// file still holds the bytes a text was decoded from. Not a defence against anyone choosing bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace uvak::textio {

// XXH64 with seed 0: the same bytes give the same digest however they are cut into pieces.
class Digest {
public:
    void add(std::string_view bytes);
    std::uint64_t value() const;
    // The value as 16 lowercase hexadecimal digits: how the page carries it.
    std::string hex() const;

private:
    std::array<std::uint64_t, 4> lanes_ = initial_lanes();
    std::array<unsigned char, 32> stripe_{}; // the start of a stripe not yet complete
    std::size_t held_ = 0;
    std::uint64_t total_ = 0;

    static std::array<std::uint64_t, 4> initial_lanes();
};

// The digest of `bytes` as one piece, in hexadecimal.
std::string digest_hex(std::string_view bytes);

} // namespace uvak::textio
