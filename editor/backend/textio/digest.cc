/*
 * Hashes bytes in stripes of 32, each feeding four 64-bit lanes. add() updates the lanes and the
 * running length and holds back an incomplete stripe until later bytes fill it. value() folds
 * lanes, length and held bytes into a local result, so it can be read midway and adding can go on.
 */
#include "editor/backend/textio/digest.hh"

#include <bit>
#include <cstring>

namespace uvak::textio {

namespace {

constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t prime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t prime4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t prime5 = 0x27D4EB2F165667C5ull;

// A little-endian word of `p`, whatever the machine's order.
template <class Word> Word read_le(const unsigned char* p)
{
    Word v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) {
        if constexpr (sizeof v == 8)
            v = __builtin_bswap64(v);
        else
            v = __builtin_bswap32(v);
    }
    return v;
}

std::uint64_t round(std::uint64_t acc, std::uint64_t input)
{
    return std::rotl(acc + input * prime2, 31) * prime1;
}

std::uint64_t merge(std::uint64_t acc, std::uint64_t lane)
{
    return (acc ^ round(0, lane)) * prime1 + prime4;
}

void stripes(std::array<std::uint64_t, 4>& lanes, const unsigned char* p, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i, p += 32)
        for (std::size_t lane = 0; lane < 4; ++lane)
            lanes[lane] = round(lanes[lane], read_le<std::uint64_t>(p + 8 * lane));
}

} // namespace

std::array<std::uint64_t, 4> Digest::initial_lanes()
{
    // Unsigned arithmetic wraps modulo 2^64, here and in the mixing steps, so 0 - prime1 is well
    // defined.
    return {prime1 + prime2, prime2, 0, 0 - prime1};
}

void Digest::add(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    total_ += n;
    // With 20 bytes held and 50 added, 12 complete the stripe; of the 38 left, one stripe is
    // hashed straight from the input and 6 bytes are held.
    if (held_ > 0) {
        const std::size_t take = std::min(n, stripe_.size() - held_);
        std::memcpy(stripe_.data() + held_, p, take);
        held_ += take;
        p += take;
        n -= take;
        if (held_ < stripe_.size())
            return;
        stripes(lanes_, stripe_.data(), 1);
        held_ = 0;
    }
    stripes(lanes_, p, n / 32);
    held_ = n % 32;
    std::memcpy(stripe_.data(), p + n - held_, held_);
}

std::uint64_t Digest::value() const
{
    std::uint64_t h;
    // Tests the total, not held_: after exactly 32 bytes nothing is held, yet the lanes count.
    // Below 32 they still have their initial values and are left out.
    if (total_ >= 32) {
        h = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) + std::rotl(lanes_[3], 18);
        for (std::uint64_t lane : lanes_)
            h = merge(h, lane);
    } else {
        h = prime5;
    }
    h += total_;
    const unsigned char* p = stripe_.data();
    std::size_t n = held_;
    // The tail goes in by shrinking steps: 15 held bytes are one word of 8, one of 4 and three
    // single bytes.
    for (; n >= 8; p += 8, n -= 8)
        h = std::rotl(h ^ round(0, read_le<std::uint64_t>(p)), 27) * prime1 + prime4;
    if (n >= 4) {
        h = std::rotl(h ^ (std::uint64_t(read_le<std::uint32_t>(p)) * prime1), 23) * prime2 + prime3;
        p += 4;
        n -= 4;
    }
    for (; n > 0; ++p, --n)
        h = std::rotl(h ^ (*p * prime5), 11) * prime1;
    h ^= h >> 33;
    h *= prime2;
    h ^= h >> 29;
    h *= prime3;
    h ^= h >> 32;
    return h;
}

std::string Digest::hex() const
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    std::uint64_t v = value();
    // Fills from the last digit, lowest four bits first; small values keep their leading zeros.
    for (std::size_t i = 16; i-- > 0; v >>= 4)
        out[i] = digits[v & 0xF];
    return out;
}

std::string digest_hex(std::string_view bytes)
{
    Digest digest;
    digest.add(bytes);
    return digest.hex();
}

} // namespace uvak::textio
