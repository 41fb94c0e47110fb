/*
 * Checks the two steps that carry a checker's range to page positions, then the JSON written from
 * a remark. position_table turns a text into UTF-16 offsets, and remarks_from looks up code-point
 * ranges in that table while dropping or trimming bad data. The cases hand already parsed JSON to
 * remarks_from, so parse_remarks takes no part here.
 */
#include "editor/backend/uvakcorrect/remarks.hh"

#include <gtest/gtest.h>

namespace uvak::uvakcorrect {
namespace {

TEST(PositionTable, CountsUtf16UnitsBeforeEachCodePoint)
{
    // An empty text still has one entry, its total length of 0.
    EXPECT_EQ(position_table(""), (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(position_table("ab"), (std::vector<std::uint64_t>{0, 1, 2}));
    // é (2 bytes, 1 unit), 😀 (4 bytes, 2 units), € (3 bytes, 1 unit)
    EXPECT_EQ(position_table("é😀€x"), (std::vector<std::uint64_t>{0, 1, 3, 4, 5}));
}

struct Case {
    const char* name;
    const char* text;
    // Must be valid JSON: the loop below parses it with the overload that throws on a syntax
    // error.
    const char* output;
    std::vector<Remark> expected;
};

TEST(Remarks, ConvertsAndFiltersTheCheckersElements)
{
    // For "😀 mot" the table is {0, 2, 3, 4, 5, 6}, so code points 2 to 5 become units 3 to 6.
    // Emptiness is judged on the range as given, before it is trimmed to the text: 1 to 1 is
    // dropped, while 9 to 40 on "abc" is kept as 3 to 3. 1.0 and 2e0 parse as floating point and
    // are refused. Empty or non-string suggestions do not use up the limit of six, so "f" is kept
    // and "g" is cut.
    const Case cases[] = {
        {"ascii range", "abcdefghij", R"([{"start_char":3,"end_char":7}])", {{3, 7, "", "", "", {}, ""}}},
        {"astral character before", "😀 mot",
            R"([{"start_char":2,"end_char":5,"category":"orth","severity":"error","message":"m","rule_id":"R1"}])",
            {{3, 6, "orth", "error", "m", {}, "R1"}}},
        {"end past the text", "abc", R"([{"start_char":1,"end_char":40}])", {{1, 3, "", "", "", {}, ""}}},
        {"start past the text", "abc", R"([{"start_char":9,"end_char":40}])", {{3, 3, "", "", "", {}, ""}}},
        {"empty range", "abc", R"([{"start_char":1,"end_char":1}])", {}},
        {"reversed range", "abc", R"([{"start_char":2,"end_char":1}])", {}},
        {"negative start", "abc", R"([{"start_char":-1,"end_char":2}])", {}},
        {"fractional start", "abc", R"([{"start_char":1.0,"end_char":2}])", {}},
        {"exponent end", "abc", R"([{"start_char":0,"end_char":2e0}])", {}},
        {"missing start", "abc", R"([{"end_char":2}])", {}},
        {"string start", "abc", R"([{"start_char":"0","end_char":2}])", {}},
        {"not objects", "abc", R"([1,"x",null,[0,1],{"start_char":0,"end_char":1}])", {{0, 1, "", "", "", {}, ""}}},
        {"wrong types of texts", "abc", R"([{"start_char":0,"end_char":1,"category":1,"message":null,"rule_id":[]}])",
            {{0, 1, "", "", "", {}, ""}}},
        {"suggestions filtered and limited", "abc",
            R"([{"start_char":0,"end_char":1,"suggestions":["a","",3,"b","c","d","e","f","g",null]}])",
            {{0, 1, "", "", "", {"a", "b", "c", "d", "e", "f"}, ""}}},
        {"suggestions not a list", "abc", R"([{"start_char":0,"end_char":1,"suggestions":"a"}])",
            {{0, 1, "", "", "", {}, ""}}},
        {"order kept", "abcdef", R"([{"start_char":4,"end_char":5},{"start_char":0,"end_char":1}])",
            {{4, 5, "", "", "", {}, ""}, {0, 1, "", "", "", {}, ""}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(remarks_from(nlohmann::json::parse(c.output), position_table(c.text)), c.expected) << c.name;
}

TEST(Remarks, SerialiseInTheirFieldOrder)
{
    Remark remark{1, 2, "c", "s", "m", {"x"}, "r"};
    // Comparing the dumped text, not a parsed value, is what pins the order of the members.
    EXPECT_EQ(remark_json(remark).dump(),
        R"({"from":1,"to":2,"category":"c","severity":"s","message":"m","suggestions":["x"],"rule":"r"})");
}

} // namespace
} // namespace uvak::uvakcorrect
