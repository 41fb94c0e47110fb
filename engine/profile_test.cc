/*
 * Pins down the exact text and order of the registry items, mostly by comparing whole strings,
 * sizes and positions. The checks go from the skeleton and value escaping to the item list, then
 * to applying items to file text. The tests of applying items share two literals, the opening of
 * the product name entry and the complete entry, from which they build input and expected output.
 */
#include "engine/profile.hh"

#include <gtest/gtest.h>

namespace uvak::engine {
namespace {

// Counts overlapping matches too, since each search resumes one character after the last hit: "aa"
// occurs twice in "aaa".
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Stops right after the property name, so that each test can append its own attributes and value,
// or leave them out.
const std::string product = "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooName\"";
const std::string product_entry = product + " oor:op=\"fuse\"><value>UvakOffice</value></prop></item>\n";

TEST(Profile, Skeleton)
{
    EXPECT_EQ(registry_skeleton.size(), 210u);
    // The closing tag and its newline take 13 characters, so 197 of the 210 come before them. The
    // prefix check on applied text below depends on that split.
    EXPECT_EQ(registry_skeleton.substr(registry_skeleton.size() - 13), "</oor:items>\n");
    EXPECT_EQ(count(std::string(registry_skeleton), "\n"), 3u);
}

TEST(Profile, EscapesValues)
{
    EXPECT_EQ(xml_value("a&b<c>d\"e'f"), "<value>a&amp;b&lt;c&gt;d&quot;e'f</value>");
    // Text that already looks escaped is escaped again, so an XML reader gets back these four
    // characters and not a less-than sign.
    EXPECT_EQ(xml_value("&lt;"), "<value>&amp;lt;</value>");
    EXPECT_EQ(xml_value(""), "<value></value>");
}

TEST(Profile, ItemsWithAndWithoutGrammar)
{
    auto with = registry_items("fr-CA", std::string("http://h/v2?a=1&b=2"));
    auto without = registry_items("fr-CA", std::nullopt);
    // ASSERT rather than EXPECT: the fixed indices below, up to 33, would run past the end of a
    // shorter list.
    ASSERT_EQ(with.size(), 34u);
    ASSERT_EQ(without.size(), 34u);
    EXPECT_EQ(with[5].name, "BaseURL");
    EXPECT_EQ(with[5].value, "<value>http://h/v2?a=1&amp;b=2</value>");
    EXPECT_EQ(with[4].value, "<value>true</value>");
    EXPECT_EQ(without[4].value, "<value>false</value>");
    // Items 5 to 31 carry no value without a grammar URL, which asks apply_items to remove those
    // properties rather than leave entries from an earlier run in place.
    for (std::size_t i = 5; i < 32; ++i)
        EXPECT_FALSE(without[i].value) << without[i].name;
    // Two rounds over the six locales: both grammar lists for one locale, then the next locale.
    EXPECT_EQ(with[8].name, "fr-CA");
    EXPECT_EQ(with[8].path, "/org.openoffice.Office.Linguistic/ServiceManager/GrammarCheckerList");
    EXPECT_EQ(with[9].path, "/org.openoffice.Office.Linguistic/ServiceManager/LastFoundGrammarCheckers");
    EXPECT_EQ(with[10].name, "fr-FR");
    EXPECT_EQ(with[19].name, "fr-MC");
    EXPECT_EQ(with[20].name, "fr-CA");
    EXPECT_EQ(with[20].value, "<value></value>");
    EXPECT_EQ(with[21].value, "<value><it>org.openoffice.lingu.MySpellSpellChecker</it></value>");
    EXPECT_TRUE(with[31].string_list);
    EXPECT_FALSE(with[7].string_list);
    // The filters whose options dialog would abandon a load, whatever the grammar.
    for (std::size_t i : {3u, 32u, 33u}) {
        EXPECT_EQ(with[i].name, "UIComponent");
        EXPECT_EQ(with[i].value, "<value></value>");
        EXPECT_EQ(with[i].value, without[i].value);
    }
    EXPECT_EQ(with[32].path,
        "/org.openoffice.TypeDetection.Filter/Filters/org.openoffice.TypeDetection.Filter:Filter['Lotus']");
}

TEST(Profile, AppliesToTheSkeletonAndAgainToItsResult)
{
    auto items = registry_items("fr-BE", std::string("https://g/"));
    // The first two starts have no closing items tag and are replaced by the skeleton, so the same
    // checks hold for all three.
    for (std::string start : {std::string(), std::string("pas du XML"), std::string(registry_skeleton)}) {
        std::string once = apply_items(start, items);
        // Searching backwards from position 0 can only match there, which makes this a test of how
        // the text starts.
        EXPECT_EQ(once.rfind(std::string(registry_skeleton.substr(0, 197)), 0), 0u);
        EXPECT_EQ(once.substr(once.size() - 13), "</oor:items>\n");
        // With a grammar URL every item has a value and yields one entry; a duplicate would push
        // the count above 34.
        EXPECT_EQ(count(once, "<item "), 34u);
        EXPECT_NE(once.find(product_entry), std::string::npos);
        EXPECT_NE(once.find("<prop oor:name=\"fr-CH\" oor:op=\"fuse\" oor:type=\"oor:string-list\"><value><it>"),
            std::string::npos);
        EXPECT_EQ(apply_items(once, items), once);
    }
}

TEST(Profile, ReplacesEveryCopyAndKeepsTheRest)
{
    const std::string other = "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"X\" "
                              "oor:op=\"fuse\"><value>1</value></prop></item>\n";
    const std::string stale = product + " oor:op=\"fuse\"><value>Autre</value></prop></item>\n";
    std::string text =
        "<?xml version=\"1.0\"?>\n<oor:items>\n" + stale + other + stale + "</oor:items>\n<!-- </oor:items> -->";
    std::vector<Item> items = {{"ooName", "<value>UvakOffice</value>", "/org.openoffice.Setup/Product", false}};
    // Both stale copies go, on either side of the unrelated entry. The new entry lands before the
    // last closing tag in the text, here the one inside the XML comment.
    std::string out = apply_items(text, items);
    EXPECT_EQ(out,
        "<?xml version=\"1.0\"?>\n<oor:items>\n" + other + "</oor:items>\n<!-- " + product_entry + "</oor:items> -->");
}

TEST(Profile, RemovalStopsAtAnUnclosedItem)
{
    std::vector<Item> remove = {{"ooName", std::nullopt, "/org.openoffice.Setup/Product", false}};
    // No closing item tag follows this entry, so its end cannot be found and the text must come
    // back unchanged.
    std::string unclosed = "<oor:items>\n" + product + " oor:op=\"fuse\"><value>x</value></prop>\n</oor:items>\n";
    EXPECT_EQ(apply_items(unclosed, remove), unclosed);
    // An entry without a value, an operation or a newline after it is still cut, up to and
    // including its closing item tag.
    std::string closed = "<oor:items>\n" + product + "></prop></item></oor:items>";
    EXPECT_EQ(apply_items(closed, remove), "<oor:items>\n</oor:items>");
}

} // namespace
} // namespace uvak::engine
