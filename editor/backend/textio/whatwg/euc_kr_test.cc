/*
 * Runs EUC-KR tables through the public decode and encode calls, covering valid pairs, truncated
 * or unmapped ones, and a character the encoding lacks.
 */
#include "editor/backend/textio/whatwg/euc_kr.hh"

#include <gtest/gtest.h>

#include "editor/backend/textio/whatwg/codec_cases.hh"

namespace uvak::whatwg {
namespace {

using testing::DecodeCase;
using testing::EncodeCase;

TEST(EucKr, Decodes)
{
    const DecodeCase cases[] = {
        {"euc-kr", "B0 A1 41 81 41 A1 A1", "\uAC00A\uAC02\u3000", false},
        {"euc-kr", "B0", "\uFFFD", true},
        {"euc-kr", "B0 20", "\uFFFD ", true},
        {"euc-kr", "C9 A1 42", "\uFFFDB", true}, // no entry: both bytes go
        {"euc-kr", "80 FF", "\uFFFD\uFFFD", true},
    };
    for (const auto& c : cases)
        testing::expect_decodes(c);
}

TEST(EucKr, Encodes)
{
    // The stop is at 3 because U+AC00 takes three bytes of UTF-8; its B0 A1 is still written.
    const EncodeCase cases[] = {
        {"euc-kr", "\uAC00A\uAC02", "B0 A1 41 81 41", std::nullopt},
        {"euc-kr", "\uAC00\u00E9", "B0 A1", 3},
    };
    for (const auto& c : cases)
        testing::expect_encodes(c);
}

} // namespace
} // namespace uvak::whatwg
