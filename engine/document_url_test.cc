/*
 * Checks the file URLs made from absolute and relative paths, and the error for a path holding a
 * NUL. Reserved and non-ASCII bytes come out percent-encoded, so é, two bytes in UTF-8, gives
 * %C3%A9.
 */
#include "engine/document_url.hh"

#include <gtest/gtest.h>

#include <filesystem>

namespace uvak::engine {
namespace {

TEST(DocumentUrl, AbsoluteRelativeAndInvalid)
{
    struct Case {
        const char* path;
        const char* url;
    };
    const Case cases[] = {
        {"/docs/a.odt", "file:///docs/a.odt"},
        {"/docs/mon rapport.odt", "file:///docs/mon%20rapport.odt"},
        {"/docs/été.odt", "file:///docs/%C3%A9t%C3%A9.odt"},
        {"/docs/50%#1?.odt", "file:///docs/50%25%231%3F.odt"},
    };
    for (const auto& c : cases) {
        auto r = document_url(c.path);
        ASSERT_TRUE(r.ok()) << c.path;
        EXPECT_EQ(*r, c.url);
    }
    auto cwd = std::filesystem::current_path().string();
    auto relative = document_url("a b.odt");
    ASSERT_TRUE(relative.ok());
    // Only a current directory of "/" already ends in a slash.
    EXPECT_EQ(*relative, "file://" + cwd + (cwd == "/" ? "" : "/") + "a%20b.odt");

    auto nul = document_url(std::string_view("/docs/a\0b.odt", 13));
    ASSERT_FALSE(nul.ok());
    // The prefix's 18 bytes and the path's 13 make 31; without a length the string would end at
    // the NUL.
    EXPECT_EQ(nul.error().message, std::string("chemin invalide : /docs/a\0b.odt", 31));
}

} // namespace
} // namespace uvak::engine
