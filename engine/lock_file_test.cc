/*
 * Checks the path helpers, the naming and parsing of lock files, the verdicts on their owners, and
 * the decoding of file URLs. Most tests run a table of inputs with expected results and print the
 * input when a row fails. The tests that need real files work in a temporary folder named after
 * the process id, so that concurrent runs stay apart, and remove it at the end.
 */
#include "engine/lock_file.hh"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/file_url.hh"
#include "engine/life_mark.hh"
#include "engine/path_name.hh"

namespace uvak::engine {
namespace {

// The three helpers must agree on which component is the name: a trailing "/" or "/." is skipped,
// while ".." names no file. An empty extension differs from none: "trailing." has an empty one,
// ".bashrc" has none at all.
TEST(PathName, NameParentAndExtension)
{
    struct Case {
        const char* path;
        std::optional<std::string> name;
        std::string parent;
        std::optional<std::string> ext;
    };
    const Case cases[] = {
        {"/docs/a.odt", "a.odt", "/docs", "odt"},
        {"/docs/a.odt/", "a.odt", "/docs", "odt"},
        {"/docs/a.odt/.", "a.odt", "/docs", "odt"},
        {"a.odt", "a.odt", "", "odt"},
        {"/a.odt", "a.odt", "/", "odt"},
        {"/docs/.bashrc", ".bashrc", "/docs", std::nullopt},
        {"/docs/notes", "notes", "/docs", std::nullopt},
        {"/docs/archive.tar.gz", "archive.tar.gz", "/docs", "gz"},
        {"/docs/trailing.", "trailing.", "/docs", ""},
        {"/", std::nullopt, "/", std::nullopt},
        {"/docs/..", std::nullopt, "/docs", std::nullopt},
        {"..", std::nullopt, "", std::nullopt},
        {".", std::nullopt, "", std::nullopt},
        {"", std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_name(c.path), c.name) << c.path;
        EXPECT_EQ(parent_dir(c.path), c.parent) << c.path;
        EXPECT_EQ(extension(c.path), c.ext) << c.path;
    }
}

TEST(LockFile, NameBesideTheDocument)
{
    // The name follows the path helpers, so a trailing slash on the document changes nothing and a
    // relative path gives a relative lock.
    EXPECT_EQ(lock_file("/docs/report.odt"), "/docs/.~lock.report.odt#");
    EXPECT_EQ(lock_file("/docs/a.odt/"), "/docs/.~lock.a.odt#");
    EXPECT_EQ(lock_file("/a.odt"), "/.~lock.a.odt#");
    EXPECT_EQ(lock_file("a.odt"), ".~lock.a.odt#");
    EXPECT_EQ(lock_file("sub/a.odt"), "sub/.~lock.a.odt#");
    EXPECT_EQ(lock_file("/"), std::nullopt);
    EXPECT_EQ(lock_file("/docs/.."), std::nullopt);
}

TEST(LockFile, ParseOwner)
{
    struct Case {
        const char* text;
        LockOwner owner;
    };
    // Covers the line's end stripped in a mixed order (";\r\n;"), fields past the fifth ignored,
    // short lines filled with empty fields, and a semicolon inside a field, which stays because
    // stripping works only from the end.
    const Case cases[] = {
        {"Jean Dupont,u1,h1,01.02.2025 10:11,file:///home/u1/profile;\n",
            {"u1", "h1", "01.02.2025 10:11", "file:///home/u1/profile"}},
        {"name,u1,h1,date,profile,extra,more;\r\n;", {"u1", "h1", "date", "profile"}},
        {"name,u1", {"u1", "", "", ""}},
        {"name", {"", "", "", ""}},
        {"", {"", "", "", ""}},
        {",,,,;", {"", "", "", ""}},
        {"n,u;x,h,d,p;", {"u;x", "h", "d", "p"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_lock_owner(c.text), c.owner) << c.text;
}

TEST(LockFile, OwnerFromDisk)
{
    auto dir = std::filesystem::temp_directory_path() / ("lock_owner_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto doc = (dir / "report.odt").string();
    // The folder exists but holds no lock yet.
    EXPECT_EQ(lock_owner(doc), std::nullopt);

    // The temporary stream is destroyed at the end of the statement, so the text is on disk before
    // lock_owner reads it. The profile keeps its trailing slash: the parser does not trim it, the
    // comparisons do.
    std::ofstream(dir / ".~lock.report.odt#", std::ios::binary) << "Nom,u1,h1,01.02.2025 10:11,file:///p/;\n";
    EXPECT_EQ(lock_owner(doc), (LockOwner{"u1", "h1", "01.02.2025 10:11", "file:///p/"}));

    // Reopening truncates the file, so this replaces the valid line. The byte E9 opens a
    // three-byte sequence in UTF-8, and the comma after it cannot continue one.
    std::ofstream(dir / ".~lock.report.odt#", std::ios::binary) << "Nom,u\xE9,h1;\n";
    EXPECT_EQ(lock_owner(doc), std::nullopt) << "not UTF-8";

    // The file has to go first, since a directory cannot be created under a name already taken.
    std::filesystem::remove(dir / ".~lock.report.odt#");
    std::filesystem::create_directory(dir / ".~lock.report.odt#");
    EXPECT_EQ(lock_owner(doc), std::nullopt) << "a directory is no lock file";
    std::filesystem::remove_all(dir);
}

TEST(LockFile, SuiteProfiles)
{
    // The own profile lies under the root; one is written with a trailing slash and the other
    // without, so both spellings go through the trimming.
    std::optional<std::string> own = "file:///home/u/engines/e1/";
    std::optional<std::string> root = "file:///home/u/engines";
    std::optional<std::string> none;
    struct Case {
        const char* profile;
        bool suite; // removed by "load"
        bool own;   // accepted by "save_as_location"
    };
    // "e2" separates the two predicates: it is under the root but is not this engine's own. The
    // root itself and the neighbour "enginesX" match neither, and "/" trims to an empty profile,
    // which never matches.
    const Case cases[] = {
        {"file:///home/u/engines/e1/", true, true},
        {"file:///home/u/engines/e1", true, true},
        {"file:///home/u/engines/e1///", true, true},
        {"file:///home/u/engines/e2/", true, false},
        {"file:///home/u/engines/", false, false},
        {"file:///home/u/engines", false, false},
        {"file:///home/u/enginesX/e1", false, false},
        {"file:///elsewhere/", false, false},
        {"", false, false},
        {"/", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_suite_profile(c.profile, own, root), c.suite) << c.profile;
        EXPECT_EQ(is_own_profile(c.profile, own), c.own) << c.profile;
    }
    // With neither a profile nor a root to compare with, even a plausible profile is refused. The
    // root alone is enough in the next check, and its trailing slash is not doubled in the prefix.
    EXPECT_FALSE(is_suite_profile("file:///home/u/engines/e1/", none, none));
    EXPECT_TRUE(is_suite_profile("file:///home/u/engines/e2", none, std::string("file:///home/u/engines/")));
}

// A lock is a dead engine's only when it names this host and a profile that is gone or whose mark
// nobody holds; a profile without the mark is anyone's.
TEST(LockFile, DeadEngineLocks)
{
    auto root = std::filesystem::temp_directory_path() / ("uvak-lock-test-" + std::to_string(::getpid()));
    // Three folders stand for the three states of a profile that exists: no mark, a mark nobody
    // holds, and a mark that is held. "gone" is never created.
    std::filesystem::create_directories(root / "ordinary");
    std::filesystem::create_directories(root / "dead");
    std::filesystem::create_directories(root / "alive");
    // Leaves an empty file that no one has locked; the lock decides, not the content.
    std::ofstream(root / "dead" / ".uvak-engine-vivant") << "";
    // hold keeps its descriptor open, so the mark stays locked for the rest of the process. flock
    // sets separate opens of a file against each other even within one process, which lets this
    // test play both engines.
    ASSERT_TRUE(hold((root / "alive").string()));
    auto owner = [&](const char* host, const std::string& profile) {
        // The dereference relies on the path being absolute; a relative one would give no URL.
        return LockOwner{"u1", host, "01.02.2025 10:11", *directory_file_url(profile)};
    };
    struct Case {
        LockOwner owner;
        bool dead;
    };
    // The host is compared before the profile, so "gone" counts as dead for "ici" but not for
    // "ailleurs". The last two rows name no local path, so nothing can be looked up and the lock
    // stands.
    const Case cases[] = {
        {owner("ici", (root / "gone").string()), true},
        {owner("ici", (root / "dead").string()), true},
        {owner("ici", (root / "alive").string()), false},
        {owner("ici", (root / "ordinary").string()), false},
        {owner("ailleurs", (root / "gone").string()), false},
        {owner("", (root / "gone").string()), false},
        {LockOwner{"u1", "ici", "", "https://ici/profil"}, false},
        {LockOwner{"u1", "ici", "", ""}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_dead_engine_lock(c.owner, "ici"), c.dead) << c.owner.host << " " << c.owner.profile;
    // Both hosts are empty and therefore equal, yet an unknown machine name must not make a lock
    // look like this machine's.
    EXPECT_FALSE(is_dead_engine_lock(owner("", (root / "gone").string()), ""));
    std::filesystem::remove_all(root);
}

TEST(FileUrl, PathsOfLocalUrls)
{
    struct Case {
        const char* url;
        std::optional<std::string> path;
    };
    // "%25" decodes to a plain "%" that is not read again as an escape. Refused are an escape cut
    // short, one that is not hexadecimal, an encoded NUL, another host and another scheme.
    const Case cases[] = {
        {"file:///tmp/profil", "/tmp/profil"},
        {"file://localhost/tmp/profil/", "/tmp/profil/"},
        {"file:///tmp/a%20b%C3%A9%25", "/tmp/a b\xC3\xA9%"},
        {"file:///tmp/a%2", std::nullopt},
        {"file:///tmp/a%zz", std::nullopt},
        {"file:///tmp/a%00b", std::nullopt},
        {"file://autre/tmp", std::nullopt},
        {"https:///tmp", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_url_path(c.url), c.path) << c.url;
    // Holds a control byte, the reserved "#", "?" and "%", and a character of several bytes; all
    // of them must be escaped and come back unchanged.
    auto round = file_url(std::string("/tmp/\x01#?%é"));
    ASSERT_TRUE(round);
    EXPECT_EQ(file_url_path(*round), "/tmp/\x01#?%é");
}

} // namespace
} // namespace uvak::engine
