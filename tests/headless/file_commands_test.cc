// read_text, write_text and stat_files through the harness: the router's decoding, the codec's
// records and errors as the page receives them, with real files.
#include <algorithm>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/headless/headless_client.hh"
#include "tests/support/scratch_dir.hh"

namespace uvak::headless {
namespace {

using test_support::ScratchDir;

// The temporary stream is flushed and closed at the end of the statement, so the harness, a
// separate process, finds the whole file once this returns. An existing file is truncated, and a
// failed open or write is not reported here.
void put(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// `home` has to stay declared before `harness`: the harness is started with its path, and
// destruction in reverse order ends that process before the directory it works in is removed.
class FileCommands : public ::testing::Test {
protected:
    TempHome home;
    Harness harness{home.path()};
    std::filesystem::path file(const std::string& name) const { return home.path() / name; }
};

TEST_F(FileCommands, ReadTextWithOnlyAPathDetectsAndReportsTheRecord)
{
    // Each line is 7 bytes: "été" takes 5 in UTF-8 and "hiver" 5, but the first has only 3
    // characters. So 5 + 2 and 5 + 2 give the size of 14 below, which counts the bytes on disk
    // with their CRLFs and not the text handed to the page.
    put(file("a.txt"), "été\r\nhiver\r\n");
    auto r = harness.call("read_text", {{"path", file("a.txt").string()}});
    ASSERT_TRUE(r.ok) << r.value.dump();
    std::vector<std::string> keys;
    for (auto& [k, v] : r.value.items())
        keys.push_back(k);
    // Json is an ordered type, so this compares the order of the keys as well as their names. It
    // also shows that an ordinary small file gets neither a `leftover` nor a `digest` key.
    EXPECT_EQ(
        keys, (std::vector<std::string>{"text", "encoding", "bom", "eol", "mixed_eol", "lossy", "stat", "readonly"}));
    EXPECT_EQ(r.value["text"], "été\nhiver\n");
    EXPECT_EQ(r.value["encoding"], "UTF-8");
    EXPECT_EQ(r.value["eol"], "crlf");
    EXPECT_EQ(r.value["stat"]["size"], 14);
    EXPECT_EQ(r.value["stat"]["exists"], true);

    // Explicit nulls are the same as absent keys.
    auto again =
        harness.call("read_text", {{"path", file("a.txt").string()}, {"encoding", nullptr}, {"force", nullptr}});
    EXPECT_EQ(again.value, r.value);
}

TEST_F(FileCommands, ErrorsReachThePageAsTextErrorObjects)
{
    // The length is given because the bytes hold a NUL; built from the literal alone, the string
    // would stop after two bytes.
    put(file("bin"), std::string("\x01\x02\x00\x03", 4));
    put(file("ok.txt"), "x");
    struct Case {
        Json args;
        std::string code;
        std::string message;
    };
    // The encoding's name comes back untrimmed, hence the two spaces after the colon. The last
    // case has two errors at once, a missing file and an unknown encoding, and fixes which one is
    // answered: the missing file.
    const Case cases[] = {
        {{{"path", file("missing.txt").string()}}, "notfound",
            "« " + file("missing.txt").string() + " » : fichier introuvable"},
        {{{"path", home.path().string()}}, "folder", "« " + home.path().string() + " » est un dossier."},
        {{{"path", file("bin").string()}}, "binary", "Ce fichier n'est pas un fichier texte (fichier binaire)."},
        {{{"path", file("ok.txt").string()}, {"encoding", " klingon "}}, "encoding", "Encodage inconnu :  klingon "},
        {{{"path", file("missing.txt").string()}, {"encoding", "klingon"}}, "notfound",
            "« " + file("missing.txt").string() + " » : fichier introuvable"},
    };
    for (const auto& c : cases) {
        auto r = harness.call("read_text", c.args);
        ASSERT_FALSE(r.ok) << c.args.dump();
        // Comparing the dumped text pins the order, `code` before `message`, and leaves no room
        // for a further key.
        EXPECT_EQ(r.value.dump(), Json({{"code", c.code}, {"message", c.message}}).dump()) << c.args.dump();
    }
}

// A named pipe without a writer, a socket and a device are answered at once, and the worker that
// answered is free again: the call after them is answered too.
TEST_F(FileCommands, PipesSocketsAndDevicesAreRefusedWithoutBlockingAWorker)
{
    const std::string pipe = file("pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::string socket = file("socket").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, because the name needs a terminating NUL: copy() adds none, and the zeroed
    // `address` supplies it only if a byte is left over.
    ASSERT_LT(socket.size(), sizeof address.sun_path);
    socket.copy(address.sun_path, socket.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding is what creates the socket's entry in the directory, and the entry stays after the
    // descriptor is closed, so the harness meets a socket file that nobody serves.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);

    const std::string kind =
        " n'est pas un fichier ordinaire (tube nommé, socket ou périphérique) : UvakText ne peut pas ";
    for (const std::string& path : {pipe, socket, std::string("/dev/null")}) {
        // Opening a pipe for reading normally waits for a writer. If the command did that, call()
        // would run into its time limit and fail the test instead of giving an error record.
        auto read = harness.call("read_text", {{"path", path}});
        ASSERT_FALSE(read.ok) << path;
        EXPECT_EQ(read.value.dump(),
            Json({{"code", "special"}, {"message", "« " + path + " »" + kind + "l'ouvrir."}}).dump());
        auto write = harness.call(
            "write_text", {{"path", path}, {"text", "a"}, {"encoding", "UTF-8"}, {"bom", false}, {"eol", "lf"}});
        ASSERT_FALSE(write.ok) << path;
        EXPECT_EQ(write.value.dump(),
            Json({{"code", "special"}, {"message", "« " + path + " »" + kind + "y enregistrer."}}).dump());
    }
    struct stat st;
    // lstat looks at the entry itself: a write that put a regular file in the pipe's place would
    // answer no error on the disk, but would show here.
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    put(file("after.txt"), "encore");
    EXPECT_EQ(harness.call("read_text", {{"path", file("after.txt").string()}}).value["text"], "encore");
}

TEST_F(FileCommands, WriteTextDecodesEveryArgumentBeforeTouchingTheDisk)
{
    const std::string path = file("new.txt").string();
    struct Case {
        Json args;
        std::string error;
    };
    // Each case has a single bad argument among good ones: a missing key, a value in the wrong
    // case and a wrong type. These errors come from the decoding and are plain strings, unlike the
    // code and message objects of the file errors.
    const Case cases[] = {
        {{{"path", path}, {"text", "a"}, {"encoding", "UTF-8"}, {"eol", "lf"}},
            "invalid args `bom` for command `write_text`: command write_text missing required key bom"},
        {{{"path", path}, {"text", "a"}, {"encoding", "UTF-8"}, {"bom", false}, {"eol", "LF"}},
            "invalid args `eol` for command `write_text`: unknown variant `LF`, expected one of `lf`, `crlf`, `cr`"},
        {{{"path", path}, {"text", 1}, {"encoding", "UTF-8"}, {"bom", false}, {"eol", "lf"}},
            "invalid args `text` for command `write_text`: invalid type: integer `1`, expected a string"},
    };
    for (const auto& c : cases) {
        auto r = harness.call("write_text", c.args);
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.value, c.error);
    }
    // The path did not exist before the calls, so even an empty file left by a refused write would
    // be noticed.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(FileCommands, LegacyRoundTripThroughBothCommands)
{
    const std::string path = file("legacy.txt").string();
    auto w = harness.call("write_text",
        {{"path", path}, {"text", "Noël €\nfin"}, {"encoding", "windows-1252"}, {"bom", true}, {"eol", "crlf"}});
    ASSERT_TRUE(w.ok) << w.value.dump();
    // In windows-1252 every character here is one byte: 6 for "Noël €", 2 for the CRLF and 3 for
    // "fin" make 11. Nothing is added for `bom`, although it is true, since this encoding has no
    // byte order mark.
    EXPECT_EQ(w.value["size"], 11);
    EXPECT_EQ(ScratchDir::read(path), "No\xEBl \x80\r\nfin");

    auto r = harness.call("read_text", {{"path", path}, {"encoding", "windows-1252"}});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value["text"], "Noël €\nfin");
    EXPECT_EQ(r.value["encoding"], "windows-1252");
    // The write's reply is the same stat record that a later read gives, so a caller can keep it
    // to recognise the file it has just saved.
    EXPECT_EQ(r.value["stat"], w.value);

    // "ā" has no place in windows-1252. The error names the character and its line, counted from
    // 1, and the bytes of the earlier save must still be there: the text is refused before the
    // file is changed.
    auto refused = harness.call(
        "write_text", {{"path", path}, {"text", "a\nā"}, {"encoding", "windows-1252"}, {"bom", false}, {"eol", "lf"}});
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.value["code"], "unmappable");
    EXPECT_EQ(refused.value["ch"], "ā");
    EXPECT_EQ(refused.value["line"], 2);
    EXPECT_EQ(ScratchDir::read(path), "No\xEBl \x80\r\nfin");
}

// A save cut short left its recovery copy: the file opens as it is on disk and the record names
// the copy by its full path; the next save goes on, and once it is done no copy is left.
TEST_F(FileCommands, ALeftRecoveryCopyIsNamedByReadTextAndGivesWayToWriteText)
{
    put(file("f.txt"), "half of the");
    // g.txt is a second name for the same file, not a copy. It serves twice: it must not be told
    // of a recovery copy made for f.txt, and it later shows how the save was written.
    std::filesystem::create_hard_link(file("f.txt"), file("g.txt"));
    put(file(".f.txt.uvaktext-recovery"), "half of the text, whole");
    std::filesystem::create_directory(file("links"));
    std::filesystem::create_symlink("../f.txt", file("links") / "l.txt");
    // Both the direct path and the one through the link must lead to this one resolved name; for
    // l.txt the copy is thus looked for beside the link's target and not in `links`.
    const std::string copy = std::filesystem::canonical(file(".f.txt.uvaktext-recovery")).string();

    for (const auto& path : {file("f.txt"), file("links") / "l.txt"}) {
        auto r = harness.call("read_text", {{"path", path.string()}});
        ASSERT_TRUE(r.ok) << r.value.dump();
        EXPECT_EQ(r.value["text"], "half of the");
        EXPECT_EQ(r.value["leftover"], copy) << path;
    }
    auto other = harness.call("read_text", {{"path", file("g.txt").string()}});
    EXPECT_FALSE(other.value.contains("leftover")) << "the copy belongs to the name that was saved";

    auto saved = harness.call("write_text",
        {{"path", file("f.txt").string()}, {"text", "newer"}, {"encoding", "UTF-8"}, {"bom", false}, {"eol", "lf"}});
    ASSERT_TRUE(saved.ok) << saved.value.dump();
    auto clean = harness.call("read_text", {{"path", file("f.txt").string()}});
    EXPECT_FALSE(clean.value.contains("leftover")) << clean.value.dump();
    // The new text shows under the other hard link too, so the save wrote into the existing file.
    // Renaming a new file over f.txt would have left g.txt with "half of the".
    EXPECT_EQ(ScratchDir::read(file("g.txt")), "newer");
}

// A large file edited a little is saved from the file and its changes; the reply's digest lets the next
// save do the same. A file changed behind the editor's back answers "changed" and is left as it is.
TEST_F(FileCommands, WriteChangesSavesALargeFileFromItsChanges)
{
    // The text grows to just over 5 MiB, and each line carries its own offset, so a piece copied
    // from the wrong place would change the result. It is pure ASCII, which makes its size in
    // bytes also its count of characters.
    std::string text;
    while (text.size() < (5u << 20))
        text += "ligne de journal numero " + std::to_string(text.size()) + "\n";
    const std::string path = file("journal.log").string();
    put(path, text);
    auto opened = harness.call("read_text", {{"path", path}, {"force", true}});
    ASSERT_TRUE(opened.ok) << opened.value.dump().substr(0, 200);
    ASSERT_TRUE(opened.value["digest"].is_string());
    // `path` and `base` are the same file here: the unchanged parts are taken from the very file
    // being saved. In `changes` a number keeps that many characters, and an array gives a count to
    // replace followed by the lines put in their place.
    const auto save = [&](const Json& digest, const Json& changes, const std::string& eol, Json progress = nullptr) {
        return harness.call("write_changes",
            {{"path", path}, {"base", path}, {"digest", digest}, {"changes", changes}, {"encoding", "UTF-8"},
                {"bom", false}, {"eol", eol}, {"progress", progress}});
    };

    // Empties the queue, so that the events counted below all come from the save that follows.
    harness.take_events();
    auto first = save(
        opened.value["digest"], Json::array({Json::array({0, "début"}), text.size()}), "lf", Json{{"channel", "c1"}});
    ASSERT_TRUE(first.ok) << first.value.dump();
    // Its progress went to its own channel, a hundredth at a time at most, up to the whole file.
    std::vector<std::uint64_t> done;
    for (const auto& event : harness.take_events())
        if (event.name == "bridge.channel") {
            EXPECT_EQ(event.payload["channel"], "c1");
            EXPECT_EQ(event.payload["total"], text.size());
            done.push_back(event.payload["done"]);
        }
    ASSERT_FALSE(done.empty());
    // Steps of a hundredth from 0 to 100 make 101 reports at most.
    EXPECT_LE(done.size(), 101u);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), text.size());
    EXPECT_EQ(ScratchDir::read(path), "début" + text);
    // "début" is 5 characters but 6 bytes in UTF-8. The stat counts bytes, hence + 6, while the
    // next save keeps text.size() + 5 characters.
    EXPECT_EQ(first.value["stat"]["size"], text.size() + 6);
    ASSERT_TRUE(first.value["digest"].is_string());

    // The file is not read again in between: the first save's digest is enough. The two inserted
    // lines "fin" and "" are joined by one line break, which appends "fin\n".
    auto second = save(first.value["digest"], Json::array({text.size() + 5, Json::array({0, "fin", ""})}), "crlf");
    ASSERT_TRUE(second.ok) << second.value.dump();
    // Changing `eol` applies to the whole file, the kept parts included, so every LF of the
    // expected text becomes CRLF and not just the inserted one.
    std::string crlf;
    for (char c : "début" + text + "fin\n")
        c == '\n' ? crlf += "\r\n" : crlf += c;
    EXPECT_EQ(ScratchDir::read(path), crlf);

    // The first save's digest no longer holds: nothing is written.
    auto stale = save(first.value["digest"], Json::array({text.size() + 5, Json::array({0, "!"})}), "lf");
    ASSERT_FALSE(stale.ok);
    EXPECT_EQ(stale.value["code"], "changed") << stale.value.dump();
    EXPECT_EQ(ScratchDir::read(path), crlf);
}

TEST_F(FileCommands, StatFilesAnswersOneRecordPerPathInOrder)
{
    put(file("s.txt"), "12345");
    auto r = harness.call("stat_files", {{"paths", Json::array()}});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value, Json::array());

    r = harness.call("stat_files", {{"paths", {file("nope").string(), file("s.txt").string()}}});
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.value.size(), 2u);
    // A missing path gets a record of its own with zeros instead of failing the call, so the
    // answers stay aligned with the paths asked for.
    EXPECT_EQ(r.value[0].dump(), R"({"exists":false,"mtime":0,"size":0})");
    EXPECT_EQ(r.value[1]["size"], 5);
    // The bound tells milliseconds from seconds: a present-day time in seconds is about a thousand
    // times smaller and would fail.
    EXPECT_GT(r.value[1]["mtime"].get<std::uint64_t>(), 1'600'000'000'000u);
}

} // namespace
} // namespace uvak::headless
