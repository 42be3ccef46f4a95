/*
 * Checks canvas line drawing pixel by pixel on small bitmaps. LineTo in each of eight directions
 * must leave out its end point and move the pen there, and LineDDA must visit the same pixels,
 * starting at the start point. Further tests cover XOR and NOT pen modes, dotted pens with
 * transparent and opaque backgrounds, a wide pen and a clear pen.
 */
#include "platform/gfx/tests/GfxTestSupport.h"

#include <gtest/gtest.h>

#include "platform/gfx/LineDDA.h"

namespace {

struct TLineCase {
    const char* Name;
    TPoint From;
    TPoint To;
    const char* Expected; // 5x5 ink map around (2, 2)
};

class LineOctants : public ::testing::TestWithParam<TLineCase> {};

TEST_P(LineOctants, LeaveOutTheEndPoint)
{
    const TLineCase c = GetParam();
    auto bitmap = MakeBitmap(5, 5);
    bitmap->Canvas()->MoveTo(c.From.X, c.From.Y);
    bitmap->Canvas()->LineTo(c.To.X, c.To.Y);
    // The map is the whole 5 x 5 bitmap; for "east" from (0, 2) to (4, 2), x 0 to 3 of row 2 are
    // inked and (4, 2) stays white.
    EXPECT_EQ(InkMap(*bitmap, clBlack), c.Expected) << c.Name;
    EXPECT_EQ(bitmap->Canvas()->PenPos(), c.To);
    // LineDDA walks the same pixels, from the start point on.
    auto walked = MakeBitmap(5, 5);
    std::vector<TPoint> order;
    // The callback both records the visiting order and inks the pixel, so the second map checks
    // which pixels are visited and the first recorded point checks where the walk starts.
    LineDDA(c.From.X, c.From.Y, c.To.X, c.To.Y, [&](int32_t x, int32_t y) {
        order.push_back({x, y});
        walked->Canvas()->SetPixel(x, y, clBlack);
    });
    EXPECT_EQ(InkMap(*walked, clBlack), c.Expected) << c.Name;
    // A zero-length line visits nothing, as the "single point" case expects, so there is then no
    // first point to check.
    if (!order.empty()) {
        EXPECT_EQ(order.front(), c.From) << c.Name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllOctants, LineOctants,
    ::testing::Values(TLineCase{"east", {0, 2}, {4, 2}, ".....\n.....\n####.\n.....\n.....\n"},
                      TLineCase{"west", {4, 2}, {0, 2}, ".....\n.....\n.####\n.....\n.....\n"},
                      TLineCase{"south", {2, 0}, {2, 4}, "..#..\n..#..\n..#..\n..#..\n.....\n"},
                      TLineCase{"north", {2, 4}, {2, 0}, ".....\n..#..\n..#..\n..#..\n..#..\n"},
                      TLineCase{"south-east", {0, 0}, {4, 4}, "#....\n.#...\n..#..\n...#.\n.....\n"},
                      TLineCase{"north-west", {4, 4}, {0, 0}, ".....\n.#...\n..#..\n...#.\n....#\n"},
                      TLineCase{"shallow east", {0, 1}, {4, 3}, ".....\n##...\n..##.\n.....\n.....\n"},
                      TLineCase{"shallow west", {4, 3}, {0, 1}, ".....\n.....\n.##..\n...##\n.....\n"},
                      TLineCase{"steep south", {1, 0}, {3, 4}, ".#...\n.#...\n..#..\n..#..\n.....\n"},
                      TLineCase{"steep north", {3, 4}, {1, 0}, ".....\n..#..\n..#..\n...#.\n...#.\n"},
                      TLineCase{"north-east", {0, 4}, {4, 0}, ".....\n...#.\n..#..\n.#...\n#....\n"},
                      TLineCase{"south-west", {4, 0}, {0, 4}, "....#\n...#.\n..#..\n.#...\n.....\n"},
                      TLineCase{"single point", {2, 2}, {2, 2}, ".....\n.....\n.....\n.....\n.....\n"}),
    [](const auto& testCase) {
        // Test names built by this generator may hold only letters, digits and underscores, so
        // "shallow east" becomes "shallow_east" and "north-west" becomes "north_west".
        std::string name = testCase.param.Name;
        for (char& ch : name)
            if (ch == ' ' || ch == '-')
                ch = '_';
        return name;
    });

} // namespace

TEST(Lines, XorPenDrawnTwiceRestoresTheBackground)
{
    auto bitmap = MakeBitmap(8, 8, pf24bit, clSilver);
    TCanvas* c = bitmap->Canvas();
    // White drawn in XOR mode over silver changes pixels; the same polyline drawn again XORs them
    // back, so all 64 pixels are silver only after the second pass.
    c->Pen()->SetMode(pmXor);
    c->Pen()->SetColor(clWhite);
    c->Polyline({{0, 0}, {7, 3}, {2, 7}});
    EXPECT_NE(CountInk(*bitmap, clSilver), 64);
    c->Polyline({{0, 0}, {7, 3}, {2, 7}});
    EXPECT_EQ(CountInk(*bitmap, clSilver), 64);
}

TEST(Lines, NotModeInvertsWhateverIsBelow)
{
    auto bitmap = MakeBitmap(4, 1, pf24bit, RGB(10, 20, 30));
    TCanvas* c = bitmap->Canvas();
    c->Pen()->SetMode(pmNot);
    c->MoveTo(0, 0);
    c->LineTo(2, 0);
    // Each channel is inverted: 255 - 10 = 245, 255 - 20 = 235, 255 - 30 = 225; pixel (2, 0) is
    // the end point and keeps its colour.
    EXPECT_EQ(c->Pixels(0, 0), RGB(245, 235, 225));
    EXPECT_EQ(c->Pixels(2, 0), RGB(10, 20, 30));
}

TEST(Lines, DottedPenAlternatesRunsAndFillsGapsOnlyWhenOpaque)
{
    auto bitmap = MakeBitmap(12, 2, pf24bit, clWhite);
    TCanvas* c = bitmap->Canvas();
    c->Pen()->SetStyle(psDot);
    c->SetBackgroundColor(clRed);
    c->SetBackgroundMode(TRANSPARENT);
    c->MoveTo(0, 0);
    c->LineTo(12, 0);
    c->SetBackgroundMode(OPAQUE);
    c->MoveTo(0, 1);
    c->LineTo(12, 1);
    // The dots run three pixels on and three off in both rows; transparent background mode leaves
    // the gaps white in row 0, while opaque mode fills them with the background colour, red, in
    // row 1.
    EXPECT_EQ(InkMap(*bitmap, clBlack), "###...###...\n###...###...\n");
    EXPECT_EQ(InkMap(*bitmap, clRed), "............\n...###...###\n");
}

TEST(Lines, WidePenCoversADiscAroundBothEnds)
{
    auto bitmap = MakeBitmap(9, 7);
    TCanvas* c = bitmap->Canvas();
    c->Pen()->SetWidth(3);
    c->MoveTo(2, 3);
    c->LineTo(6, 3);
    // Width 3 covers rows 2 to 4 and x 1 to 7, one pixel past both (2, 3) and (6, 3), so unlike a
    // thin line this pen inks the end point.
    EXPECT_EQ(InkMap(*bitmap, clBlack),
              ".........\n.........\n.#######.\n.#######.\n.#######.\n.........\n.........\n");
}

TEST(Lines, ClearPenDrawsNothing)
{
    auto bitmap = MakeBitmap(4, 4);
    bitmap->Canvas()->Pen()->SetStyle(psClear);
    bitmap->Canvas()->MoveTo(0, 0);
    bitmap->Canvas()->LineTo(4, 4);
    // All 16 pixels stay white, although a thin pen would ink the diagonal.
    EXPECT_EQ(CountInk(*bitmap, clWhite), 16);
}
