/*
 * Checks that a save ends with the right content, permission bits, owner and links, and that no
 * helper files stay behind. An inode number compared before and after tells which way a save went:
 * a new one means a temporary file was renamed over the target, the same one means the file was
 * rewritten in place. Directory listings show what was left over. The last two tests kill saving
 * children at random moments, once for each way, and share the contents and the saver that they
 * fork.
 */
#include "editor/backend/textio/atomic_write.hh"

#include "editor/backend/textio/in_place.hh"
#include "editor/backend/textio/save_files.hh"
#include "tests/support/crash_campaign.hh"
#include "tests/support/scratch_dir.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sys/wait.h>

namespace uvak::textio {
namespace {

using test_support::as_nobody;
using test_support::CrashCounts;
using test_support::CrashPlan;
using test_support::nobody_gid;
using test_support::nobody_uid;
using test_support::run_crash_campaign;
using test_support::ScratchDir;

// Uses lstat, so a symbolic link is reported as itself and not as its target.
struct stat status_of(const std::string& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// The name is a dot, the file's name, ".uvaktext-", the process id, the attempt and ".tmp". The
// byte E9 is no valid UTF-8 on its own, so the temporary name has U+FFFD in its place.
TEST(TemporaryName, HiddenBesideTheFileWithPidAndAttempt)
{
    EXPECT_EQ(temporary_name("notes.txt", 4242, 0), ".notes.txt.uvaktext-4242-0.tmp");
    EXPECT_EQ(temporary_name("a", 1, 99), ".a.uvaktext-1-99.tmp");
    EXPECT_EQ(temporary_name("caf\xE9.txt", 7, 3), ".caf\uFFFD.txt.uvaktext-7-3.tmp");
}

TEST(WriteAtomic, NewFileLeavesNothingElseBehind)
{
    ScratchDir dir;
    const std::string path = dir.path("new.txt");
    EXPECT_EQ(write_atomic(path, "fresh"), std::nullopt);
    EXPECT_EQ(ScratchDir::read(path), "fresh");
    // Expects the usual umask of 022: 0666 without 0022 is 0644.
    EXPECT_EQ(status_of(path).st_mode & 0777, 0666u & ~0022u);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"new.txt"});
}

TEST(WriteAtomic, ReplacesTheFileThroughARename)
{
    ScratchDir dir;
    const std::string path = dir.write("f.txt", "old old old");
    ::chmod(path.c_str(), 0640);
    const ino_t before = status_of(path).st_ino;
    EXPECT_EQ(write_atomic(path, "new"), std::nullopt);
    EXPECT_EQ(ScratchDir::read(path), "new");
    // A changed inode shows that another file took the name. The bits 0640 were copied to it from
    // the old one.
    EXPECT_NE(status_of(path).st_ino, before);
    EXPECT_EQ(status_of(path).st_mode & 07777, 0640u);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"f.txt"});
}

TEST(WriteAtomic, ATakenTemporaryNameMovesOnToTheNextAttempt)
{
    ScratchDir dir;
    const std::string path = dir.write("f.txt", "old");
    // Carries this process's own id, so it does not count as stale and stays. The save finds
    // attempt 0 taken and must pick another name without touching this file.
    const std::string taken = dir.write(temporary_name("f.txt", long(::getpid()), 0), "someone else's");
    EXPECT_EQ(write_atomic(path, "new"), std::nullopt);
    EXPECT_EQ(ScratchDir::read(path), "new");
    EXPECT_EQ(ScratchDir::read(taken), "someone else's");
    // Only f.txt and the file that was in the way.
    EXPECT_EQ(dir.names().size(), 2u);
}

// The id of a process that has ended and been reaped, so that no process runs under it right now.
long ended_process()
{
    const pid_t child = ::fork();
    // _exit leaves at once, without running the exit handlers or flushing the buffers the child
    // inherited from the test.
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return long(child);
}

// A leftover goes only if its name matches this file's pattern in full and its process has ended.
// The attempt number does not matter, so both 0 and 7 are removed.
TEST(WriteAtomic, TemporariesOfEndedProcessesAreRemovedByTheNextSave)
{
    ScratchDir dir;
    const std::string path = dir.write("f.txt", "old");
    const long ended = ended_process();
    dir.write(temporary_name("f.txt", ended, 0), "killed during a save");
    dir.write(temporary_name("f.txt", ended, 7), "killed during a save");
    // Kept: a running process's (init's and ours), another file's, names that only look alike, a directory.
    const std::vector<std::string> kept = {
        temporary_name("f.txt", 1, 0),
        temporary_name("f.txt", long(::getpid()), 3),
        temporary_name("g.txt", ended, 0),
        temporary_name("f.txt", ended, 0) + ".bak",
        ".f.txt.uvaktext-" + std::to_string(ended) + ".tmp",
        ".f.txt.uvaktext-x" + std::to_string(ended) + "-0.tmp",
    };
    for (const auto& name : kept)
        dir.write(name, "keep");
    // Its name fits the pattern of a stale temporary, but it is a directory and must stay.
    const std::string folder = dir.path(temporary_name("f.txt", ended, 1));
    ::mkdir(folder.c_str(), 0700);

    EXPECT_EQ(write_atomic(path, "new"), std::nullopt);
    EXPECT_EQ(ScratchDir::read(path), "new");
    auto names = dir.names();
    // The two leftovers of the ended process are missing from this list, so the comparison fails
    // if either survives.
    std::vector<std::string> expected = kept;
    expected.push_back("f.txt");
    expected.push_back(temporary_name("f.txt", ended, 1));
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    // Both lists were sorted because a directory is listed in no fixed order.
    EXPECT_EQ(names, expected);
}

TEST(WriteAtomic, HardLinkedFileIsRewrittenInPlace)
{
    ScratchDir dir;
    const std::string path = dir.write("f.txt", "old");
    // A rename would give f.txt a new inode and leave g.txt with the old content. With a link
    // count of 2, write_atomic therefore writes in place, and the new text shows under both names.
    ASSERT_EQ(::link(path.c_str(), dir.path("g.txt").c_str()), 0);
    EXPECT_EQ(write_atomic(path, "shared"), std::nullopt);
    EXPECT_EQ(ScratchDir::read(dir.path("g.txt")), "shared");
    EXPECT_EQ(status_of(path).st_nlink, 2u);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"f.txt", "g.txt"})) << "the leftover copy is removed";
}

// A private file ends private whether it was new, replaced, or rewritten in place.
TEST(WriteAtomic, AGivenModeIsTheFilesModeOnEveryPath)
{
    ScratchDir dir;
    const std::string replaced = dir.write("replaced.txt", "old");
    ::chmod(replaced.c_str(), 0644);
    const std::string linked = dir.write("linked.txt", "old");
    ::chmod(linked.c_str(), 0666);
    ASSERT_EQ(::link(linked.c_str(), dir.path("other.txt").c_str()), 0);
    // The three paths take three ways: new.txt has no target to copy bits from, replaced.txt is
    // renamed over, and linked.txt is written in place because of its second link.
    for (const std::string& path : {dir.path("new.txt"), replaced, linked}) {
        EXPECT_EQ(write_atomic(path, "secret", 0600), std::nullopt) << path;
        EXPECT_EQ(ScratchDir::read(path), "secret") << path;
        EXPECT_EQ(status_of(path).st_mode & 07777, 0600u) << path;
    }
    // new.txt, replaced.txt, linked.txt and other.txt: neither a temporary file nor a leftover
    // copy remains.
    EXPECT_EQ(dir.names().size(), 4u);
}

TEST(WriteAtomic, SymbolicLinkStaysAndItsTargetChanges)
{
    ScratchDir dir;
    ::mkdir(dir.path("real").c_str(), 0755);
    const std::string real = dir.write("real/f.txt", "old");
    // The link's text is relative to the folder the link is in, so the save must resolve it from
    // there and not from the working directory.
    ASSERT_EQ(::symlink("real/f.txt", dir.path("link").c_str()), 0);
    EXPECT_EQ(write_atomic(dir.path("link"), "through"), std::nullopt);
    // Renaming over the unresolved path would have put a regular file where the link was.
    EXPECT_TRUE(S_ISLNK(status_of(dir.path("link")).st_mode));
    EXPECT_EQ(ScratchDir::read(real), "through");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"link", "real"}));
}

TEST(WriteAtomic, RelativePathsAndDotComponents)
{
    ScratchDir dir;
    ::mkdir(dir.path("d").c_str(), 0755);
    // The working directory belongs to the whole process, so it is put back before other tests
    // run.
    const std::string old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.root());
    EXPECT_EQ(write_atomic("plain.txt", "1"), std::nullopt);
    EXPECT_EQ(write_atomic("d/./new.txt", "2"), std::nullopt);
    // "d/.." is the scratch directory itself, so this is refused as a directory.
    EXPECT_EQ(write_atomic("d/..", "3"), SysError::message("c'est un dossier"));
    std::filesystem::current_path(old_cwd);
    EXPECT_EQ(ScratchDir::read(dir.path("plain.txt")), "1");
    EXPECT_EQ(ScratchDir::read(dir.path("d/new.txt")), "2");
}

TEST(WriteAtomic, ErrorsAreSystemErrorsOrOurOwn)
{
    ScratchDir dir;
    EXPECT_EQ(write_atomic(dir.root(), "x"), SysError::message("c'est un dossier"));
    // The parent folder is missing, so no temporary file can be made. The save then tries to
    // create the target directly, and that open gives the ENOENT.
    EXPECT_EQ(write_atomic(dir.path("missing/f.txt"), "x"), SysError::from_errno(ENOENT));
    EXPECT_EQ(SysError::from_errno(ENOENT).text(), "No such file or directory (os error 2)");
}

// Three saves run without root's rights: a read-only file in a writable directory, a writable file
// in a closed directory, and a new file in the closed one. Only the second may succeed.
TEST(WriteAtomic, PermissionsAsAnUnprivilegedUser)
{
    ScratchDir dir;
    // A directory the user may write to, holding a file it may not write.
    ::mkdir(dir.path("theirs").c_str(), 0755);
    // A rename needs write permission on the directory alone, so it would work here. The save is
    // refused because the file itself cannot be opened for writing.
    const std::string locked = dir.write("theirs/locked.txt", "locked");
    ::chmod(locked.c_str(), 0444);
    // A directory the user may not write to, holding a file it may write.
    ::mkdir(dir.path("closed").c_str(), 0755);
    const std::string open_file = dir.write("closed/open.txt", "old");
    ::chmod(open_file.c_str(), 0644);
    // As root, the directory and the file are given to the other user, while "closed" stays root's
    // with 0755 and so cannot be written to by that user. Without root, the user running the test
    // owns everything, so taking the write bits off "closed" has the same effect.
    if (::geteuid() == 0) {
        ::chown(dir.path("theirs").c_str(), nobody_uid, nobody_gid);
        ::chown(open_file.c_str(), nobody_uid, nobody_gid);
    } else {
        ::chmod(dir.path("closed").c_str(), 0555);
    }
    const ino_t before = status_of(open_file).st_ino;

    // The outcomes are gathered into one text, separated by "|", and checked after the call.
    const std::string out = as_nobody([&] {
        std::string report;
        const auto describe = [](const std::optional<SysError>& e) { return e ? e->text() : std::string("ok"); };
        report += describe(write_atomic(locked, "new")) + "|";
        report += describe(write_atomic(open_file, "in place")) + "|";
        // Neither a temporary file nor the target can be created in this directory, so the error
        // of the direct attempt is reported.
        report += describe(write_atomic(dir.path("closed/new.txt"), "x"));
        return report;
    });
    ::chmod(dir.path("closed").c_str(), 0755);
    EXPECT_EQ(out, "Permission denied (os error 13)|ok|Permission denied (os error 13)");
    EXPECT_EQ(ScratchDir::read(locked), "locked");
    EXPECT_EQ(ScratchDir::read(open_file), "in place");
    // The same inode shows that the save fell back to writing in place.
    EXPECT_EQ(status_of(open_file).st_ino, before);
    EXPECT_EQ(std::filesystem::directory_entry(dir.path("theirs")).exists(), true);
    // One entry in each directory: the refused saves left no temporary file and created no
    // new.txt.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("theirs")), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("closed")), {}), 1);
}

TEST(WriteAtomic, OwnerGroupAndSpecialBitsSurvive)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files away";
    ScratchDir dir;
    // Owned by another user: only an in-place write keeps the owner.
    const std::string theirs = dir.write("theirs.txt", "old");
    ::chown(theirs.c_str(), nobody_uid, nobody_gid);
    ::chmod(theirs.c_str(), 0640);
    const ino_t theirs_inode = status_of(theirs).st_ino;
    EXPECT_EQ(write_atomic(theirs, "new"), std::nullopt);
    EXPECT_EQ(ScratchDir::read(theirs), "new");
    // The temporary file would belong to root, so its owner differs from the target's and the save
    // writes in place, which keeps the inode.
    EXPECT_EQ(status_of(theirs).st_ino, theirs_inode);
    EXPECT_EQ(status_of(theirs).st_uid, nobody_uid);

    // Our own file in another group: the temporary file takes the group, then the bits, which a
    // change of group would otherwise clear.
    const std::string grouped = dir.write("grouped", "old");
    ::chown(grouped.c_str(), 0, nobody_gid);
    ::chmod(grouped.c_str(), 06751);
    // 06751 is the set-user-ID and set-group-ID bits on top of 0751. The inode must change below,
    // which shows that a differing group alone does not force an in-place write when the group can
    // be handed over.
    const ino_t grouped_inode = status_of(grouped).st_ino;
    EXPECT_EQ(write_atomic(grouped, "new"), std::nullopt);
    EXPECT_EQ(ScratchDir::read(grouped), "new");
    EXPECT_NE(status_of(grouped).st_ino, grouped_inode);
    EXPECT_EQ(status_of(grouped).st_gid, nobody_gid);
    EXPECT_EQ(status_of(grouped).st_mode & 07777, 06751u);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"grouped", "theirs.txt"}));
}

// Two large contents a killed saver alternates between.
struct Contents {
    // Each content is 2 MiB of one letter and a newline, 2,097,153 bytes. A cut-off file or a mix
    // of both letters equals neither, and the size gives a kill a good chance to land in the
    // middle of a write.
    std::string first = std::string(2 << 20, 'a') + '\n';
    std::string second = std::string(2 << 20, 'b') + '\n';
    bool whole(const std::string& content) const { return content == first || content == second; }
    pid_t fork_saver(const std::string& path) const
    {
        // An even n writes the second content and an odd n the first, so consecutive saves always
        // change the file. The saver returns true when its save succeeded.
        return test_support::fork_saver([&](unsigned n) { return !write_atomic(path, n % 2 == 0 ? second : first); });
    }
};

// A child saves a large file over and over, alternating two contents, and is killed at random
// moments. The file must always hold one of the two contents in full, and the only leftovers may
// be the temporary files of the last saves that were killed, until the next save removes them.
TEST(WriteAtomic, SurvivesBeingKilledMidSave)
{
    ScratchDir dir;
    const std::string path = dir.path("big.txt");
    const Contents contents;
    // Written before the first child starts, so even a child killed at once leaves a whole file to
    // find.
    ASSERT_EQ(write_atomic(path, contents.first), std::nullopt);

    std::vector<pid_t> killed;
    // The first function starts a saver and the second looks at the files after a kill. The second
    // returns false once an expectation has failed.
    const CrashCounts counts = run_crash_campaign(
        CrashPlan{}, [&] { return contents.fork_saver(path); },
        [&](pid_t child) {
            killed.push_back(child);
            const std::string content = ScratchDir::read(path);
            EXPECT_TRUE(contents.whole(content)) << "torn file of " << content.size() << " bytes";
            return !HasFailure();
        });
    ASSERT_FALSE(HasFailure());
    // A child that ended without being killed had a save that failed, or stopped for another
    // reason.
    EXPECT_EQ(counts.ended, 0) << "the saving child stopped on its own";
    EXPECT_GE(counts.kills, 5);
    RecordProperty("kills", counts.kills);

    std::size_t leftovers = 0;
    for (const std::string& name : dir.names()) {
        if (name == "big.txt")
            continue;
        ++leftovers;
        // Each child saves under its own process id, so its attempt 0 is free and no higher number
        // is expected.
        const bool of_a_killed_save = std::any_of(
            killed.begin(), killed.end(), [&](pid_t pid) { return name == temporary_name("big.txt", long(pid), 0); });
        EXPECT_TRUE(of_a_killed_save) << name;
    }
    // At most one leftover per killed child: a save that completes has renamed its temporary file
    // away.
    EXPECT_LE(leftovers, killed.size());
    // The next save removes what the killed ones left: they never pile up.
    ASSERT_EQ(write_atomic(path, contents.first), std::nullopt);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"big.txt"});
}

// The same with a second hard link, so that every save rewrites the file in place: after each kill
// the file holds one content in full or the leftover copy does, and the next save goes on by itself.
TEST(WriteInPlace, SurvivesBeingKilledMidSave)
{
    ScratchDir dir;
    const std::string path = dir.path("big.txt");
    const Contents contents;
    ASSERT_EQ(write_atomic(path, contents.first), std::nullopt);
    ASSERT_EQ(::link(path.c_str(), dir.path("other.txt").c_str()), 0);
    // The copy that an in-place write keeps beside the file while the file itself may be
    // incomplete.
    const std::string leftover = dir.path(leftover_name("big.txt"));

    int torn = 0;
    const CrashCounts counts = run_crash_campaign(
        CrashPlan{}, [&] { return contents.fork_saver(path); },
        [&](pid_t) {
            const std::string content = ScratchDir::read(path);
            // Unlike with a rename, a torn file is allowed here, but only while the copy holds one
            // of the contents in full. The two must never be torn at once.
            if (!contents.whole(content)) {
                ++torn;
                EXPECT_EQ(::access(leftover.c_str(), F_OK), 0)
                    << "torn file of " << content.size() << " bytes without a leftover copy";
                EXPECT_TRUE(contents.whole(ScratchDir::read(leftover))) << "torn file and torn copy";
            }
            // Both names must still lead to one inode: a rename at some point would have split
            // them.
            EXPECT_EQ(status_of(path).st_nlink, 2u);
            EXPECT_EQ(status_of(path).st_ino, status_of(dir.path("other.txt")).st_ino);
            return !HasFailure();
        });
    EXPECT_EQ(counts.ended, 0) << "the saving child stopped on its own";
    EXPECT_GE(counts.kills, 5);
    RecordProperty("kills", counts.kills);
    // The number of torn files is only recorded. It depends on where the kills land, so zero is no
    // failure.
    RecordProperty("torn", torn);
    // The last kill may have left a torn file and a copy. The next save must succeed all the same,
    // and the listing below shows that it cleared the copy away.
    ASSERT_EQ(write_atomic(path, contents.second), std::nullopt);
    EXPECT_EQ(ScratchDir::read(path), contents.second);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"big.txt", "other.txt"}));
}

} // namespace
} // namespace uvak::textio
