#include "editor/backend/json_text.hh"

#include <gtest/gtest.h>

namespace uvak {
namespace {

std::string written(std::string_view text)
{
    std::string out;
    write_json_string(text, [&out](std::string_view piece) { out += piece; });
    return out;
}

// Every byte value that needs an escape, UTF-8 of every length, NUL, and runs long enough to cross the
// writer's spill size.
const std::vector<std::string> samples = {
    "",
    std::string("a\0b", 3),
    "\"\\/\b\f\n\r\t\x01\x1f\x7f",
    "é€😀\r\n\u2028",
    std::string(300000, 'x') + "\n" + std::string(300000, '"') + "😀",
};

TEST(JsonText, WritesWhatTheJsonLibraryWrites)
{
    for (const auto& text : samples)
        EXPECT_EQ(written(text), Json(text).dump()) << text.size();
}

TEST(JsonText, EscapesAndSplitsAtEveryPositionOfTheScanSteps)
{
    // The scan for what needs an escape reads 32 or 8 bytes at a time: each kind of byte at each
    // position of a step must still be seen, and plain bytes next to it left alone.
    for (const std::string_view special :
        {"\"", "\\", "\n", "\x01", "\x1f", "\x7f", " ", "\xc3\xa9", "\xf0\x9f\x98\x80"}) {
        for (std::size_t k = 0; k < 70; ++k) {
            const std::string text = std::string(k, 'a') + std::string(special) + std::string(40, 'b');
            EXPECT_EQ(written(text), Json(text).dump()) << k;
            const Json request = {{"args", {{"text", text}}}};
            auto split = split_line(request.dump(), 0);
            ASSERT_TRUE(split.text) << k;
            EXPECT_EQ(*split.text, text) << k;
        }
    }
}

TEST(JsonText, RecordKeepsTheTextInItsPlace)
{
    Json record = Json::object();
    record["text"] = nullptr;
    record["encoding"] = "utf-8";
    record["stat"] = {{"exists", true}};
    std::string out;
    write_record(record, std::string("l1\nl2"), [&out](std::string_view piece) { out += piece; });
    EXPECT_EQ(out, R"({"text":"l1\nl2","encoding":"utf-8","stat":{"exists":true}})");
}

TEST(JsonText, SplitLineTakesTheTextOutOfTheArguments)
{
    for (const auto& text : samples) {
        Json request = {{"id", 7}, {"cmd", "write_text"},
            {"args", {{"path", "/t"}, {"nested", {{"text", "x"}}}, {"text", text}, {"bom", false}}}, {"window", "w"}};
        auto split = split_line(request.dump(), 0);
        ASSERT_FALSE(split.broken);
        ASSERT_TRUE(split.text);
        EXPECT_EQ(*split.text, text);
        request["args"]["text"] = nullptr;
        EXPECT_EQ(Json::parse(split.json), request);
    }
    // Escapes the library never writes but a client may.
    auto split = split_line(R"({"args":{"text":"\u00e9\uD83D\uDE00\/"}})", 0);
    ASSERT_TRUE(split.text);
    EXPECT_EQ(*split.text, "é😀/");
}

TEST(JsonText, SplitLineLeavesOtherLinesAlone)
{
    for (std::string line : {R"({"cmd":"read_text","args":{"path":"/t"}})", R"({"args":{"text":7}})",
             R"({"args":[],"text":"x"})", R"(not json)", R"({"args":{"text":"x"}})"}) {
        auto split = split_line(line, line == R"({"args":{"text":"x"}})" ? 100 : 0);
        EXPECT_FALSE(split.broken) << line;
        EXPECT_EQ(split.json, line);
        EXPECT_FALSE(split.text) << line;
    }
}

TEST(JsonText, SplitLineRefusesABrokenStringButKeepsTheId)
{
    for (std::string text : {R"("\ud800")", R"("\udc00x")", R"("\q")", R"("\u12")", "\"a\x01\""}) {
        auto split = split_line(R"({"id":4,"args":{"text":)" + text + R"(,"bom":true}})", 0);
        EXPECT_TRUE(split.broken) << text;
        EXPECT_FALSE(split.text);
        EXPECT_EQ(split.json, R"({"id":4,"args":{"text":null,"bom":true}})") << text;
    }
    auto split = split_line(R"({"id":4,"args":{"text":"unterminated)", 0);
    EXPECT_TRUE(split.broken);
}

} // namespace
} // namespace uvak
