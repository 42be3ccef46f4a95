/*
 * Tests the conversions in both directions between an index on an evenly spaced gray ramp and its
 * 0 to 255 level.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imaging/core/colour/QkGrayRamp.h"

namespace {

// Levels are rounded: with 8 levels, index 2 is 255 * 2 / 7 = 72.9, giving 73.
TEST(GrayRampTest, RunsFromBlackToWhite)
{
    const struct {
        uint32_t Levels;
        std::vector<int> Expected;
    } cases[] = {
        {1, {0}},
        {2, {0, 255}},
        {4, {0, 85, 170, 255}},
        {8, {0, 36, 73, 109, 146, 182, 219, 255}},
        {16, {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Levels);
        for (uint32_t i = 0; i < c.Levels; ++i) {
            EXPECT_EQ(GrayRampLevel(i, c.Levels), c.Expected[i]);
            EXPECT_EQ(GrayRampIndex(GrayRampLevel(i, c.Levels), c.Levels), i);
        }
    }
    for (uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(GrayRampLevel(i, 256), i);
}

TEST(GrayRampTest, IndexIsTheNearestLevel)
{
    // With 4 levels at 0, 85, 170 and 255, 42 lies nearer 0 and 43 nearer 85. 213 is 43 from 170
    // and 42 from 255, so it maps to 255.
    EXPECT_EQ(GrayRampIndex(42, 4), 0U);
    EXPECT_EQ(GrayRampIndex(43, 4), 1U);
    EXPECT_EQ(GrayRampIndex(200, 4), 2U);
    EXPECT_EQ(GrayRampIndex(213, 4), 3U);
    EXPECT_EQ(GrayRampIndex(255, 255), 254U);
    EXPECT_EQ(GrayRampIndex(77, 1), 0U);
}

} // namespace
