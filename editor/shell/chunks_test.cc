/*
 * Checks slicing, reply encoding and both directions of Chunks with tiny limits, so that short
 * strings already need several slices. The round trips rebuild the full text and then ask again,
 * to show that nothing is left behind.
 */
#include "editor/shell/chunks.hh"

#include <gtest/gtest.h>

namespace uvak::shell {
namespace {

TEST(Chunks, SlicesNeverCutACharacter)
{
    // "é" is 2 bytes, "€" 3, "😀" 4: every cut position lands inside one of them at some size.
    const std::string text = "aé€😀b😀€éa";
    // Starts at 4, the longest character here, so the byte-splitting fallback is not reached; it
    // ends one above the 21 bytes of text, where a single slice holds everything.
    for (std::size_t max = 4; max <= text.size() + 1; ++max) {
        std::string joined;
        for (auto slice : utf8_slices(text, max)) {
            EXPECT_LE(slice.size(), max);
            EXPECT_FALSE(slice.empty());
            EXPECT_NE(static_cast<unsigned char>(slice[0]) & 0xC0, 0x80)
                << "slice starts inside a character, max " << max;
            joined += slice;
        }
        EXPECT_EQ(joined, text) << max;
    }
    EXPECT_TRUE(utf8_slices("", 4).empty());
}

TEST(Chunks, LargeReplyIsPulledInSlicesAndThenForgotten)
{
    std::string big(100, 'x');
    big += "é\"\\\n";
    // The serialised reply is 126 bytes, so a limit of 16 gives seven full slices and one of 14.
    auto out = encode_reply(Reply::success(Json{{"text", big}}), 16);
    ASSERT_TRUE(out.whole.empty());
    ASSERT_GT(out.slices.size(), 1u);

    Chunks chunks;
    auto count = out.slices.size();
    auto id = chunks.keep(std::move(out.slices));
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        auto message = chunks.pull(id, i);
        ASSERT_TRUE(message) << i;
        // Each message parses alone, but its "ok" string is only a fragment of JSON; the joined
        // text must be parsed a second time.
        text += Json::parse(*message).at("ok").get<std::string>();
    }
    EXPECT_EQ(Json::parse(text), (Json{{"ok", {{"text", big}}}}));
    EXPECT_FALSE(chunks.pull(id, 0)) << "pulling the last slice forgets the reply";
    EXPECT_FALSE(chunks.pull(id + 1, 0));
}

TEST(Chunks, SmallRepliesAndErrorsGoWhole)
{
    EXPECT_EQ(encode_reply(Reply::success()).whole, R"({"ok":null})");
    EXPECT_EQ(encode_reply(Reply::error("Command x not found")).whole, R"({"err":"Command x not found"})");
    EXPECT_EQ(chunks_notice(3, 2), R"({"chunks":{"id":3,"count":2}})");
}

TEST(Chunks, PushedArgumentsAreJoinedInOrderAndTakenOnce)
{
    Chunks chunks;
    chunks.push("\"a\"", "{\"text\":");
    // A push under another id between two pieces must not end up in the first text.
    chunks.push("7", "{}");
    chunks.push("\"a\"", "\"é\"}");
    EXPECT_EQ(chunks.take_pushed("\"a\""), std::optional<std::string>("{\"text\":\"é\"}"));
    EXPECT_FALSE(chunks.take_pushed("\"a\""));
    EXPECT_EQ(chunks.take_pushed("7"), std::optional<std::string>("{}"));
}

} // namespace
} // namespace uvak::shell
