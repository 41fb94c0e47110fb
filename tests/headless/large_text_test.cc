// Whole documents through the harness's line protocol: a text of tens of MiB is written into its reply
// line from its buffer and taken out of its request line in place; it must come back byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "tests/headless/headless_client.hh"
#include "tests/support/scratch_dir.hh"

namespace uvak::headless {
namespace {

using test_support::ScratchDir;

// About `size` bytes of text with what JSON escapes, NUL, a line separator, and an astral character
// across every 4 MiB boundary, cut after its first, second or third byte in turn.
std::string large_text(std::size_t size)
{
    const std::string line = "Élise écrit \"ceci\" \\ cela\t\x01 \u2028 fin\n";
    const std::size_t step = std::size_t(4) << 20;
    std::string text;
    text.reserve(size + 64);
    for (std::size_t boundary = step, k = 1; text.size() < size; boundary += step, k = k % 3 + 1) {
        while (text.size() + line.size() < boundary - k)
            text += line;
        text.append(boundary - k - text.size(), 'x');
        text += "😀";
    }
    text += std::string("\0\n", 2);
    return text;
}

std::string crlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

TEST(LargeText, FiftyMebibytesRoundTripByteForByte)
{
    TempHome home;
    Harness harness(home.path());
    const auto file = home.path() / "grand.txt";
    const std::string text = large_text(std::size_t(50) << 20);
    const auto limit = std::chrono::seconds(120);

    auto written = harness.call("write_text",
        {{"path", file.string()}, {"text", text}, {"encoding", "UTF-8"}, {"bom", false}, {"eol", "crlf"}}, "main",
        limit);
    ASSERT_TRUE(written.ok) << written.value.dump().substr(0, 300);
    const std::string expected = crlf(text);
    EXPECT_TRUE(ScratchDir::read(file) == expected) << "the bytes on disk differ";
    EXPECT_EQ(written.value["size"], expected.size());

    auto read = harness.call("read_text", {{"path", file.string()}, {"force", true}}, "main", limit);
    ASSERT_TRUE(read.ok) << read.value.dump().substr(0, 300);
    EXPECT_TRUE(read.value["text"].get_ref<const std::string&>() == text) << "the text read back differs";
    EXPECT_EQ(read.value["eol"], "crlf");
    EXPECT_EQ(read.value.begin().key(), "text") << "the record keeps its order";
}

TEST(LargeText, ABrokenTextInALargeLineIsRefusedAndNothingIsWritten)
{
    TempHome home;
    Harness harness(home.path());
    const auto file = home.path() / "garde.txt";
    std::ofstream(file, std::ios::binary) << "intact";
    // A lone surrogate has no UTF-8 form: the line is refused as a parser refuses it.
    std::string text(3 << 20, 'a');
    text += "\\ud800";
    auto r = harness.call("write_text",
        {{"path", file.string()}, {"text", "placeholder"}, {"encoding", "UTF-8"}, {"bom", false}, {"eol", "lf"}},
        "main", std::chrono::seconds(60), [&text](std::string& line) {
            auto at = line.find("placeholder");
            line.replace(at, 11, text);
        });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, "requête illisible");
    EXPECT_EQ(ScratchDir::read(file), "intact");
}

TEST(LargeText, RequestsSentTogetherAreReadWholeWhateverTheirSizes)
{
    // Small and large requests in one stream, as a client that does not wait for replies sends them: a
    // large line begun after others, two of them back to back, and a last line without its end. The
    // requests run side by side, so none of them reads what another writes.
    TempHome home;
    const auto first = home.path() / "premier.txt";
    const auto second = home.path() / "second.txt";
    const auto third = home.path() / "troisieme.txt";
    const std::string text_c = large_text(std::size_t(5) << 20);
    std::ofstream(third, std::ios::binary) << text_c;
    const std::string text_a = large_text(std::size_t(6) << 20);
    const std::string text_b = large_text(std::size_t(9) << 20) + "fin";
    auto line = [](int id, const std::string& cmd, const Json& args) {
        return Json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump();
    };
    auto write = [](const std::filesystem::path& path, const std::string& text) {
        return Json{{"path", path.string()}, {"text", text}, {"encoding", "UTF-8"}, {"bom", false}, {"eol", "lf"}};
    };
    const auto input = home.path() / "requests.jsonl";
    const auto output = home.path() / "replies.jsonl";
    std::ofstream(input, std::ios::binary) << line(1, "app_info", Json::object()) << "\n"
                                           << line(2, "write_text", write(first, text_a)) << "\n"
                                           << line(3, "write_text", write(second, text_b)) << "\n"
                                           << line(4, "stat_files", {{"paths", {third.string()}}}) << "\n"
                                           << line(5, "read_text", {{"path", third.string()}, {"force", true}});
    const std::string command = "HOME='" + home.path().string() + "' XDG_CONFIG_HOME='" + home.path().string() +
        "/.config' '" + harness_program() + "' < '" + input.string() + "' > '" + output.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::map<int, Json> replies;
    std::ifstream in(output, std::ios::binary);
    for (std::string reply; std::getline(in, reply);) {
        Json value = Json::parse(reply);
        if (value.contains("id"))
            replies[value["id"].get<int>()] = value;
    }
    ASSERT_EQ(replies.size(), 5u);
    for (const auto& [id, reply] : replies)
        EXPECT_TRUE(reply.contains("ok")) << id << " " << reply.dump().substr(0, 200);
    EXPECT_TRUE(ScratchDir::read(first) == text_a) << "the first text on disk differs";
    EXPECT_TRUE(ScratchDir::read(second) == text_b) << "the second text on disk differs";
    EXPECT_EQ(replies[4]["ok"][0]["size"], text_c.size());
    EXPECT_TRUE(replies[5]["ok"]["text"] == text_c) << "the text read back differs";
}

} // namespace
} // namespace uvak::headless
