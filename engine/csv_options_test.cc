/*
 * Pins the option string for small samples held in memory, which file names count as CSV, and how
 * much of a real file is read. In the expected strings only the first number, the separator's
 * character code, and the third, the charset, differ from row to row.
 */
#include "engine/csv_options.hh"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace uvak::engine {
namespace {

struct Case {
    const char* what;
    std::string sample;
    std::string options;
};

TEST(CsvOptions, SeparatorAndCharacterSet)
{
    // Literals are split where the next character would be read as part of an escape: \xBF before
    // a, or \0 before 1. The UTF-16 rows hold NUL bytes, so they pass their lengths, 18 and 17,
    // instead of ending at the first NUL. Of the 17 bytes, two are the mark and the last has no
    // partner, which leaves 14 bytes, or 7 characters.
    const Case cases[] = {
        {"semicolons with a quoted comma field", "nom;ville\n\"Dupont, Jean\";Paris\nMartin;Lyon\n",
            "59,34,76,1,,0,false,true"},
        {"one column", "nom\nDupont\nMartin\n", "44,34,76,1,,0,false,true"},
        {"empty sample", "", "44,34,76,1,,0,false,true"},
        {"blank lines only", "\n  \r\n\t\n", "44,34,76,1,,0,false,true"},
        {"tabs", "a\tb\tc\n1\t2\t3\n", "9,34,76,1,,0,false,true"},
        {"bars", "a|b\n1|2\n", "124,34,76,1,,0,false,true"},
        {"CRLF and blank lines between", "a;b\r\n\r\n   \r\n1;2\r\n", "59,34,76,1,,0,false,true"},
        // comma: first line 1, matched by 1 line; semicolon: first line 1, matched by 3 lines
        {"more lines agreeing wins", "a,b;c\n1;2\n3;4\n", "59,34,76,1,,0,false,true"},
        // both agree on every line; the semicolon has more per line
        {"more separators per line wins on a tie", "a,b;c;d\n1,2;3;4\n", "59,34,76,1,,0,false,true"},
        // same n and m: the earlier candidate (comma) wins
        {"earlier candidate wins a full tie", "a,b;c\n1,2;3\n", "44,34,76,1,,0,false,true"},
        {"quotes hide separators", "\"a;b;c\",d\n\"1;2;3\",4\n", "44,34,76,1,,0,false,true"},
        {"UTF-8 mark skipped",
            "\xEF\xBB\xBF"
            "a;b\n1;2\n",
            "59,34,76,1,,0,false,true"},
        {"character cut by the end of the sample", "a;b\n\xC3\xA9t\xC3\xA9;\xC3", "59,34,76,1,,0,false,true"},
        {"one invalid byte inside", "a;b\nd\xE9j\xE0;x\n", "59,34,1,1,,0,false,true"},
        {"invalid byte at the very end", "a;b\n1;\xFF", "59,34,1,1,,0,false,true"},
        {"UTF-16 little-endian",
            std::string("\xFF\xFE"
                        "a\0;\0b\0\n\0"
                        "1\0;\0"
                        "2\0\n\0",
                18),
            "59,34,65535,1,,0,false,true"},
        {"UTF-16 big-endian with an odd final byte",
            std::string("\xFE\xFF\0a\0\t\0b\0\n\0"
                        "1\0\t\0"
                        "2\0",
                17),
            "9,34,65535,1,,0,false,true"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csv_import_options(c.sample), c.options) << c.what;
}

TEST(CsvOptions, OnlyTheFirstThirtyLinesCount)
{
    std::string sample;
    for (int i = 0; i < 30; ++i)
        sample += "a;b\n";
    for (int i = 0; i < 100; ++i)
        sample += "a,b,c\n";
    EXPECT_EQ(csv_import_options(sample), "59,34,76,1,,0,false,true");
}

TEST(CsvOptions, IsCsv)
{
    EXPECT_TRUE(is_csv("/data/table.csv"));
    EXPECT_TRUE(is_csv("TABLE.CsV"));
    // A trailing slash is ignored. In "..csv" the last dot is not the leading one, so there is an
    // extension, while ".csv" has only its leading dot and gets none.
    EXPECT_TRUE(is_csv("/data/a.b.csv/"));
    EXPECT_TRUE(is_csv("..csv"));
    EXPECT_FALSE(is_csv("/data/.csv"));
    EXPECT_FALSE(is_csv("/data/table.csv.ods"));
    EXPECT_FALSE(is_csv("/data/csv"));
    EXPECT_FALSE(is_csv("/data/table.tsv"));
    EXPECT_FALSE(is_csv("/data/table.csvx"));
    EXPECT_FALSE(is_csv("/"));
}

TEST(CsvOptions, SampleIsTheFirst64KiB)
{
    // The process id keeps test processes running at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("csv_sample_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "big.csv";
    {
        // The inner scope closes the stream, so the 70000 bytes are written out before the file is
        // read.
        std::ofstream out(file, std::ios::binary);
        out << std::string(70000, 'x');
    }
    EXPECT_EQ(read_csv_sample(file.string()).size(), csv_sample_size);
    EXPECT_EQ(read_csv_sample((dir / "missing.csv").string()), "");
    // A directory yields no bytes, so it gives the same empty sample as a missing file.
    EXPECT_EQ(read_csv_sample(dir.string()), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace uvak::engine
