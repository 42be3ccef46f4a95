/*
 * Checks PlanRenderArea and the column and row maps built from its result. From the destination
 * and source sizes, the two rectangles and an optional clip, PlanRenderArea gives the inclusive
 * range of destination columns and rows to draw and whether the draw is 1:1. BuildColumnMap and
 * BuildRowMap then give the source pixel for each drawn destination pixel. Every case uses square
 * sizes and rectangles, so one size and one expected map serve both axes. Cases that leave nothing
 * to draw expect an empty optional.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <vector>

#include "imaging/core/render/QkRenderGeometry.h"

namespace render_geometry_test {

std::vector<int32_t> Columns(const TQkRenderArea& area, int32_t sourceWidth)
{
    std::vector<int32_t> map;
    // The map is filled in place; the wrapper returns it so it can be compared with an expected
    // vector.
    BuildColumnMap(area, sourceWidth, map);
    return map;
}

std::vector<int32_t> Rows(const TQkRenderArea& area, int32_t sourceHeight)
{
    std::vector<int32_t> map;
    BuildRowMap(area, sourceHeight, map);
    return map;
}

// first + i * times / per for i = 0 .. count - 1.
std::vector<int32_t> Span(int32_t first, int32_t count, int32_t times = 1, int32_t per = 1)
{
    // Integer arithmetic: multiply, then divide, then add. Span(0, 20, 1, 2) gives 0,0,1,1,...,9,9
    // and Span(0, 10, 2) gives 0,2,...,18.
    std::vector<int32_t> values(static_cast<size_t>(count));
    std::iota(values.begin(), values.end(), 0);
    for (int32_t& value : values)
        value = value * times / per + first;
    return values;
}

// The source pixel of each of `count` destination pixels that follow
// `skipped` others, each source pixel drawn `times` times.
std::vector<int32_t> Runs(int32_t skipped, int32_t count, int32_t times)
{
    // Runs(5, 25, 3) divides destination indices 5..29 by 3, giving 1,2,2,2,3,... so the first
    // column starts part way into a run.
    std::vector<int32_t> values = Span(skipped, count);
    for (int32_t& value : values)
        value /= times;
    return values;
}

} // namespace render_geometry_test

TEST(RenderGeometry, AreasAndMaps)
{
    using namespace render_geometry_test;
    // FirstColumn to LastRow are inclusive destination indices; OneToOne is true only when source
    // and destination sizes match.
    struct TCase {
        const char* Name;
        int32_t DestSize, SourceSize;
        TQkRenderRect Destination, Source;
        std::optional<TRect> Clip;
        int32_t FirstColumn, LastColumn, FirstRow, LastRow;
        std::vector<int32_t> ColumnMap, RowMap;
        bool OneToOne;
    };
    // Notes on the cases. "left of the destination": a rectangle starting at -10 makes column 0
    // show source column 10. "overhanging": the area is cut to the 50-pixel bitmap, columns 30..49
    // and rows 40..49. "clipped": the clip's right and bottom are inclusive, giving 5 columns and
    // 7 rows. "reduced by 4 / 3": the listed values equal (4 i + 2) / 3 in integers.
    const TCase cases[] = {
        {"left of the destination",
         50,
         100,
         {-10, 0, 100, 100},
         {0, 0, 100, 100},
         std::nullopt,
         0,
         49,
         0,
         49,
         Span(10, 50),
         Span(0, 50),
         true},
        {"overhanging",
         50,
         40,
         {30, 40, 40, 20},
         {0, 0, 40, 20},
         std::nullopt,
         30,
         49,
         40,
         49,
         Span(0, 20),
         Span(0, 10),
         true},
        {"doubled",
         20,
         10,
         {0, 0, 20, 20},
         {0, 0, 10, 10},
         std::nullopt,
         0,
         19,
         0,
         19,
         Span(0, 20, 1, 2),
         Span(0, 20, 1, 2),
         false},
        {"halved",
         10,
         20,
         {0, 0, 10, 10},
         {0, 0, 20, 20},
         std::nullopt,
         0,
         9,
         0,
         9,
         Span(0, 10, 2),
         Span(0, 10, 2),
         false},
        {"clipped",
         20,
         20,
         {0, 0, 20, 20},
         {0, 0, 20, 20},
         TRect{5, 6, 9, 12},
         5,
         9,
         6,
         12,
         Span(5, 5),
         Span(6, 7),
         true},
        // Each source pixel three times from its first destination pixel on,
        // where a truncated step drew the first one four times.
        {"tripled",
         30,
         10,
         {0, 0, 30, 30},
         {0, 0, 10, 10},
         std::nullopt,
         0,
         29,
         0,
         29,
         Runs(0, 30, 3),
         Runs(0, 30, 3),
         false},
        // Cut away, the pixels before the destination still count: column 0
        // is the sixth of the rectangle, not the start of a new run.
        {"tripled from left of the destination",
         30,
         10,
         {-5, -4, 30, 30},
         {0, 0, 10, 10},
         std::nullopt,
         0,
         24,
         0,
         25,
         Runs(5, 25, 3),
         Runs(4, 26, 3),
         false},
        // 55 x 18 / 66 is 15 exactly, which a floating-point ratio makes 14.
        {"enlarged by 11 / 3",
         66,
         18,
         {0, 0, 66, 66},
         {0, 0, 18, 18},
         std::nullopt,
         0,
         65,
         0,
         65,
         Span(0, 66, 3, 11),
         Span(0, 66, 3, 11),
         false},
        // Reduced by 4 / 3: each destination pixel shows the first source
        // pixel of its run.
        {"reduced by 4 / 3",
         9,
         12,
         {0, 0, 9, 9},
         {0, 0, 12, 12},
         std::nullopt,
         0,
         8,
         0,
         8,
         {0, 2, 3, 4, 6, 7, 8, 10, 11},
         {0, 2, 3, 4, 6, 7, 8, 10, 11},
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The optional clip is passed as a pointer, or null when there is none.
        const std::optional<TQkRenderArea> area = PlanRenderArea(c.DestSize, c.DestSize, c.SourceSize, c.SourceSize,
                                                                 c.Destination, c.Source, c.Clip ? &*c.Clip : nullptr);
        ASSERT_TRUE(area.has_value());
        EXPECT_EQ(area->FirstColumn, c.FirstColumn);
        EXPECT_EQ(area->LastColumn, c.LastColumn);
        EXPECT_EQ(area->FirstRow, c.FirstRow);
        EXPECT_EQ(area->LastRow, c.LastRow);
        EXPECT_EQ(area->OneToOne, c.OneToOne);
        EXPECT_EQ(Columns(*area, c.SourceSize), c.ColumnMap);
        // Rows are also built with SourceSize, since every case is square.
        EXPECT_EQ(Rows(*area, c.SourceSize), c.RowMap);
    }
}

TEST(RenderGeometry, NothingToDraw)
{
    // Lies wholly beyond the 20 by 20 destination used below, so clipping to it leaves nothing.
    const TRect outside{30, 30, 40, 40};
    struct TCase {
        const char* Name;
        TQkRenderRect Destination, Source;
        const TRect* Clip;
    };
    // Zero-width destination, zero-height source, a rectangle starting at the destination's width,
    // a rectangle ending above row 0, and a clip outside the bitmap.
    const TCase cases[] = {
        {"empty destination", {0, 0, 0, 10}, {0, 0, 10, 10}, nullptr},
        {"empty source", {0, 0, 10, 10}, {0, 0, 10, 0}, nullptr},
        {"right of the destination", {20, 0, 10, 10}, {0, 0, 10, 10}, nullptr},
        {"wholly above", {0, -30, 10, 10}, {0, 0, 10, 10}, nullptr},
        {"fully clipped", {0, 0, 20, 20}, {0, 0, 10, 10}, &outside},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(PlanRenderArea(20, 20, 10, 10, c.Destination, c.Source, c.Clip).has_value());
    }
}
