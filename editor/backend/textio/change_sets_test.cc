// The change sets the page's tests apply with the editor component, applied here through ChangedFile to
// the same texts read from UTF-8 files: both sides read a change set the same way.
#include "editor/backend/textio/changed.hh"

#include "editor/backend/textio/read.hh"
#include "tests/support/scratch_dir.hh"

#include <gtest/gtest.h>

#include <fstream>

namespace uvak::textio {
namespace {

using test_support::ScratchDir;

TEST(SharedChangeSets, ChangedFileAppliesThemAsTheEditorDoes)
{
    std::ifstream in(UVAK_SOURCE_DIR "/tests/support/change_sets.json");
    const auto table = nlohmann::ordered_json::parse(in);
    ASSERT_GT(table["cases"].size(), 5u);
    ScratchDir dir;
    for (const auto& c : table["cases"]) {
        SCOPED_TRACE(c["name"].get<std::string>());
        const std::string text = c["text"];
        const std::string path = dir.write("base.txt", text);
        auto sections = parse_changes(c["changes"]);
        ASSERT_TRUE(sections);
        for (std::size_t piece : {1, 3, 1 << 20}) {
            ChangedFile changed(open_regular(FilePath(path)).value(), digest_hex(text), *sections, {}, piece);
            std::string result;
            while (auto more = changed.next())
                result += *more;
            if (c["result"].is_null()) {
                EXPECT_TRUE(changed.failure()) << "piece " << piece;
            } else {
                EXPECT_FALSE(changed.failure()) << "piece " << piece << ": " << changed.failure().text();
                EXPECT_EQ(result, c["result"].get<std::string>()) << "piece " << piece;
            }
        }
    }
}

} // namespace
} // namespace uvak::textio
