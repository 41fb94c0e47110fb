/*
 * Exercises the reading of files on real files in a scratch directory: encoding detection and
 * labels, line endings, size limits, refusals, permissions, names that are not UTF-8, leftovers of
 * saves and digests. Most tests write bytes, read them back through the fixture's helper and
 * compare the fields of the record; those about failures call the reader directly and compare the
 * error's code or message. Cases that could hang or need another user run inside helpers that
 * bound the time or drop the privileges.
 */
#include "editor/backend/textio/read.hh"

#include "editor/backend/textio/digest.hh"
#include "editor/backend/textio/in_place.hh"
#include "tests/support/scratch_dir.hh"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace uvak::textio {
namespace {

using test_support::as_nobody;
using test_support::nobody_gid;
using test_support::nobody_uid;
using test_support::ScratchDir;
using test_support::within_bound;

using namespace std::string_literals;

// Each test gets its own instance, and so its own scratch directory: file names may repeat from
// one test to the next.
class ReadFile : public testing::Test {
protected:
    ScratchDir dir;

    // For files expected to open, without `force`. A failure is recorded with its message and an
    // empty record returned, so the test goes on and its later comparisons may fail as well.
    Opened open_ok(const std::string& name, std::string_view bytes, std::optional<std::string_view> label = {})
    {
        base::Result<Opened, TextError> r = read_file(dir.write(name, bytes), label, false);
        if (!r) {
            ADD_FAILURE() << r.error().message;
            return {};
        }
        return std::move(r).value();
    }

    // Writes `head`, then stretches the file to `size`; the system reads the added part as zeros
    // without storing it, so a file beyond 1 GiB costs almost no disk space.
    std::string sparse(const std::string& name, off_t size, std::string_view head = {})
    {
        const std::string path = dir.write(name, head);
        if (::truncate(path.c_str(), size) != 0)
            ADD_FAILURE() << "truncate " << path;
        return path;
    }
};

// `lossy` comes last with a default, so that only the rows that lose something spell it out.
struct DetectCase {
    std::string bytes;
    const char* encoding;
    std::string text;
    bool bom;
    bool lossy = false;
};

TEST_F(ReadFile, DetectsTheEncoding)
{
    // A mark on its own gives an empty text with `bom` set. ABCD without a mark is eight bytes,
    // enough for the UTF-16 test, which must also tell the two byte orders apart by the side the
    // zeros are on.
    const DetectCase cases[] = {
        {"", "UTF-8", "", false},
        {"\xEF\xBB\xBF", "UTF-8", "", true},
        {"\xEF\xBB\xBF"
         "été",
            "UTF-8", "été", true},
        {"\xFF\xFE"
         "A\0"s,
            "UTF-16LE", "A", true},
        {"\xFE\xFF\0A"s, "UTF-16BE", "A", true},
        {"\xFF\xFE"s, "UTF-16LE", "", true},
        {"A\0B\0C\0D\0"s, "UTF-16LE", "ABCD", false},
        {"\0A\0B\0C\0D"s, "UTF-16BE", "ABCD", false},
        {"A\0B\0C"s, "UTF-16LE", "ABC", false, true},
        {"plain ascii\n", "UTF-8", "plain ascii\n", false},
        {"\xE2\x82\xAC 5", "UTF-8", "€ 5", false},
    };
    for (const DetectCase& c : cases) {
        // The rows share one file name, so the bytes are printed, escaped, to tell which row
        // failed.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const Opened opened = open_ok("detect.txt", c.bytes);
        EXPECT_EQ(opened.encoding, c.encoding);
        EXPECT_EQ(opened.text, c.text);
        EXPECT_EQ(opened.bom, c.bom);
        EXPECT_EQ(opened.lossy, c.lossy);
    }
}

// Three bytes are too few for the UTF-16 test, and E9 followed by `t` breaks UTF-8, so the choice
// falls through to the guess.
TEST_F(ReadFile, InvalidUtf8GoesToTheLegacyGuess)
{
    // The Latin-1 bytes of "été": which single-byte encoding the detector names is its own choice.
    const Opened opened = open_ok("ete.txt", "\xE9t\xE9");
    EXPECT_EQ(opened.text, "été");
    EXPECT_FALSE(opened.lossy);
    EXPECT_TRUE(opened.encoding.starts_with("windows-125") || opened.encoding.starts_with("ISO-8859-"))
        << opened.encoding;
    EXPECT_TRUE(Codec::parse(opened.encoding)); // the name reads back as a label for saving
}

TEST_F(ReadFile, EmptyFileIsPristineUtf8)
{
    const Opened opened = open_ok("empty.txt", "");
    // The fields left out keep their defaults: no leftover, no digest, nothing rewritten. A text
    // without breaks counts as LF and not mixed. The metadata is read a second time here, so
    // nothing may touch the file in between.
    EXPECT_EQ(opened, (Opened{"", "UTF-8", false, Eol::Lf, false, false, stat(dir.path("empty.txt")), false}));
    EXPECT_TRUE(opened.stat.exists);
}

TEST_F(ReadFile, RefusesBinaryContentWithoutALabel)
{
    // Three bytes are too few for the UTF-16 test; the NUL makes them binary.
    for (const std::string& bytes : {"A\0B"s, std::string(90, 'a') + std::string(10, '\x01') + '\x02'}) {
        base::Result<Opened, TextError> r = read_file(dir.write("bin", bytes), {}, false);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), TextError::binary());
    }
    // Marks the threshold from below: 10 control bytes in 100, exactly 10 %, are still text, while
    // the 11 in 101 above, about 10.9 %, are refused.
    std::string ten(90, 'a');
    ten += std::string(10, '\x01');
    EXPECT_EQ(open_ok("ten.txt", ten).text, ten);
    // With a label there is no binary test.
    EXPECT_EQ(open_ok("bin", "A\0B"s, "utf-8").text, "A\0B"s);
}

struct LabelCase {
    const char* label;
    std::string bytes;
    const char* encoding;
    std::string text;
    bool bom;
    bool lossy;
};

// A label rules out detection altogether: even bytes that do not fit it are decoded with it, and
// the loss is reported instead of another codec being tried.
TEST_F(ReadFile, ALabelChoosesTheCodecAndSkipsOnlyItsOwnMark)
{
    // FE FF is not the mark of UTF-16LE, which reads it as the unit FFFE and keeps it. The
    // single-byte codecs have no mark, so EF BB BF becomes three letters and signs. Under utf-8
    // each E9 is a fault of its own, hence two replacement characters around the `t`. ISO-8859-1
    // must keep its own name and not turn into windows-1252.
    const LabelCase cases[] = {
        {"utf-8", "\xE9t\xE9", "UTF-8", "\uFFFDt\uFFFD", false, true},
        {"iso-8859-1", "\xE9t\xE9", "ISO-8859-1", "été", false, false},
        {"windows-1252", "\xE9t\xE9", "windows-1252", "été", false, false},
        {"UTF-16LE", "\xFE\xFF"s, "UTF-16LE", "\uFFFE", false, false},
        {"UTF-16LE",
            "\xFF\xFE"
            "A\0"s,
            "UTF-16LE", "A", true, false},
        {"utf-16be", "\xFE\xFF\0A"s, "UTF-16BE", "A", true, false},
        {"utf-8",
            "\xEF\xBB\xBF"
            "a",
            "UTF-8", "a", true, false},
        {"latin1", "\xEF\xBB\xBF", "ISO-8859-1", "ï»¿", false, false},
        {"windows-1252", "\xEF\xBB\xBF", "windows-1252", "ï»¿", false, false},
        {"shift_jis", "\x82\xA0", "Shift_JIS", "あ", false, false},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + testing::PrintToString(c.bytes));
        const Opened opened = open_ok("label.txt", c.bytes, c.label);
        EXPECT_EQ(opened.encoding, c.encoding);
        EXPECT_EQ(opened.text, c.text);
        EXPECT_EQ(opened.bom, c.bom);
        EXPECT_EQ(opened.lossy, c.lossy);
    }
}

TEST_F(ReadFile, UnknownLabelIsReportedAfterTheFileIsFound)
{
    const std::string path = dir.write("a.txt", "abc");
    base::Result<Opened, TextError> r = read_file(path, " klingon ", false);
    ASSERT_FALSE(r);
    // The message repeats the label as it was given, spaces included, although the lookup trims
    // it.
    EXPECT_EQ(r.error(), (TextError{"encoding", "Encodage inconnu :  klingon ", {}, {}, {}}));

    // With both a missing file and a bad label, the file's error wins, because the label is looked
    // at only once the bytes are read.
    base::Result<Opened, TextError> missing = read_file(dir.path("missing.txt"), "klingon", false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, "notfound");
}

TEST_F(ReadFile, CountsLineEndingsAndNormalisesThem)
{
    // One break of each kind: the three-way tie goes to LF.
    Opened mixed = open_ok("mixed.txt", "a\r\nb\nc\rd");
    EXPECT_EQ(mixed.text, "a\nb\nc\nd");
    EXPECT_EQ(mixed.eol, Eol::Lf);
    EXPECT_TRUE(mixed.mixed_eol);

    // One CRLF against two CR, so CR wins; the pair must not count as a CR as well. In the next
    // line, one against one, the tie goes to CRLF.
    EXPECT_EQ(open_ok("cr.txt", "a\r\nb\rc\rd").eol, Eol::Cr);
    EXPECT_EQ(open_ok("tie.txt", "a\r\nb\rc").eol, Eol::Crlf);

    // In UTF-16 a zero byte stands between \r and \n, so the pair is only found if breaks are
    // counted in the decoded text and not in the raw bytes.
    Opened crlf = open_ok("crlf.txt",
        "\xFF\xFE"
        "a\0\r\0\n\0b\0"s);
    EXPECT_EQ(crlf.text, "a\nb");
    EXPECT_EQ(crlf.eol, Eol::Crlf);
    EXPECT_FALSE(crlf.mixed_eol);
}

TEST_F(ReadFile, SystemFailuresAreTextErrors)
{
    const std::string missing = dir.path("nope.txt");
    base::Result<Opened, TextError> r = read_file(missing, {}, false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (TextError{"notfound", "« " + missing + " » : fichier introuvable", {}, {}, {}}));

    r = read_file(dir.root(), {}, false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (TextError{"folder", "« " + dir.root() + " » est un dossier.", {}, {}, {}}));

    ::symlink("nowhere", dir.path("dangling").c_str());
    // The link itself exists; the metadata call follows it to a target that does not, so it is
    // reported like any missing file.
    r = read_file(dir.path("dangling"), {}, false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "notfound");

    // A path that goes through a plain file fails with ENOTDIR, number 20 on Linux. It has no code
    // of its own, so it falls to "io" with the system's text and number.
    const std::string under_file = dir.write("plain", "x") + "/child";
    r = read_file(under_file, {}, false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "io");
    EXPECT_NE(r.error().message.find("(os error 20)"), std::string::npos) << r.error().message;
}

// Root is not held back by mode bits, so the reads must run as an ordinary user for the refusals
// to show.
TEST_F(ReadFile, PermissionsAsAnUnprivilegedUser)
{
    const std::string locked = dir.write("locked.txt", "secret");
    ::chmod(locked.c_str(), 0000);
    const std::string readable = dir.write("readable.txt", "hello");
    ::chmod(readable.c_str(), 0444);
    // Gives the file to the user who will read it; its mode 0444 still denies writing to the
    // owner, so it must come out as read-only.
    if (::geteuid() == 0)
        ::chown(readable.c_str(), nobody_uid, nobody_gid);

    // Both outcomes are packed into one string and compared outside. The locked file passes the
    // metadata check, which needs no right to read it, and is refused when it is opened.
    const std::string out = as_nobody([&] {
        std::string report;
        base::Result<Opened, TextError> r = read_file(locked, {}, false);
        report += r ? "opened" : r.error().code + " " + r.error().message;
        base::Result<Opened, TextError> ro = read_file(readable, {}, false);
        report += ro ? std::string(ro.value().readonly ? " readonly" : " writable") : " " + ro.error().code;
        return report;
    });
    EXPECT_EQ(out, "permission « " + locked + " » : accès refusé readonly");
}

TEST_F(ReadFile, WritableFileIsNotReadonly)
{
    EXPECT_FALSE(open_ok("w.txt", "x").readonly);
}

TEST_F(ReadFile, SizeLimitsComeFromTheMetadata)
{
    // 8 KiB of text ahead of the sparse zeros keeps the file out of the binary test.
    const std::string head(8192, 'a');
    // 52428800 is 50 MiB to the byte, and the limit itself is still allowed; one byte more needs
    // `force`.
    const std::string at_limit = sparse("50.txt", 52428800, head);
    base::Result<Opened, TextError> r = read_file(at_limit, {}, false);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r.value().text.size(), 52428800u);
    EXPECT_EQ(r.value().stat.size, 52428800u);

    const std::string over = sparse("50plus.txt", 52428801, head);
    r = read_file(over, {}, false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), TextError::large(over, 52428801));
    EXPECT_EQ(r.error().message, "« " + over + " » fait 50 Mo : l'ouvrir peut être lent.");
    EXPECT_EQ(r.error().size, 52428801u);
    r = read_file(over, {}, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value().text.size(), 52428801u);

    // One byte past 1 GiB. No head of text is needed, since the size alone refuses the file before
    // its content is read, with `force` or without.
    const std::string huge = sparse("huge.txt", 1073741825);
    for (bool force : {false, true}) {
        r = read_file(huge, {}, force);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(),
            (TextError{"huge", "« " + huge + " » est trop volumineux (1024 Mo) pour UvakText.", 1073741825u, {}, {}}));
    }
}

// A named pipe without a writer, a socket and devices would block the open or never end: each is
// refused as it is, and a pipe is never opened at all.
TEST_F(ReadFile, RefusesPipesSocketsAndDevicesAtOnce)
{
    for (const std::string& path : {dir.fifo("pipe"), dir.socket("socket"), "/dev/null"s, "/dev/zero"s}) {
        // An empty answer means that the read did not finish in time, so a hang shows up as a
        // failed assertion and does not stall the whole run.
        std::optional<std::string> answer = within_bound([&] {
            base::Result<Opened, TextError> r = read_file(path, {}, false);
            return r ? "opened"s : r.error().code + "|" + r.error().message;
        });
        ASSERT_TRUE(answer) << path << " did not answer";
        EXPECT_EQ(*answer,
            "special|« " + path +
                " » n'est pas un fichier ordinaire (tube nommé, socket ou périphérique) : UvakText ne peut pas "
                "l'ouvrir.");
    }
}

// A file name that is not UTF-8 is read by its bytes and named in messages by the text it was given as.
TEST_F(ReadFile, NamesThatAreNotUtf8)
{
    // The byte E9 travels as U+F7E9 in the text form and must become E9 again for the system to
    // find the file.
    const std::string bytes = dir.write("caf\xe9.txt", "contenu");
    const FilePath path = FilePath::from_text(path_text(bytes));
    base::Result<Opened, TextError> r = read_file(path, {}, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value().text, "contenu");

    const std::string missing = path_text(dir.path("\xff.txt"));
    r = read_file(FilePath::from_text(missing), {}, false);
    ASSERT_FALSE(r);
    // The message carries the text form, with U+F7FF for the byte FF, so it stays valid UTF-8.
    EXPECT_EQ(r.error().message, "« " + missing + " » : fichier introuvable");
}

// The user is told where the text of a save cut short is: a full path, whatever the path opened.
TEST_F(ReadFile, NamesALeftoverByItsFullPath)
{
    EXPECT_EQ(open_ok("f.txt", "half").leftover, std::nullopt);
    dir.write(leftover_name("other.txt"), "not this file's");
    EXPECT_EQ(open_ok("f.txt", "half").leftover, std::nullopt);

    // The name is resolved in full because the leftover is expected as a full path without links,
    // even if the scratch directory is reached through one.
    const std::string copy = std::filesystem::canonical(dir.write(leftover_name("f.txt"), "whole")).string();
    const std::filesystem::path before = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back before the first
    // assertion that could leave the test early.
    std::filesystem::current_path(dir.root());
    base::Result<Opened, TextError> relative = read_file("f.txt", {}, false);
    std::filesystem::current_path(before);
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative.value().text, "half");
    EXPECT_EQ(relative.value().leftover, copy);
}

TEST_F(ReadFile, ALargeFaultlessUtf8FileComesWithTheDigestOfItsBytes)
{
    const std::string line = "Journal du 2 janvier : tout s'est bien passé.\n";
    std::string large;
    // Whole lines are added until the size reaches the threshold, so the text ends a little past 4
    // MiB at most and no character is cut.
    while (large.size() < digest_bytes)
        large += line;
    // Three rows must miss the digest for different reasons: too small, lossy under its label, and
    // not UTF-8 at all once the last byte breaks it. The marked row shows that the digest covers
    // the mark, although the text leaves it out.
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::string_view> label;
        bool digest;
    } cases[] = {
        {"plain.log", large, {}, true},
        {"marked.log", "\xEF\xBB\xBF" + large, {}, true},
        {"labelled.log", large, "utf-8", true},
        {"small.log", line, {}, false},
        {"faulty.log", large + "\xFF", "utf-8", false},
        {"legacy.log", large + "caf\xE9", {}, false},
    };
    for (const auto& c : cases) {
        base::Result<Opened, TextError> r = read_file(dir.write(c.name, c.bytes), c.label, false);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r.value().digest, c.digest ? std::optional(digest_hex(c.bytes)) : std::nullopt) << c.name;
    }
}

TEST(Stat, ReportsMillisecondsAndSize)
{
    ScratchDir dir;
    const std::string path = dir.write("s.txt", "12345");
    // The first entry leaves the access time alone; the second sets the modification time.
    // 987654321 ns is cut, not rounded, to 987 ms.
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(stat(path), (Stat{true, 1700000000987, 5}));

    // Five seconds before 1970 would wrap to a huge number in an unsigned field, so 0 is expected.
    const timespec before_epoch[2] = {{0, UTIME_OMIT}, {-5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), before_epoch, 0), 0);
    EXPECT_EQ(stat(path).mtime, 0u);

    EXPECT_EQ(stat(dir.path("missing")), Stat{});
    ::symlink("s.txt", dir.path("link").c_str());
    EXPECT_EQ(stat(dir.path("link")).size, 5u);
}

} // namespace
} // namespace uvak::textio
