/*
 * Checks that texts cut, kept and pulled come back byte for byte, and how refusals are worded. A
 * limit of 16 bytes forces several slices, while the default limit leaves these short texts in
 * one. Handles come from a counter shared by the whole process, so expected messages are built
 * from the returned handle, not from fixed numbers. The streaming test plays both the page that
 * pushes and the command that reads.
 */
#include "editor/shell/slices.hh"

#include <gtest/gtest.h>

namespace uvak::shell {
namespace {

TEST(Slices, SlicesNeverCutACharacter)
{
    // "é" is 2 bytes, "€" 3, "😀" 4: every cut position lands inside one of them at some size.
    const std::string text = "aé€😀b😀€éa";
    // Starts at 4, the length of the longest UTF-8 character, because a smaller max can force a
    // cut inside 😀. The text is 1+2+3+4+1+4+3+2+1 = 21 bytes, so at 21 and 22 it comes as one
    // slice.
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

TEST(Slices, AKeptTextIsPulledRawEachSliceOnce)
{
    // The explicit length 5 keeps the NUL and the emoji's four bytes. The text is 110 bytes, so
    // max 16 gives six slices of 16 and one of 14.
    const std::string text = std::string(100, 'x') + "é\"\\\n" + std::string("\0😀", 5);
    Slices slices;
    auto kept = slices.keep(text, 16);
    ASSERT_GT(kept.count, 1u);
    std::string joined;
    for (std::size_t i = 0; i < kept.count; ++i) {
        auto slice = slices.pull(kept.handle, i);
        ASSERT_TRUE(std::holds_alternative<Slice>(slice)) << std::get<std::string>(slice);
        joined += std::get<Slice>(slice).bytes;
        // Asked again while other slices are left, so the refusal names the slice. After the last
        // one the entry is gone, and the refusal names the whole text.
        if (i == 0) {
            auto again = slices.pull(kept.handle, 0);
            ASSERT_TRUE(std::holds_alternative<std::string>(again));
            EXPECT_EQ(std::get<std::string>(again),
                "the slice 0 under the handle " + std::to_string(kept.handle) + " was already taken");
        }
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(std::get<std::string>(slices.pull(kept.handle, 0)),
        "the text under the handle " + std::to_string(kept.handle) + " was already taken");
    EXPECT_EQ(std::get<std::string>(slices.pull(kept.handle + 100, 0)),
        "no text under the handle " + std::to_string(kept.handle + 100) + " for this window");
}

TEST(Slices, AReleasedTextIsForgottenWithTheSlicesNotTaken)
{
    Slices slices;
    // Four slices of 16, one of them taken. Releasing drops the other three and marks the handle
    // finished, so slice 1 is refused as already taken though it was never pulled.
    auto kept = slices.keep(std::string(64, 'a'), 16);
    ASSERT_TRUE(std::holds_alternative<Slice>(slices.pull(kept.handle, 0)));
    EXPECT_TRUE(slices.release(kept.handle));
    EXPECT_EQ(std::get<std::string>(slices.pull(kept.handle, 1)),
        "the text under the handle " + std::to_string(kept.handle) + " was already taken");
    EXPECT_FALSE(slices.release(kept.handle));
}

TEST(Slices, HandlesOfOtherWindowsAndOfAPreviousPageAreRefused)
{
    Slices mine;
    Slices other;
    auto theirs = other.keep("le texte de l'autre fenêtre");
    auto own = mine.keep("mon texte");
    EXPECT_NE(theirs.handle, own.handle);
    EXPECT_TRUE(std::holds_alternative<std::string>(mine.pull(theirs.handle, 0)));
    mine.clear();
    EXPECT_TRUE(std::holds_alternative<std::string>(mine.pull(own.handle, 0)));
    EXPECT_EQ(std::get<Slice>(other.pull(theirs.handle, 0)).bytes, "le texte de l'autre fenêtre");
}

TEST(Slices, ASliceOutlivesItsTakenText)
{
    Slices slices;
    auto kept = slices.keep(std::string(10, 'a'));
    // This is the text's only slice, so the pull itself erases the entry and slice.text becomes
    // the last owner.
    auto slice = std::get<Slice>(slices.pull(kept.handle, 0));
    slices.clear();
    EXPECT_EQ(slice.bytes, std::string(10, 'a'));
}

TEST(Slices, RepliesNameTheirHandleInPlaceOfTheText)
{
    EXPECT_EQ(reply_message(Reply::success()), R"({"ok":null})");
    EXPECT_EQ(reply_message(Reply::error("Command x not found")), R"({"err":"Command x not found"})");
    // The null keeps the place of the text: reply_message puts the text there, handle_message the
    // handle. Passing reply by name copies it, so it can serve both.
    auto reply = Reply::with_text(Json{{"text", nullptr}, {"encoding", "utf-8"}}, "abc");
    EXPECT_EQ(reply_message(reply), R"({"ok":{"text":"abc","encoding":"utf-8"}})");
    EXPECT_EQ(handle_message(reply, 9, 2), R"({"ok":{"text":9,"encoding":"utf-8"},"pull":{"handle":9,"count":2}})");
    EXPECT_EQ(handle_message(std::nullopt, 9, 2), R"({"pull":{"handle":9,"count":2}})");
}

TEST(Slices, PushedSlicesGoToTheCommandHoldingTheirTextOnly)
{
    Slices slices;
    std::vector<std::string> told;
    auto tell = [&told](std::optional<std::string> refusal) { told.push_back(refusal.value_or("taken")); };
    auto text = slices.stream("a", 2);
    slices.push("a", 0, "é", tell);
    slices.push("b", 0, "x", tell);
    // The push under "a" is not reported yet: its callback waits until the command takes the
    // slice.
    EXPECT_EQ(told, std::vector<std::string>{"no text streamed under b"});
    EXPECT_EQ(text->next(), "é");
    text.reset();
    slices.push("a", 1, "😀", tell);
    EXPECT_EQ(told.back(), "no text streamed under a") << "the command holding the text is over";

    // A page that stops sending one text stops its command only.
    auto dropped = slices.stream("d", 2);
    auto kept = slices.stream("e", 1);
    slices.cut("d");
    EXPECT_EQ(dropped->next(), std::nullopt);
    EXPECT_EQ(dropped->failure(), base::Failure("the page stopped sending this text"));
    slices.push("e", 0, "x", tell);
    EXPECT_EQ(kept->next(), "x");

    // A page that goes away stops the command waiting for its slices.
    auto waiting = slices.stream("c", 2);
    slices.push("c", 0, "x", tell);
    slices.clear();
    // The slice pushed before the clear is dropped, not delivered, and its callback gets the
    // reason.
    EXPECT_EQ(waiting->next(), std::nullopt);
    EXPECT_EQ(waiting->failure(), base::Failure("the page that sent this text is gone"));
    EXPECT_EQ(told.back(), "the page that sent this text is gone");
}

TEST(Slices, TextsOfOneByteCharactersGoAsAsciiJsonLiterals)
{
    struct Case {
        std::string text;
        std::optional<std::string> literal;
    };
    const Case cases[] = {
        {"plain ASCII", std::nullopt},
        {"", std::nullopt},
        {"Élise « \"ça\" » \\\n\t\x7f ÿ",
            R"("\u00c9lise \u00ab \"\u00e7a\" \u00bb \\\n\u0009)"
            "\x7f"
            R"( \u00ff")"},
        {"été € ", std::nullopt},
        {"é😀", std::nullopt},
    };
    for (const auto& c : cases) {
        auto literal = latin1_json_literal(c.text);
        EXPECT_EQ(literal, c.literal) << c.text;
        if (literal) {
            EXPECT_EQ(Json::parse(*literal).get<std::string>(), c.text);
        }
    }
}

} // namespace
} // namespace uvak::shell
