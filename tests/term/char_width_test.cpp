/*
 * Checks the column counts char_width gives: 0 for a combining accent or zero-width space, 2 for
 * CJK, Hangul, fullwidth and emoji, 1 for the rest of the table.
 */
#include "term/char_width.h"

#include <gtest/gtest.h>

namespace {

TEST(CharWidth, AsAUtf8HostCounts) {
    const std::pair<char32_t, int> cases[] = {
        {U'a', 1},      {U'\u00e9', 1}, {U'\u0301', 0}, {U'\u200b', 0},  {U'\u4e2d', 2},
        {U'\uac00', 2}, {U'\uff21', 2}, {U'\U0001F600', 2}, {U'\u2713', 1}, {U'\u2581', 1},
        {U'\u25cf', 1}, {U'\U0010FFFF', 1},
    };
    for (const auto& [c, w] : cases) EXPECT_EQ(char_width(c), w) << static_cast<unsigned>(c);
}

}  // namespace
