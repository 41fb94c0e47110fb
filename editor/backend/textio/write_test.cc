/*
 * Saves texts through both write_file overloads on a real file system, then compares the file's
 * bytes, the returned Stat or TextError, and the names left in the directory. Tables of cases
 * drive the whole-text overload, and its results then serve as the reference for the overload that
 * takes Pieces, fed here by a small in-memory source. The refusal and failure tests start from a
 * known directory state, so that a changed file or a leftover beside it shows up. The last fixture
 * mounts a tiny tmpfs to make writes run out of space, which needs root and is skipped otherwise.
 */
#include "editor/backend/textio/write.hh"

#include "editor/backend/textio/read.hh"
#include "tests/support/scratch_dir.hh"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/mount.h>

namespace uvak::textio {
namespace {

using test_support::ScratchDir;
using test_support::within_bound;

using namespace std::string_literals;

struct SaveCase {
    std::string text;
    const char* label;
    bool bom;
    Eol eol;
    // A std::string, not a C string, because UTF-16 output holds zero bytes; the table's s suffix
    // keeps the bytes after the first zero.
    std::string bytes;
};

TEST(WriteFile, StoresTheChosenBreaksMarkAndEncoding)
{
    // Where "\xBF" or "\xFE" is followed by an 'a', the literal is split, since a hex escape would
    // swallow that letter as another digit. The windows-1252 and latin1 rows ask for a mark and
    // expect none: those encodings have no byte-order mark. Texts with mixed breaks show that they
    // are first brought to LF and only then to the chosen style, so "a\r\nb\rc\n" saved as CRLF
    // does not double its existing CR.
    const SaveCase cases[] = {
        {"a\nb", "UTF-8", true, Eol::Crlf,
            "\xEF\xBB\xBF"
            "a\r\nb"},
        {"a\nb", "UTF-8", false, Eol::Cr, "a\rb"},
        {"a\r\nb\rc\nd", "utf-8", false, Eol::Lf, "a\nb\nc\nd"},
        {"a\r\nb\rc\n", "utf-8", false, Eol::Crlf, "a\r\nb\r\nc\r\n"},
        {"é\n", "windows-1252", true, Eol::Lf, "\xE9\n"},
        {"é", "latin1", true, Eol::Lf, "\xE9"},
        {"Aé", "UTF-16BE", false, Eol::Lf, "\0A\0\xE9"s},
        {"A", "UTF-16BE", true, Eol::Lf, "\xFE\xFF\0A"s},
        {"\U0001F600", "UTF-16LE", false, Eol::Lf, "\x3D\xD8\x00\xDE"s},
        {"a\nb", "utf-16", true, Eol::Crlf,
            "\xFF\xFE"
            "a\0\r\0\n\0b\0"s},
        {"", "utf-8", true, Eol::Crlf, "\xEF\xBB\xBF"},
        {"", "utf-8", false, Eol::Lf, ""},
        {"x€\ny", "windows-1252", false, Eol::Lf, "x\x80\ny"},
    };
    ScratchDir dir;
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.label + (" " + testing::PrintToString(c.text)));
        // One path serves all the cases: the first save creates the file and the later ones
        // replace it, so an old, longer content must not show through.
        const std::string path = dir.path("out.txt");
        base::Result<Stat, TextError> r = write_file(path, c.text, c.label, c.bom, c.eol);
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_EQ(ScratchDir::read(path), c.bytes);
        EXPECT_EQ(r.value(), stat(path));
        EXPECT_TRUE(r.value().exists);
        // The size is in encoded bytes: "Aé" in UTF-16BE counts 4.
        EXPECT_EQ(r.value().size, c.bytes.size());
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out.txt"});
}

// A save that must fail on `ch`, with `line` counted from 1 in the text given.
struct RefusalCase {
    std::string text;
    const char* label;
    Eol eol;
    const char* ch;
    std::uint64_t line;
};

TEST(WriteFile, RefusesACharacterTheEncodingCannotHold)
{
    const RefusalCase cases[] = {
        {"premier\ndeux €", "ISO-8859-1", Eol::Lf, "€", 2},
        {"premier\ndeux €", "ISO-8859-1", Eol::Cr, "€", 2},
        {"premier\ndeux €", "ISO-8859-1", Eol::Crlf, "€", 2},
        {"a\r\nb\rc\n\u0101", "windows-1252", Eol::Crlf, "ā", 4},
        {"\U0001F600", "Shift_JIS", Eol::Lf, "\U0001F600", 1},
    };
    ScratchDir dir;
    // The file exists beforehand, so a refusal that came after truncating or replacing it would be
    // seen at the end.
    const std::string path = dir.write("keep.txt", "old content");
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        base::Result<Stat, TextError> r = write_file(path, c.text, c.label, false, c.eol);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(),
            (TextError{"unmappable",
                "Le caractère « " + std::string(c.ch) + " » (ligne " + std::to_string(c.line) +
                    ") n'existe pas dans l'encodage " + c.label + ".",
                {}, c.ch, c.line}));
    }
    EXPECT_EQ(ScratchDir::read(path), "old content");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"keep.txt"});
}

// A text given in pieces, as a page's slices come; with `stops`, it stops coming after them.
class TextPieces : public Pieces {
public:
    explicit TextPieces(std::vector<std::string> pieces, std::optional<std::string> stops = {})
        : pieces_(std::move(pieces)), stops_(std::move(stops))
    {
    }
    std::optional<std::string_view> next() override
    {
        // The view points into pieces_, which this object owns and never changes, so it stays
        // valid after later calls.
        if (given_ < pieces_.size())
            return pieces_[given_++];
        // The failure appears only on the call after the last piece. ConvertedPieces asks for
        // failure() after each next(), so a failure set earlier would discard pieces that had
        // really come.
        if (stops_)
            failure_ = stops_;
        return std::nullopt;
    }
    base::Failure failure() const override { return failure_ ? base::Failure(*failure_) : base::Failure::none(); }

private:
    std::vector<std::string> pieces_;
    std::size_t given_ = 0;
    std::optional<std::string> stops_;
    std::optional<std::string> failure_;
};

// Nothing is put between the pieces, so a break cut in two is whole again: "a\r" and "\nb\r" give
// "a\r\nb\r".
std::string joined(const std::vector<std::string>& pieces)
{
    std::string out;
    for (const auto& piece : pieces)
        out += piece;
    return out;
}

// Saved piece by piece, a text gives the bytes, or the refusal, it gives saved whole: pieces cut
// inside a CRLF, after a CR, between characters of a stateful encoding, and a character the encoding
// lacks several pieces and lines in.
TEST(WriteFile, ATextInPiecesSavesAsTheSameTextWhole)
{
    const std::vector<std::vector<std::string>> texts = {
        {"a\r", "\nb\r", "c\n", "\r\n"},
        {"\r", "\r", "\n", "\r"},
        {"é", "😀", "x\r"},
        {},
        {"", "x", ""},
        {"日本", "語\nｱ", "イ\n", "abc"},
        {"un\ndeux\r", "\ntrois é\n", "quatre ā\n"},
    };
    const char* labels[] = {"UTF-8", "UTF-16BE", "windows-1252", "ISO-8859-1", "ISO-2022-JP", "Shift_JIS"};
    ScratchDir dir;
    for (const auto& pieces : texts)
        for (const char* label : labels)
            for (bool bom : {false, true})
                for (Eol eol : {Eol::Lf, Eol::Crlf, Eol::Cr}) {
                    SCOPED_TRACE(testing::PrintToString(pieces) + " " + label + (bom ? " bom " : " ") +
                        std::to_string(int(eol)));
                    const auto whole = write_file(dir.path("whole"), joined(pieces), label, bom, eol);
                    // A source can be read through only once, so each save gets its own.
                    TextPieces given(pieces);
                    const auto streamed = write_file(dir.path("streamed"), given, label, bom, eol);
                    ASSERT_EQ(bool(streamed), bool(whole));
                    if (!whole) {
                        EXPECT_EQ(streamed.error(), whole.error());
                        // Nothing is unlinked after a refusal, so a file left by either save would
                        // remain for the check on the empty directory at the end.
                        continue;
                    }
                    EXPECT_EQ(ScratchDir::read(dir.path("streamed")), ScratchDir::read(dir.path("whole")));
                    ::unlink(dir.path("whole").c_str());
                    ::unlink(dir.path("streamed").c_str());
                }
    EXPECT_TRUE(dir.names().empty());
}

// A text that stops coming, or holds a character the encoding lacks in a later piece, leaves the file
// as it was on every road of a save, and a file that did not exist is not made.
TEST(WriteFile, ATextInPiecesThatCannotAllBeWrittenKeepsTheFile)
{
    struct Case {
        const char* what;
        std::optional<std::string> stops;
        std::string last;
        std::string code;
    };
    // The "io" code is not set by TextPieces: it is what Pieces answers for failure_code() when a
    // source doesn't choose its own.
    const Case cases[] = {
        {"stopped", "the page that sent this text is gone", "fin", "io"},
        {"unmappable", std::nullopt, "fin ā", "unmappable"},
    };
    const std::vector<std::string> first(3, std::string(1 << 20, 'x') + "\n");
    for (const Case& c : cases)
        for (bool hard_link : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (hard_link ? " in place" : " through a rename"));
            ScratchDir dir;
            const std::string path = dir.write("f.txt", "old content");
            if (hard_link) {
                // A second name for the file selects the in-place road: a rename would give the
                // new content to one name and leave the other on the old file.
                ASSERT_EQ(::link(path.c_str(), dir.path("g.txt").c_str()), 0);
            }
            auto pieces = first;
            pieces.push_back(c.last);
            TextPieces kept(pieces, c.stops);
            const auto r = write_file(path, kept, "ISO-8859-1", false, Eol::Lf);
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().code, c.code);
            if (c.stops)
                EXPECT_EQ(r.error(), TextError::io(path, SysError::message(*c.stops)));
            else
                EXPECT_EQ(r.error().line, 4u);
            EXPECT_EQ(ScratchDir::read(path), "old content");
            EXPECT_EQ(dir.names(),
                hard_link ? (std::vector<std::string>{"f.txt", "g.txt"}) : std::vector<std::string>{"f.txt"});

            // The first save used up its source. This one aims at a path that does not exist,
            // where a failure must leave no file at all.
            TextPieces fresh(pieces, c.stops);
            EXPECT_FALSE(write_file(dir.path("new.txt"), fresh, "ISO-8859-1", false, Eol::Lf));
            EXPECT_EQ(dir.names().size(), hard_link ? 2u : 1u) << "no new file is left";
        }
}

TEST(WriteFile, UnknownLabelWritesNothing)
{
    ScratchDir dir;
    // The underscore makes the label unknown; "windows-1252" would be accepted. The label is
    // parsed before any conversion or file access.
    base::Result<Stat, TextError> r = write_file(dir.path("new.txt"), "x", "windows_1252", false, Eol::Lf);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), TextError::unknown_encoding("windows_1252"));
    EXPECT_TRUE(dir.names().empty());
}

TEST(WriteFile, FailuresNameThePathAsGiven)
{
    ScratchDir dir;
    const std::string missing_parent = dir.path("no/such/dir/f.txt");
    base::Result<Stat, TextError> r = write_file(missing_parent, "x", "utf-8", false, Eol::Lf);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (TextError{"notfound", "« " + missing_parent + " » : fichier introuvable", {}, {}, {}}));

    ::mkdir(dir.path("sub").c_str(), 0755);
    ::symlink("sub", dir.path("to-sub").c_str());
    // The target is a directory reached through a link, and the message must name the link, not
    // "sub".
    r = write_file(dir.path("to-sub"), "x", "utf-8", false, Eol::Lf);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (TextError{"io", "« " + dir.path("to-sub") + " » : c'est un dossier", {}, {}, {}}));
}

// Opening a named pipe for writing waits for a reader, and a device swallows the text: each is refused
// before it is opened, also through a symbolic link, and nothing is left beside it.
TEST(WriteFile, RefusesPipesSocketsAndDevicesAtOnce)
{
    ScratchDir dir;
    const std::string pipe = dir.fifo("pipe");
    ::symlink("pipe", dir.path("to-pipe").c_str());
    // Written out in sorted order. The socket is made while the loop's list is built, so all three
    // names exist before the first save.
    const std::vector<std::string> before = {"pipe", "socket", "to-pipe"};
    for (const std::string& path : {pipe, dir.path("to-pipe"), dir.socket("socket"), "/dev/null"s}) {
        // A save that opened the pipe would block for want of a reader; the time bound turns that
        // into an empty answer instead of a hung test.
        std::optional<std::string> answer = within_bound([&] {
            base::Result<Stat, TextError> r = write_file(path, "texte", "utf-8", false, Eol::Lf);
            return r ? "saved"s : r.error().code + "|" + r.error().message;
        });
        ASSERT_TRUE(answer) << path << " did not answer";
        EXPECT_EQ(*answer,
            "special|« " + path +
                " » n'est pas un fichier ordinaire (tube nommé, socket ou périphérique) : UvakText ne peut pas y "
                "enregistrer.");
        EXPECT_EQ(dir.names(), before);
    }
    // lstat looks at the name itself, to show that the pipe was not replaced by a regular file.
    // The struct keyword is needed because functions named stat exist too.
    struct stat st;
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file name that is not UTF-8 is saved by its bytes, named by the text it was given as.
TEST(WriteFile, NamesThatAreNotUtf8)
{
    // The byte E9 alone is not valid UTF-8, while C3 A9 is the UTF-8 form of é. A save that turned
    // the first name into proper UTF-8 would overwrite the neighbour, so both contents are
    // checked.
    ScratchDir dir;
    const std::string bytes = dir.write("caf\xe9.txt", "ancien");
    dir.write("caf\xc3\xa9.txt", "voisin");
    ASSERT_TRUE(write_file(FilePath::from_text(path_text(bytes)), "nouveau", "utf-8", false, Eol::Lf));
    EXPECT_EQ(ScratchDir::read(bytes), "nouveau");
    EXPECT_EQ(ScratchDir::read(dir.path("caf\xc3\xa9.txt")), "voisin");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"caf\xc3\xa9.txt", "caf\xe9.txt"}));

    // The missing directory makes the save fail, and the message must carry the text form of the
    // name, not its raw bytes.
    const std::string missing = path_text(dir.path("\xff/f.txt"));
    base::Result<Stat, TextError> r = write_file(FilePath::from_text(missing), "x", "utf-8", false, Eol::Lf);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "« " + missing + " » : fichier introuvable");
}

TEST(WriteFile, SavedTextReadsBackTheSame)
{
    ScratchDir dir;
    const std::string text = "Ligne un\nDeuxième ligne — « citée »\n\U0001F600 fin";
    for (const char* label : {"UTF-8", "UTF-16LE", "UTF-16BE"}) {
        for (Eol eol : {Eol::Lf, Eol::Crlf, Eol::Cr}) {
            SCOPED_TRACE(std::string(label) + " " + std::string(eol_name(eol)));
            const std::string path = dir.path("round.txt");
            ASSERT_TRUE(write_file(path, text, label, true, eol));
            base::Result<Opened, TextError> back = read_file(path, {}, false);
            ASSERT_TRUE(back);
            // The text comes back with LF breaks whatever style was saved; the style and the mark
            // are reported apart from it.
            EXPECT_EQ(back.value().text, text);
            EXPECT_EQ(back.value().encoding, label);
            EXPECT_EQ(back.value().eol, eol);
            EXPECT_TRUE(back.value().bom);
        }
    }
}

// A file system too small for the new content: 64 KiB of tmpfs, mounted for the test.
class WriteFileOnAFullDisk : public testing::Test {
protected:
    ScratchDir dir;
    // Built from `dir`, so it must stay declared after it.
    std::string small = dir.path("small");
    bool mounted = false;

    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to mount a small tmpfs";
        ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
        if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted = true;
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped, hence the flag. Unmounting here comes
        // before `dir` is destroyed, while the mount would still be in use inside it.
        if (mounted)
            ::umount(small.c_str());
    }
};

TEST_F(WriteFileOnAFullDisk, FailsWithTheErrorAndKeepsTheOldContentWithNothingLeft)
{
    struct Case {
        const char* road;
        bool hard_link;
        std::size_t new_size;
    };
    // The disk has 64 KiB and the old file takes 8. A 36 KiB copy beside it makes 44, which fits;
    // growing the file itself to 36 would bring the total to 72, so that case fails only once the
    // file is being written.
    const Case cases[] = {
        {"rename, new content larger than the disk", false, 100 << 10},
        {"in place, leftover copy larger than the disk", true, 100 << 10},
        // The copy fits, the file's new blocks do not.
        {"in place, copy and file together larger than the disk", true, 36 << 10},
    };
    const std::string old(8 << 10, 'o');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        const std::string path = small + "/f.txt";
        // The temporary stream closes at the end of the statement, so the old content is in the
        // file before the save starts.
        std::ofstream(path, std::ios::binary) << old;
        std::vector<std::string> names = {"f.txt"};
        if (c.hard_link) {
            ASSERT_EQ(::link(path.c_str(), (small + "/g.txt").c_str()), 0);
            names.push_back("g.txt");
        }

        base::Result<Stat, TextError> r = write_file(path, std::string(c.new_size, 'n'), "UTF-8", false, Eol::Lf);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), TextError::io(path, SysError::from_errno(ENOSPC)));
        EXPECT_TRUE(ScratchDir::read(path) == old) << "the old content was not kept";
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(small))
            left.push_back(entry.path().filename().string());
        // directory_iterator promises no order, while `names` is built sorted.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, names);
        // Nothing left stands in the way of a save that fits.
        EXPECT_TRUE(write_file(path, "short", "UTF-8", false, Eol::Lf));
        EXPECT_EQ(ScratchDir::read(path), "short");

        // Both names must go: the blocks are freed only with the last link, and a remaining g.txt
        // would make the next link() fail.
        for (const std::string& name : names)
            ::unlink((small + "/" + name).c_str());
    }
}

} // namespace
} // namespace uvak::textio
