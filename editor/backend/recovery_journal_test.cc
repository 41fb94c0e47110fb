/*
 * Checks the journal reader against damaged and intact byte strings, and checks the format example
 * in the header's comment against what the code writes. Small builders put a sample journal
 * together from journal_header and journal_record, and the first test cuts or alters it to reach
 * the kinds of damage. The last test parses the example's hex out of the source text, so a change
 * to the format has to be made in both places to pass.
 */
#include "editor/backend/recovery_journal.hh"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace uvak::recovery {
namespace {

// The time of 5 lies below the times that sample gives its batches, so a test can tell the latest
// time from the first.
std::string meta(std::string_view title)
{
    return Json{{"title", title}, {"time", 5}}.dump();
}

std::string changes(std::string_view set, std::uint64_t time, std::uint64_t length)
{
    return R"({"time":)" + std::to_string(time) + R"(,"length":)" + std::to_string(length) + R"(,"changes":[)" +
        std::string(set) + "]}";
}

// A journal of a base "abc", then two batches of changes.
std::string sample()
{
    return journal_header() + journal_record(Kind::Meta, meta("notes")) + journal_record(Kind::Text, "abc") +
        journal_record(Kind::Changes, changes("[3,[0,\"d\"]]", 10, 4)) +
        journal_record(Kind::Changes, changes("[4,[0,\"e\"]]", 20, 5));
}

std::string with_byte(std::string bytes, std::size_t at, char value)
{
    bytes[at] = value;
    return bytes;
}

TEST(ReadJournal, KeepsEverythingUpToTheDamage)
{
    const std::string whole = sample();
    // Offset at which the last record starts: building that record again with the same arguments
    // gives its size. Cases that damage or replace only this record expect one change set and a
    // length of 4, from the batch that is left.
    const std::size_t last = whole.size() - journal_record(Kind::Changes, changes("[4,[0,\"e\"]]", 20, 5)).size();
    std::string version = whole;
    version[journal_magic.size()] = 2;
    const std::string huge_text(9 << 20, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        Damage damage;
        std::size_t changes;
        std::optional<std::uint64_t> length;
    };
    // The byte altered in the base is the a of abc: the 14 in its offset is the document record's
    // kind byte, the base's 12 bytes of frame and its kind byte. The checksum then fails before
    // the base is taken, so the changes after it are not reached.
    const Case cases[] = {
        {"whole", whole, Damage::None, 2, 5},
        {"empty", "", Damage::Empty, 0, {}},
        {"header cut short", whole.substr(0, 5), Damage::Empty, 0, {}},
        {"not a journal", "hello, world, not a journal", Damage::Foreign, 0, {}},
        {"unknown version", version, Damage::Version, 0, {}},
        {"last record torn in its payload", whole.substr(0, whole.size() - 3), Damage::Torn, 1, 4},
        {"last record torn in its length", whole.substr(0, last + 2), Damage::Torn, 1, 4},
        {"bad checksum in the last record", with_byte(whole, whole.size() - 2, '9'), Damage::Checksum, 1, 4},
        {"bad checksum in the base", with_byte(whole, header_size + record_overhead + meta("notes").size() + 14, 'X'),
            Damage::Checksum, 0, {}},
        {"length past any text", whole.substr(0, last) + std::string("\xff\xff\xff\xff", 4) + std::string(8, '\0'),
            Damage::Malformed, 1, 4},
        {"checksum right, content not JSON", whole.substr(0, last) + journal_record(Kind::Changes, "{not json"),
            Damage::Malformed, 1, 4},
        {"unknown kind", whole.substr(0, last) + journal_record(Kind('Z'), "{}"), Damage::Malformed, 1, 4},
        {"changes before any base", journal_header() + journal_record(Kind::Changes, changes("[0,[0,\"a\"]]", 1, 1)),
            Damage::Malformed, 0, {}},
        {"huge base", journal_header() + journal_record(Kind::Text, huge_text), Damage::None, 0, {}},
    };
    for (const auto& c : cases) {
        const Journal journal = read_journal(c.bytes);
        EXPECT_EQ(journal.damage, c.damage) << c.name;
        EXPECT_EQ(journal.changes.size(), c.changes) << c.name;
        EXPECT_EQ(journal.length, c.length) << c.name;
        EXPECT_LE(journal.whole, c.bytes.size()) << c.name;
        // What was whole reads again without damage: appending there continues the journal.
        if (journal.whole > 0)
            EXPECT_EQ(read_journal(std::string_view(c.bytes).substr(0, journal.whole)).damage, Damage::None) << c.name;
    }
}

TEST(ReadJournal, TakesTheBaseTheLatestRecordAndTheLatestTime)
{
    const Journal journal = read_journal(sample());
    ASSERT_EQ(journal.base, Kind::Text);
    EXPECT_EQ(journal.text, "abc");
    EXPECT_EQ((*journal.meta)["title"], "notes");
    EXPECT_EQ(journal.time, 20u);
    EXPECT_EQ(journal.changes[1], Json::parse("[4,[0,\"e\"]]"));

    // A new base drops the changes made before it; a file base holds no text.
    const std::string rebased = sample() + journal_record(Kind::Meta, meta("renamed")) +
        journal_record(Kind::File, R"({"path":"/f","encoding":"UTF-8","stat":{"mtime":1,"size":2}})");
    // The document record ahead of the new base survives it: take resets only the text, the
    // changes and the length.
    const Journal again = read_journal(rebased);
    EXPECT_EQ(again.base, Kind::File);
    EXPECT_TRUE(again.text.empty());
    EXPECT_TRUE(again.changes.empty());
    EXPECT_EQ(again.file["path"], "/f");
    EXPECT_EQ((*again.meta)["title"], "renamed");
}

// The example written at the top of the journal's header, as bytes.
std::string documented_example()
{
    // If the header cannot be opened, no line is read and the empty result fails the comparison in
    // the test that calls this.
    std::ifstream in(UVAK_SOURCE_DIR "/editor/backend/recovery_journal.hh");
    std::string line;
    std::string bytes;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line == "// example begins" || line == "// example ends") {
            inside = line == "// example begins";
            continue;
        }
        if (!inside)
            continue;
        // Drops the two slashes. substr throws on a line shorter than that, so an empty line may
        // not stand between the markers.
        std::istringstream words(line.substr(2));
        // Reading a line ends at the first word of another shape: 4d followed by "kind 'M'" gives
        // the one byte 0x4d. A description must not open with two hex digits, or they would be
        // read as a byte.
        std::string word;
        // Two hex digits a byte; what follows them on the line describes them.
        while (words >> word && word.size() == 2 && std::isxdigit(std::uint8_t(word[0])) &&
            std::isxdigit(std::uint8_t(word[1])))
            bytes.push_back(char(std::stoi(word, nullptr, 16)));
    }
    return bytes;
}

std::string hex_lines(std::string_view bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char word[4];
        std::snprintf(word, sizeof word, "%02x", unsigned(std::uint8_t(bytes[i])));
        // Lays the bytes out as the header's example does, 16 to a line after the slashes, so a
        // failed comparison prints lines that can be compared with it or copied there.
        out += (i % 16 == 0 ? "\n//  " : "") + std::string(" ") + word;
    }
    return out;
}

TEST(ReadJournal, TheDocumentedExampleIsWhatTheCodeWritesAndReads)
{
    // The payloads are fixed strings because the checksum covers their exact bytes: another key
    // order or an added space would change it.
    const std::string written = journal_header() +
        journal_record(Kind::Meta, R"({"title":"notes","time":1767225600000})") + journal_record(Kind::Text, "abc") +
        journal_record(Kind::Changes, R"({"time":1767225601000,"length":4,"changes":[[3,[0,"d"]]]})");
    const std::string documented = documented_example();
    EXPECT_EQ(documented, written) << "the code writes:" << hex_lines(written);

    const Journal journal = read_journal(documented);
    EXPECT_EQ(journal.damage, Damage::None);
    EXPECT_EQ(journal.whole, documented.size());
    EXPECT_EQ(journal.version, 1u);
    EXPECT_EQ((*journal.meta)["title"], "notes");
    ASSERT_EQ(journal.base, Kind::Text);
    EXPECT_EQ(journal.text, "abc");
    ASSERT_EQ(journal.changes.size(), 1u);
    EXPECT_EQ(journal.changes[0], Json::parse(R"([3,[0,"d"]])"));
    EXPECT_EQ(journal.length, 4u);
    EXPECT_EQ(journal.time, 1767225601000u);
}

} // namespace
} // namespace uvak::recovery
