/*
 * Exercises the store of recovery journals on real files in a scratch folder. Several stores
 * opened on one folder play separate editors, and destroying one plays the end of its process. An
 * entry's id is the token of the store that wrote it, a dot and its key; another store lists it
 * once its writer is gone, then takes it under a key of its own and goes on appending.
 */
#include "editor/backend/recovery.hh"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/scratch_dir.hh"

namespace uvak::recovery {
namespace {

namespace fs = std::filesystem;

const Json meta = Json{{"title", "Sans titre 1"}, {"path", nullptr}};

Json set(std::string_view json)
{
    // Wraps the one change set in an array, the form in which append receives a batch and the
    // journal returns its changes: [3,[0,"d"]] becomes [[3,[0,"d"]]].
    return Json::array({Json::parse(json)});
}

std::vector<std::string> ids(std::vector<Listed> listed)
{
    std::vector<std::string> out;
    for (const auto& entry : listed)
        out.push_back(entry.id);
    return out;
}

TEST(RecoveryStore, EntriesOfALiveEditorAreNeverOfferedToAnother)
{
    test_support::ScratchDir dir;
    auto first = std::make_unique<Store>(dir.path("recovery"));
    Store second(dir.path("recovery"));
    ASSERT_TRUE(first->start("main-1", meta, "abc", nullptr));
    ASSERT_TRUE(first->append("main-1", nullptr, set(R"([3,[0,"d"]])"), 4));
    EXPECT_TRUE(second.list().empty());
    EXPECT_TRUE(first->list().empty()); // its own entries are not left behind

    // The token has to be read while the first store still exists.
    const std::string id = first->token() + ".main-1";
    first.reset(); // the process ends: the kernel drops its lock
    Store third(dir.path("recovery"));
    // This call must come before the third store lists: listing is what claims the entry for the
    // second, even before it is taken.
    EXPECT_EQ(ids(second.list()), std::vector<std::string>{id});
    // Taken over by the second: the third, started meanwhile, does not see it.
    EXPECT_TRUE(third.list().empty());
    auto taken = second.take(id, "main-3");
    ASSERT_TRUE(taken) << taken.error().message;
    EXPECT_EQ(taken.value().journal.text, "abc");
    EXPECT_EQ(taken.value().journal.changes, set(R"([3,[0,"d"]])"));
    EXPECT_TRUE(taken.value().continued);
    // The journal continues under the new key.
    ASSERT_TRUE(second.append("main-3", nullptr, set(R"([4,[0,"e"]])"), 5));
    EXPECT_FALSE(second.take(id, "main-4")); // taken once only
}

TEST(RecoveryStore, FolderAndFilesAreTheOwnersOnly)
{
    test_support::ScratchDir dir;
    Store store(dir.path("recovery"));
    ASSERT_TRUE(store.start("main-1", meta, "secret", nullptr));
    struct stat st {};
    ASSERT_EQ(::stat(dir.path("recovery").c_str(), &st), 0);
    // The mask leaves out the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const auto& item : fs::directory_iterator(dir.path("recovery"))) {
        ASSERT_EQ(::stat(item.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << item.path();
    }
}

TEST(RecoveryStore, ATornTailIsCutBeforeTheJournalContinues)
{
    test_support::ScratchDir dir;
    std::string id, file;
    {
        Store dead(dir.path("recovery"));
        ASSERT_TRUE(dead.start("main-1", meta, "abc", nullptr));
        ASSERT_TRUE(dead.append("main-1", nullptr, set(R"([3,[0,"d"]])"), 4));
        auto appended = dead.append("main-1", nullptr, set(R"([4,[0,"e"]])"), 5);
        ASSERT_TRUE(appended);
        id = dead.token() + ".main-1";
        file = dir.path("recovery/" + id + ".journal");
        // A power cut in the middle of the last append.
        ASSERT_EQ(::truncate(file.c_str(), off_t(appended.value() - 5)), 0);
    }
    Store store(dir.path("recovery"));
    auto listed = store.list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].damage, Damage::Torn);
    // "abc" and the inserted "d": the length comes from the last whole record, not from the torn
    // one, which said 5.
    EXPECT_EQ(listed[0].size, 4u);
    auto taken = store.take(id, "main-2");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken.value().journal.changes.size(), 1u);
    ASSERT_TRUE(store.append("main-2", nullptr, set(R"([4,[0,"f"]])"), 5));
    // The taken journal now bears this store's token and the new key. Had the torn bytes stayed,
    // the record just appended would follow half a record and the journal would not read without
    // damage.
    const Journal again =
        read_journal(test_support::ScratchDir::read(dir.path("recovery/" + store.token() + ".main-2.journal")));
    EXPECT_EQ(again.damage, Damage::None);
    EXPECT_EQ(again.changes.size(), 2u);
}

TEST(RecoveryStore, AFileBaseIsCheckedAgainstTheFile)
{
    test_support::ScratchDir dir;
    const std::string file = dir.write("big.txt", "héllo\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345. The size 7 below
    // counts bytes, since the é takes two in UTF-8.
    const std::uint64_t mtime = std::uint64_t(st.st_mtim.tv_sec) * 1000 + std::uint64_t(st.st_mtim.tv_nsec) / 1000000;
    const Json base{{"path", file}, {"encoding", "UTF-8"}, {"stat", {{"exists", true}, {"mtime", mtime}, {"size", 7}}}};
    std::string first, second;
    {
        Store dead(dir.path("recovery"));
        ASSERT_TRUE(dead.start("main-1", meta, std::nullopt, base));
        ASSERT_TRUE(dead.start("main-2", meta, std::nullopt, base));
        first = dead.token() + ".main-1";
        second = dead.token() + ".main-2";
    }
    Store store(dir.path("recovery"));
    ASSERT_EQ(store.list().size(), 2u);
    // Taken while the file is still as recorded, so its text can be read from the disk; the
    // journal itself holds none.
    auto taken = store.take(first, "main-1");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken.value().journal.text, "héllo\n");
    // The new content has 16 bytes against the 7 recorded, so the two files differ in size even if
    // the clock gave them the same millisecond.
    dir.write("big.txt", "changed on disk\n");
    auto lost = store.take(second, "main-2");
    ASSERT_FALSE(lost);
    EXPECT_EQ(lost.error().code, "changed");
    // Refused, the entry stays for the user to delete.
    EXPECT_EQ(ids(store.list()), std::vector<std::string>{second});
    store.discard(second);
    EXPECT_TRUE(store.list().empty());
}

TEST(RecoveryStore, RefusesKeysThatNameOtherFiles)
{
    test_support::ScratchDir dir;
    Store store(dir.path("recovery"));
    // A key becomes part of a file name, so separators and parent folders are refused. The dot is
    // refused too, being what parts the token from the key in an id.
    for (const char* key : {"", "../x", "a/b", "a.b", "main 1"})
        EXPECT_FALSE(store.start(key, meta, "x", nullptr)) << key;
    EXPECT_FALSE(store.take("../../etc/passwd", "main-1"));
    EXPECT_FALSE(store.append("main-9", nullptr, set("[0]"), 0)); // never started
}

} // namespace
} // namespace uvak::recovery
