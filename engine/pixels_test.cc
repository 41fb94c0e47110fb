#include "engine/pixels.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace uvak::engine {
namespace {

using Pixels = std::vector<std::uint8_t>;

// The conversion pixel by pixel, as stated.
Pixels reference(Pixels p, bool bgra)
{
    for (std::size_t i = 0; i + 4 <= p.size(); i += 4) {
        if (bgra)
            std::swap(p[i], p[i + 2]);
        unsigned a = p[i + 3];
        if (a == 0 || a == 255)
            continue;
        for (int k = 0; k < 3; ++k)
            p[i + k] = std::uint8_t(std::min(255u, (p[i + k] * 255u + a / 2) / a));
    }
    return p;
}

Pixels converted(Pixels p, bool bgra)
{
    to_straight_rgba(p.data(), p.size(), bgra);
    return p;
}

TEST(StraightRgba, Examples)
{
    struct Case {
        Pixels in;
        bool bgra;
        Pixels out;
    } cases[] = {
        {{64, 0, 0, 128}, false, {128, 0, 0, 128}},
        {{200, 0, 0, 100}, false, {255, 0, 0, 100}}, // clamped
        {{10, 20, 30, 255}, true, {30, 20, 10, 255}},
        {{10, 20, 30, 0}, false, {10, 20, 30, 0}}, // colour kept under full transparency
        {{10, 20, 30, 0}, true, {30, 20, 10, 0}},  // swapped whatever the alpha
        {{1, 2, 3, 1}, false, {255, 255, 255, 1}},
        {{0, 64, 128, 128}, true, {255, 128, 0, 128}},
        {{9, 8, 7, 255, 5}, true, {7, 8, 9, 255, 5}}, // a trailing partial pixel is left alone
        {{5, 6, 7}, true, {5, 6, 7}},
        {{}, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(converted(c.in, c.bgra), c.out);
}

// Every alpha with every colour value, and buffers whose length cuts through the blocks the
// conversion works in, mixing plain and partly transparent pixels.
TEST(StraightRgba, MatchesThePixelRuleEverywhere)
{
    Pixels all;
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned c = 0; c < 256; ++c)
            all.insert(all.end(), {std::uint8_t(c), std::uint8_t(255 - c), std::uint8_t(c / 2), std::uint8_t(a)});
    }
    for (bool bgra : {false, true})
        EXPECT_EQ(converted(all, bgra), reference(all, bgra));

    std::mt19937 random(5);
    for (std::size_t length : {1u, 4u, 63u, 64u, 65u, 127u, 4093u, 4096u, 4099u}) {
        Pixels p(length);
        for (std::size_t i = 0; i < length; ++i) {
            bool alpha = i % 4 == 3;
            unsigned r = random() % 100;
            p[i] = alpha ? (r < 60 ? 255 : r < 80 ? 0 : std::uint8_t(random())) : std::uint8_t(random());
        }
        for (bool bgra : {false, true})
            EXPECT_EQ(converted(p, bgra), reference(p, bgra)) << length;
    }
}

} // namespace
} // namespace uvak::engine
