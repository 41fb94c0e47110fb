/*
 * One scenario on the real file system follows a staged copy from creation to cleanup. It checks
 * the replaced content and mode, two failing replacements, and that no temporary file remains
 * after either outcome.
 */
#include "engine/staging.hh"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace uvak::engine {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> names_in(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so names are sorted before comparison.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Staging, ReplacesTheTargetKeepingItsModeAndLeavesNoTemporary)
{
    auto staging = Staging::create();
    ASSERT_TRUE(staging);
    // Copied, because the path is still needed after the Staging object is gone.
    std::string dir = staging->dir();
    EXPECT_EQ(fs::status(dir).permissions(), fs::perms::owner_all) << "private to its owner";
    std::ofstream(staging->path_for("copie.txt")) << "nouveau";
    // The target lives inside the staging directory, so the final cleanup removes it too.
    fs::create_directory(dir + "/cible");
    std::string target = dir + "/cible/notes.txt";
    std::ofstream(target) << "ancien contenu";
    ::chmod(target.c_str(), 0640);

    EXPECT_EQ(replace_file(staging->path_for("copie.txt"), target), 0);
    EXPECT_EQ(read_file(target), "nouveau");
    // 0640 can only come from the old target, as the temporary starts out as 0600.
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    EXPECT_EQ(names_in(dir + "/cible"), std::vector<std::string>{"notes.txt"});

    // Below a file no temporary can be made; a missing source leaves the target alone.
    EXPECT_EQ(replace_file(staging->path_for("copie.txt"), target + "/x.txt"), ENOTDIR);
    // The source is opened before any temporary is created, so this failure leaves nothing to
    // remove.
    EXPECT_EQ(replace_file(staging->path_for("absente.txt"), target), ENOENT);
    EXPECT_EQ(read_file(target), "nouveau");
    EXPECT_EQ(names_in(dir + "/cible"), std::vector<std::string>{"notes.txt"});

    staging.reset();
    EXPECT_FALSE(fs::exists(dir)) << "removed with what it holds";
}

} // namespace
} // namespace uvak::engine
