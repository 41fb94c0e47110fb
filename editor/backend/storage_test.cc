/*
 * Pins down the text that JSON values are stored as, which documents are accepted when read, and
 * how a write creates, replaces or fails. Tables of cases drive the format and reading tests, with
 * the input streamed into a failed expectation to show which row broke. The tests on files share a
 * fixture that gives each one a fresh scratch directory, so no file passes from one test to
 * another.
 */
#include "editor/backend/storage.hh"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "tests/support/scratch_dir.hh"

namespace uvak::storage {
namespace {

// The stored text has two-space indents, object keys sorted by bytes and no newline at the end.
// Empty objects and arrays stay on one line.
TEST(FileText, FollowsTheStoredFormat)
{
    struct Case {
        const char* json;
        const char* stored;
    };
    const Case cases[] = {
        {R"(["/a","/b"])", "[\n  \"/a\",\n  \"/b\"\n]"},
        {R"({})", "{}"},
        {R"([])", "[]"},
        {R"({"b":1,"a":{},"c":[]})", "{\n  \"a\": {},\n  \"b\": 1,\n  \"c\": []\n}"},
        // Byte order: upper case before lower case, and UTF-8 after ASCII.
        {R"({"é":1,"z":2,"Z":3})", "{\n  \"Z\": 3,\n  \"z\": 2,\n  \"é\": 1\n}"},
        {R"({"n":{"y":[1,{"k":null}]}})",
            "{\n  \"n\": {\n    \"y\": [\n      1,\n      {\n        \"k\": null\n      }\n    ]\n  }\n}"},
        {R"([0.1,1.5e300,-2,18446744073709551615,true])",
            "[\n  0.1,\n  1.5e+300,\n  -2,\n  18446744073709551615,\n  true\n]"},
        {R"(["tab\tand\u0001 é/"])", "[\n  \"tab\\tand\\u0001 é/\"\n]"},
        {R"("plain")", "\"plain\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_text(Json::parse(c.json)), c.stored) << c.json;
}

// 2.5e-308 lies just above the smallest normal double. -0.0 compares equal to 0.0, so this
// comparison does not tell the sign of a zero.
TEST(FileText, NumbersReadBackToTheSameValue)
{
    for (double value : {0.1, 1.0 / 3.0, 2.5e-308, 123456.789, -0.0}) {
        auto text = file_text(Json::array({value}));
        EXPECT_EQ(Json::parse(text)[0].get<double>(), value) << text;
    }
}

class StorageFiles : public ::testing::Test {
protected:
    test_support::ScratchDir dir;
    std::filesystem::path root() const { return dir.root(); }
    std::filesystem::path file(const char* name) const { return root() / name; }
    void put(const std::filesystem::path& path, const std::string& bytes)
    {
        // The unnamed stream closes at the end of the statement, so the bytes are in the file
        // before a test reads it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

TEST_F(StorageFiles, ReadJsonAcceptsOneDocumentOnly)
{
    struct Case {
        const char* bytes;
        bool read;
    };
    // "null" is a document, so the test asks has_value() rather than looking at the value. The
    // byte 0xFF never occurs in UTF-8.
    const Case cases[] = {
        {"{\"a\": 1}", true},
        {"  [1, 2]\n\n", true},
        {"null", true},
        {"{\"a\": 1} x", false},
        {"{\"a\": 1}{}", false},
        {"{\"a\": ", false},
        {"", false},
        {"\"\xff\"", false},
    };
    for (const auto& c : cases) {
        put(file("x.json"), c.bytes);
        EXPECT_EQ(read_json(file("x.json")).has_value(), c.read) << c.bytes;
    }
    // A path that is missing and one that is a directory both give nothing.
    EXPECT_FALSE(read_json(file("missing.json")));
    EXPECT_FALSE(read_json(root()));
}

TEST_F(StorageFiles, ReadJsonRefusesDocumentsTooDeepToWriteAgain)
{
    // nested(2, "[", "]") gives "[[0]]".
    auto nested = [](int depth, const char* open, const char* close) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        text += "0";
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    // Arrays and objects are held to the same limit: exactly json_depth_limit levels are read and
    // survive a write, one more is refused.
    for (auto [open, close] : {std::pair{"[", "]"}, std::pair{"{\"a\":", "}"}}) {
        put(file("preferences.json"), nested(json_depth_limit, open, close));
        auto value = read_json(file("preferences.json"));
        ASSERT_TRUE(value) << open;
        EXPECT_EQ(parse_json(file_text(*value)), value) << open;
        put(file("preferences.json"), nested(json_depth_limit + 1, open, close));
        EXPECT_FALSE(read_json(file("preferences.json"))) << open;
    }
    // Such a file overflowed the stack when its value was written again or sent to the page.
    put(file("preferences.json"), nested(100'000, "[", "]"));
    // An unreadable preferences file counts as an empty object.
    EXPECT_EQ(prefs_load(root()), Json::object());
}

TEST_F(StorageFiles, WriteJsonCreatesFoldersAndReplacesTheFile)
{
    auto target = root() / "a" / "b" / "prefs.json";
    // A Failure tests true when something went wrong, so ASSERT_FALSE asks for success.
    ASSERT_FALSE(write_json(target, Json::parse(R"({"z":1,"a":2})")));
    EXPECT_EQ(read_json(target), Json::parse(R"({"a":2,"z":1})"));
    ASSERT_FALSE(write_json(target, Json::array()));
    EXPECT_EQ(test_support::ScratchDir::read(target), "[]");
}

TEST_F(StorageFiles, WriteJsonFailuresName)
{
    // A file where a folder must be created: the system's text alone.
    put(file("plain"), "x");
    EXPECT_EQ(
        write_json(file("plain") / "sub" / "p.json", Json::object()), base::Failure("Not a directory (os error 20)"));

    // The file itself cannot be replaced: its path, " : " and the system's text.
    std::filesystem::create_directory(file("taken.json"));
    put(file("taken.json") / "inside", "x");
    auto failure = write_json(file("taken.json"), Json::object());
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure.text().starts_with(file("taken.json").string() + " : ")) << failure.text();
    // The 3 is the length of " : ", so some system text must follow it.
    EXPECT_GT(failure.text().size(), file("taken.json").string().size() + 3) << failure.text();
}

} // namespace
} // namespace uvak::storage
