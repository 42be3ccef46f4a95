#include <gtest/gtest.h>

#include <vector>

#include "imaging/views/vect/QkVWorkRows.h"

// Rectangles of several sets come out as runs apart and in order, cut to
// the rows; a row they nearly fill is one run, whole, and so is a row of
// many short runs.
TEST(WorkRows, RectanglesBecomeRunsApartRowByRowAndCostlyRowsWhole)
{
    std::vector<std::vector<TRect>> sets{{{2, 0, 6, 2}, {200, 1, 240, 3}}, {{4, 1, 9, 2}, {-5, 3, 390, 4}}};
    for (int32_t x = 0; x < 400; x += 50)
        sets[0].push_back({x, 4, x + 2, 9});
    const std::vector<TRowRuns> runs = RunsOfRectangles(sets, 400, 5);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0], (TRowRuns{{2, 6}}));
    EXPECT_EQ(runs[1], (TRowRuns{{2, 9}, {200, 240}}));
    EXPECT_EQ(runs[2], (TRowRuns{{200, 240}}));
    EXPECT_EQ(runs[3], (TRowRuns{{0, 400}}));
    EXPECT_EQ(runs[4], (TRowRuns{{0, 400}}));
}

// Runs hold rectangles whose every pixel within the rows lies in one run:
// not across the gap between two runs, nor past a run's end.
TEST(WorkRows, RunsHoldWhatLiesWithinThem)
{
    const std::vector<TRowRuns> runs{{{2, 9}, {20, 24}}, {{2, 9}, {20, 24}}, {{20, 24}}};
    const struct {
        const char* Name;
        std::vector<TRect> Rects;
        bool Held;
    } cases[] = {
        {"within runs", {{3, 0, 9, 2}, {20, 0, 24, 3}}, true},
        {"cut by the rows' edges", {{20, -4, 24, 9}, {50, 0, 60, 3}}, true},
        {"across the gap", {{8, 0, 21, 1}}, false},
        {"past a run's end", {{20, 0, 25, 1}}, false},
        {"on a row without that run", {{3, 1, 9, 3}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunsHold(runs, 40, c.Rects), c.Held) << c.Name;
}
