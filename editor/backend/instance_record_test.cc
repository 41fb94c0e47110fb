/*
 * Tests the instance record at three levels: the token a start creates, the JSON that carries it
 * with the port, and the file on disk. The token and JSON cases work in memory; the last test runs
 * several writing threads against one reader in a scratch directory, then inspects the file they
 * leave behind. Atomic replacement is judged by its effects: whole reads and no stray files.
 */
#include "editor/backend/instance_record.hh"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "tests/support/scratch_dir.hh"

namespace uvak::instance {
namespace {

TEST(Token, IsFourDigestsInLowercaseHex)
{
    auto first = make_token();
    auto second = make_token();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(std::regex_match(*first, std::regex("[0-9a-f]{64}"))) << *first;
    EXPECT_NE(*first, *second);
}

// Members may come in any order and unknown ones are ignored. Port 65535 is the largest accepted;
// 65536 must be refused rather than wrap to 0 in the 16-bit field.
TEST(Record, ParsesPortAndToken)
{
    struct Case {
        const char* text;
        std::optional<Endpoint> endpoint;
    };
    const Case cases[] = {
        {R"({"port":8080,"token":"ab"})", Endpoint{8080, "ab"}},
        {R"({"token":"ab","port":65535,"pid":3})", Endpoint{65535, "ab"}},
        {R"({"port":65536,"token":"ab"})", std::nullopt},
        {R"({"port":-1,"token":"ab"})", std::nullopt},
        {R"({"port":80.0,"token":"ab"})", std::nullopt},
        {R"({"port":"80","token":"ab"})", std::nullopt},
        {R"({"port":80})", std::nullopt},
        {R"({"port":80,"token":1})", std::nullopt},
        {R"(not json)", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_endpoint(c.text), c.endpoint) << c.text;
    EXPECT_EQ(endpoint_json({4242, "00ff"}), R"({"port":4242,"token":"00ff"})");
}

// Starts that read the record while other editors replace it: every read finds one whole record
// that some writer wrote, never an empty or cut one.
TEST(Record, AReaderRacingWritersAlwaysFindsAWholeRecord)
{
    test_support::ScratchDir scratch;
    const std::filesystem::path user_dir = scratch.root();
    // A record must exist before the reader starts, or its first reads could count a missing file
    // as torn.
    ASSERT_FALSE(write_record(user_dir, {1, std::string(64, 'a')}));

    constexpr int writers = 4;
    constexpr int writes = 150;
    std::atomic<int> running = writers;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            // Each writer's records are told apart by their token; the port counts its writes.
            const std::string token(64, char('b' + w));
            for (int i = 1; i <= writes; ++i)
                EXPECT_FALSE(write_record(user_dir, {std::uint16_t(i), token}));
            --running;
        });

    int reads = 0;
    int torn = 0;
    while (running > 0) {
        auto endpoint = read_endpoint(record_path(user_dir));
        ++reads;
        // The size test comes first so that token[0] exists. Each token repeats a single letter,
        // so bytes mixed from two writers show up as a second letter.
        if (!endpoint || endpoint->token.size() != 64 ||
            endpoint->token.find_first_not_of(endpoint->token[0]) != std::string::npos)
            ++torn;
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_GT(reads, writers);

    struct stat info {};
    ASSERT_EQ(::stat(record_path(user_dir).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Whichever writer replaces the record last does so with its own final write, so the port is
    // 150 whatever the interleaving.
    EXPECT_EQ(read_endpoint(record_path(user_dir)).value().port, writes);
    // No temporary file is left beside the record.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(user_dir), {}), 1);
}

} // namespace
} // namespace uvak::instance
