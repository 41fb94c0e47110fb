#include "editor/backend/textio/in_place.hh"

#include "editor/backend/textio/atomic_write.hh"
#include "tests/support/scratch_dir.hh"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace uvak::textio {
namespace {

using test_support::ScratchDir;

// A copy an in-place save cut short left is replaced, in one rename, by the whole copy of the next
// save, which goes on: the torn file gets the new text.
TEST(WriteInPlace, ALeftoverGivesWayToTheNextSave)
{
    ScratchDir dir;
    const std::string path = dir.write("f.txt", "ha");
    ASSERT_EQ(::link(path.c_str(), dir.path("g.txt").c_str()), 0);
    dir.write(leftover_name("f.txt"), "the whole text");
    EXPECT_EQ(leftover_name("f.txt"), ".f.txt.uvaktext-recovery");

    EXPECT_EQ(write_atomic(path, "newer"), std::nullopt);
    EXPECT_EQ(ScratchDir::read(dir.path("g.txt")), "newer");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"f.txt", "g.txt"}));
}

// An in-place save of `bytes` over the hard-linked `path`, in a child killed at `step`.
void save_killed_at(const std::string& path, const std::string& bytes, InPlaceStep step)
{
    static InPlaceStep stop_at;
    stop_at = step;
    const pid_t child = ::fork();
    if (child == 0) {
        in_place_reached = [](InPlaceStep reached) {
            if (reached == stop_at)
                ::raise(SIGKILL);
        };
        write_atomic(path, bytes);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ran to its end";
}

// Cut between the copy and its rename: the file is untouched, the whole copy lies under a temporary
// name that is never offered, and the next save removes it and goes on.
TEST(WriteInPlace, CutBeforeTheCopyIsNamed)
{
    ScratchDir dir;
    const std::string path = dir.write("f.txt", "old");
    ASSERT_EQ(::link(path.c_str(), dir.path("g.txt").c_str()), 0);
    save_killed_at(path, "new", InPlaceStep::copy_written);

    EXPECT_EQ(ScratchDir::read(path), "old");
    EXPECT_EQ(leftover_path(path), std::nullopt);
    ASSERT_EQ(dir.names().size(), 3u);
    EXPECT_FALSE(settle_leftover(path));

    EXPECT_EQ(write_atomic(path, "newer"), std::nullopt);
    EXPECT_EQ(ScratchDir::read(dir.path("g.txt")), "newer");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"f.txt", "g.txt"}));
}

// Cut between the rename and the rewrite: the copy holds the new text, the file the old one; opening
// offers the copy since they differ; the next save replaces the copy and goes on.
TEST(WriteInPlace, CutBeforeTheFileIsRewritten)
{
    ScratchDir dir;
    const std::string path = dir.write("f.txt", "old");
    ASSERT_EQ(::link(path.c_str(), dir.path("g.txt").c_str()), 0);
    save_killed_at(path, "new", InPlaceStep::copy_named);

    const std::string copy = dir.path(leftover_name("f.txt"));
    EXPECT_EQ(ScratchDir::read(path), "old");
    EXPECT_EQ(ScratchDir::read(copy), "new");
    EXPECT_EQ(std::filesystem::status(copy).permissions(), std::filesystem::perms(0600));
    EXPECT_EQ(dir.names().size(), 3u) << "only the copy is left";
    EXPECT_TRUE(settle_leftover(path)) << "the copy differs from the file: it is offered";

    save_killed_at(path, "newest", InPlaceStep::copy_named);
    EXPECT_EQ(ScratchDir::read(copy), "newest");
    EXPECT_EQ(dir.names().size(), 3u);

    EXPECT_EQ(write_atomic(path, "last"), std::nullopt);
    EXPECT_EQ(ScratchDir::read(dir.path("g.txt")), "last");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"f.txt", "g.txt"}));
}

// A copy the file already holds (the save was cut after the rewrite) is removed at opening, not offered.
TEST(WriteInPlace, ACopyTheFileHoldsIsNotOffered)
{
    ScratchDir dir;
    const std::string path = dir.write("f.txt", "same");
    dir.write(leftover_name("f.txt"), "same");
    EXPECT_FALSE(settle_leftover(path));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"f.txt"});
}

} // namespace
} // namespace uvak::textio
