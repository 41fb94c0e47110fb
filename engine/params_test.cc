/*
 * Checks that the readers of Params convert values of the right JSON type and give defaults for
 * the rest, using small requests parsed in each test.
 */
#include "engine/params.hh"

#include <gtest/gtest.h>

namespace uvak::engine {
namespace {

TEST(Params, IntegersOfEveryJsonType)
{
    Json req = Json::parse(R"({"a": 5, "b": -7, "c": 9223372036854775807, "d": 9223372036854775808,
    "e": 18446744073709551615, "f": 1.0, "g": "3", "h": true, "i": null, "j": [1], "k": {"x": 1},
    "l": 4294967297, "m": -9223372036854775808, "n": 1e3})");
    Params p(req);
    struct Case {
        const char* key;
        std::int64_t value;
        int low32;
    };
    // The last column is the low half of the value: 4294967297 is 2^32 + 1 and leaves 1, INT64_MAX
    // leaves 32 set bits, read as -1, and INT64_MIN leaves 0. Key "d" is one above INT64_MAX, and
    // "n" is written with an exponent, so it parses as floating point.
    const Case cases[] = {
        {"a", 5, 5},
        {"b", -7, -7},
        {"c", INT64_MAX, -1},
        {"d", 0, 0},
        {"e", 0, 0},
        {"f", 0, 0},
        {"g", 0, 0},
        {"h", 0, 0},
        {"i", 0, 0},
        {"j", 0, 0},
        {"k", 0, 0},
        {"l", 4294967297, 1},
        {"m", INT64_MIN, 0},
        {"n", 0, 0},
        {"missing", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p.integer(c.key), c.value) << c.key;
        EXPECT_EQ(p.int32(c.key), c.low32) << c.key;
    }
    // integer() gives 0 here; exact_int() shows that the value was rejected.
    EXPECT_EQ(p.exact_int("f"), std::nullopt);
    EXPECT_EQ(p.exact_int("a"), 5);
}

TEST(Params, StringsFlagsAndNumbers)
{
    Json req = Json::parse(R"({"s": "x", "e": "", "n": 1, "t": true, "f": false, "z": null, "o": {}, "d": 2.5})");
    Params p(req);
    EXPECT_EQ(p.string("s"), "x");
    // An empty string is a value, distinct from none.
    EXPECT_EQ(p.string("e"), "");
    for (const char* key : {"n", "t", "z", "o", "missing"})
        EXPECT_EQ(p.string(key), std::nullopt) << key;
    EXPECT_TRUE(p.flag("t"));
    for (const char* key : {"f", "n", "s", "z", "missing"})
        EXPECT_FALSE(p.flag(key)) << key;
    EXPECT_EQ(p.number("d"), 2.5);
    // Integers are accepted as numbers too.
    EXPECT_EQ(p.number("n"), 1.0);
    for (const char* key : {"s", "t", "z", "missing"})
        EXPECT_EQ(p.number(key), std::nullopt) << key;
}

TEST(Params, NonObjectRequestReadsDefaults)
{
    // find() must return before any lookup by key, which an array does not support.
    Json req = Json::array({1, 2});
    Params p(req);
    EXPECT_EQ(p.integer("a"), 0);
    EXPECT_EQ(p.string("a"), std::nullopt);
}

} // namespace
} // namespace uvak::engine
