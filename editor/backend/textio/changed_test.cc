/*
 * Checks that the JSON form of a change set is parsed strictly, then that its changes applied to a
 * file on disk give the expected text or stop the walk. One table of cases is run with several
 * read sizes, down to a single byte, since the result must not depend on where the reads fall. Two
 * last tests send the walk through a real save onto the very file being read, and between them
 * look at the bytes, the digest and the directory left behind.
 */
#include "editor/backend/textio/changed.hh"

#include "editor/backend/textio/read.hh"
#include "editor/backend/textio/write.hh"
#include "tests/support/scratch_dir.hh"

#include <gtest/gtest.h>

namespace uvak::textio {
namespace {

using test_support::ScratchDir;

TEST(ParseChanges, ReadsTheEditorsForm)
{
    // `[2]` and `[1, ""]` both parse to an empty insertion: one string adds no LF, as only the
    // second and later ones are preceded by one. Hence `[0, "a", "b"]` gives "a\nb".
    const auto sections = parse_changes(nlohmann::ordered_json::parse(R"([3, [2], [0, "a", "b"], [1, ""], 4])"));
    ASSERT_TRUE(sections);
    EXPECT_EQ(*sections,
        (std::vector<Section>{{3, false, ""}, {2, true, ""}, {0, true, "a\nb"}, {1, true, ""}, {4, false, ""}}));
    for (const char* bad : {R"({"a": 1})", R"([-1])", R"([[]])", R"([[1, 2]])", R"(["a"])", R"([1.5])"})
        EXPECT_FALSE(parse_changes(nlohmann::ordered_json::parse(bad))) << bad;
}

// A save's text from the file at `path`, with `changes` made to a text read from the bytes `read`.
ChangedFile changed_from(
    const std::string& path, std::string_view read, const char* changes, std::size_t piece = std::size_t(4) << 20)
{
    // The digest comes from `read`, not from the file, so a test can pretend that the file changed
    // after it was read. `changes` must be well formed: the parsed result is dereferenced
    // unchecked.
    return ChangedFile(open_regular(FilePath(path)).value(), digest_hex(read),
        *parse_changes(nlohmann::ordered_json::parse(changes)), {}, piece);
}

// `name` becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores.
struct Case {
    const char* name;
    std::string file;
    const char* changes;
    std::optional<std::string> text;                     // none: the save stops
    std::optional<std::string> digest_of = std::nullopt; // the bytes the changes were made to, when not `file`
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the raw bytes of the case.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class ChangedFileTest : public testing::TestWithParam<Case> {
protected:
    ScratchDir dir;
};

TEST_P(ChangedFileTest, GivesTheFileWithItsChangesOrStops)
{
    const Case& c = GetParam();
    const std::string path = dir.write("base.txt", c.file);
    // Small reads cut characters, CR LF pairs and the mark at every place.
    for (std::size_t piece : {1, 2, 3, 7, 1 << 20}) {
        // A walk cannot be rewound, so each read size opens the file afresh.
        ChangedFile changed = changed_from(path, c.digest_of.value_or(c.file), c.changes, piece);
        std::string text;
        // Each piece is copied out at once, because the next call reuses the memory its view
        // points to.
        while (auto more = changed.next())
            text += *more;
        // `next` returns none both at the end and on a stop; only `failure` tells them apart.
        if (c.text) {
            EXPECT_FALSE(changed.failure()) << "piece " << piece << ": " << changed.failure().text();
            EXPECT_EQ(text, *c.text) << "piece " << piece;
        } else {
            EXPECT_TRUE(changed.failure()) << "piece " << piece;
        }
    }
}

// Lengths count UTF-16 units after decoding. In the first case the mark counts for nothing and
// each break for one: 2 + 1 + 2 + 1 + 1 + 1 = 8. An emoji counts two, so "a😀" is 3 units, and `[2,
// [2]]` over "a😀b" ends its first section inside the emoji, with 1 unit left for a width of 2.
INSTANTIATE_TEST_SUITE_P(Cases, ChangedFileTest,
    testing::Values(Case{"unchanged_with_mark_and_every_break",
                        "\xEF\xBB\xBF"
                        "ab\r\ncd\re\n",
                        "[8]", "ab\ncd\ne\n"},
        Case{"inserted_at_start_middle_and_end", "h\xC3\xA9llo\nw\xC3\xB6rld",
            R"([[0, "«"], 5, [1, " "], 5, [0, "»", ""]])", "«h\xC3\xA9llo w\xC3\xB6rld»\n"},
        Case{"four_byte_characters_count_two", "a😀b😀c", R"([3, [1, "B"], 3])", "a😀B😀c"},
        Case{"a_break_of_two_bytes_counts_one", "un\r\ndeux\r\ntrois", R"([3, [4, "DEUX"], 6])", "un\nDEUX\ntrois"},
        Case{"all_removed", "x\r\ny", "[[3]]", ""}, Case{"empty_file_given_text", "", R"([[0, "neuf"]])", "neuf"},
        Case{"change_cutting_a_character", "a😀b", "[2, [2]]", std::nullopt},
        Case{"file_shorter_than_the_changes", "abc", "[5]", std::nullopt},
        Case{"file_longer_than_the_changes", "abcdef", "[3]", std::nullopt},
        Case{"bytes_that_are_not_utf8",
            "ab\xFF"
            "cd",
            "[5]", std::nullopt},
        Case{"same_length_other_bytes", "abce", "[4]", std::nullopt, "abcd"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ChangedFileSave, WritesTheFileFromItselfAndTellsTheNewDigest)
{
    ScratchDir dir;
    const std::string path = dir.write("journal.log", "un\ndeux\n");
    // The sections cover 3 + 4 + 1 = 8 units, the whole text.
    ChangedFile changed = changed_from(path, "un\ndeux\n", R"([3, [4, "DEUX"], 1])");
    Digest written;
    ASSERT_TRUE(write_file(FilePath(path), changed, "UTF-8", false, Eol::Crlf, &written));
    EXPECT_EQ(ScratchDir::read(path), "un\r\nDEUX\r\n");
    // The digest is that of the bytes on disk, CRs included, not of the LF text the walk gives.
    EXPECT_EQ(written.hex(), digest_hex("un\r\nDEUX\r\n"));
}

TEST(ChangedFileSave, LeavesTheFileAsItWasWhenItChangedSinceItWasRead)
{
    ScratchDir dir;
    // Changed on disk behind the editor's back, to a text of the same length.
    const std::string path = dir.write("journal.log", "un\nDIX\n");
    // Both texts have 7 units and the sections cover 3 + 0 + 4, so no length check can object:
    // only the digest compared at the end of the file stops this save.
    ChangedFile changed = changed_from(path, "un\nsix\n", R"([3, [0, "vingt-"], 4])");
    auto refused = write_file(FilePath(path), changed, "windows-1252", false, Eol::Lf);
    ASSERT_FALSE(refused);
    EXPECT_EQ(
        refused.error(), TextError::about(path, "changed", "le fichier d'origine a changé depuis qu'il a été lu"));
    EXPECT_EQ(ScratchDir::read(path), "un\nDIX\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"journal.log"}) << "a temporary file was left";
}

} // namespace
} // namespace uvak::textio
