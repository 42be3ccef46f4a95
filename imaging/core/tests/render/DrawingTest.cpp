/*
 * Checks the drawing helpers on real bitmaps: 3D frames on a plain canvas and on the TQkCanvas
 * wrapper, shading outside a rectangle, right and bottom shadows of three kinds, soft shadows, and
 * hint boxes clamped into bounds. Each test fills 24-bit bitmaps through Filled or Striped, draws,
 * then samples single pixels with Pixels and compares exact colors or channel values. The fixture
 * sets up the canvas statics and loads GDI+ before each test, then unloads it after.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "imaging/core/dialogs/QkHintBox.h"
#include "imaging/core/render/QkCanvas.h"
#include "imaging/core/render/QkDrawing.h"
#include "platform/gfx/Bitmap.h"

namespace {

class DrawingTest : public ::testing::Test {
protected:
    // The constructor and destructor pair LoadGdiPlus with UnloadGdiPlus, so each test gets its
    // own load.
    DrawingTest()
    {
        CanvasStaticInit();
        LoadGdiPlus();
    }
    ~DrawingTest() override { UnloadGdiPlus(); }
};

// The caller owns the bitmap. The default size of 100x100 is the one the shadow tests draw into.
std::unique_ptr<TBitmap> Filled(TColor color, int32_t width = 100, int32_t height = 100)
{
    auto bitmap = std::make_unique<TBitmap>(width, height, pf24bit);
    bitmap->Canvas()->FillSolidRect(Rect(0, 0, width, height), color);
    return bitmap;
}

// A striped picture, so that every saved pixel is told apart from its neighbours.
std::unique_ptr<TBitmap> Striped(int32_t size)
{
    auto bitmap = Filled(clWhite, size, size);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            bitmap->Canvas()->SetPixel(x, y, RGB(uint8_t(x * 3), uint8_t(y * 5), uint8_t(x + y)));
    return bitmap;
}

TEST_F(DrawingTest, ThreeDFrameOnBothCanvases)
{
    for (const bool qk : {false, true}) {
        auto bitmap = Filled(clWhite, 20, 20);
        const TRect frame = Rect(5, 5, 15, 12);
        if (qk) {
            // The wrapper draws onto the bitmap's own canvas, so the checks below read both cases
            // the same way.
            TQkCanvas canvas(*bitmap->Canvas(), false, false);
            Draw3DFrameQk(canvas, frame, clRed, clBlue);
        } else {
            Draw3DFrame(*bitmap->Canvas(), frame, clRed, clBlue);
        }
        TCanvas& c = *bitmap->Canvas();
        // With the frame from 5,5 to 15,12, the left column and top row are expected red and the
        // right column x = 15 and bottom row y = 12 blue. Both far edges are therefore drawn
        // inclusively, while the corner 15,5 and the inside stay white.
        EXPECT_EQ(c.Pixels(5, 8), clRed);
        EXPECT_EQ(c.Pixels(10, 5), clRed);
        EXPECT_EQ(c.Pixels(10, 12), clBlue);
        EXPECT_EQ(c.Pixels(15, 8), clBlue);
        EXPECT_EQ(c.Pixels(15, 5), clWhite);
        EXPECT_EQ(c.Pixels(10, 8), clWhite);
    }
}

TEST_F(DrawingTest, ShadeOutsideRectDarkensOnlyTheBands)
{
    auto bitmap = Filled(clWhite, 40, 40);
    // The outer rectangle covers the whole bitmap; the inside, x 10..29 by y 12..27, must stay
    // white.
    ShadeOutsideRect(*bitmap->Canvas(), Rect(0, 0, 40, 40), Rect(10, 12, 30, 28));
    TCanvas& c = *bitmap->Canvas();
    for (int32_t y = 12; y < 28; ++y)
        for (int32_t x = 10; x < 30; ++x)
            ASSERT_EQ(c.Pixels(x, y), clWhite) << x << "," << y;
    // Every pixel around the inner rectangle, the bands' meeting rows and
    // columns and the outer rectangle's last ones included, once.
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (x < 10 || x >= 30 || y < 12 || y >= 28) {
                // White darkened once gives 105; a pixel hit by two bands would come out darker
                // and fail here.
                ASSERT_EQ(c.Pixels(x, y), RGB(105, 105, 105)) << x << "," << y;
            }

    // An inner rectangle reaching past the outer one darkens only inside it.
    auto past = Filled(clWhite, 40, 40);
    // The inner rectangle 20..59 is clipped to the outer 5..34. So 30,30 lies inside both and
    // stays white, while 37,10 and 10,37 lie outside the outer rectangle.
    ShadeOutsideRect(*past->Canvas(), Rect(5, 5, 35, 35), Rect(20, 20, 60, 60));
    TCanvas& p = *past->Canvas();
    EXPECT_EQ(p.Pixels(10, 30), RGB(105, 105, 105));
    EXPECT_EQ(p.Pixels(34, 10), RGB(105, 105, 105));
    EXPECT_EQ(p.Pixels(30, 30), clWhite);
    EXPECT_EQ(p.Pixels(37, 10), clWhite);
    EXPECT_EQ(p.Pixels(10, 37), clWhite);

    auto untouched = Filled(clWhite, 40, 40);
    // A zero-width inner rectangle, with left and right both 10, leaves the whole bitmap white
    // rather than shading around it.
    ShadeOutsideRect(*untouched->Canvas(), Rect(0, 0, 40, 40), Rect(10, 10, 10, 30));
    EXPECT_EQ(untouched->Canvas()->Pixels(3, 3), clWhite);
}

// The strip right of an image spanning x 10..59, y 10..59, and the same
// strip mirrored across the diagonal below it.
struct ShadowSide {
    // false draws the right strip at x 60..69 and true draws the bottom strip at y 60..69; both
    // are ten pixels across and fifty along.
    bool below;
    void Draw(TCanvas& canvas, TBitmap* image, int32_t kind) const
    {
        if (below)
            DrawBottomShadow(canvas, image, 10, 60, 59, 69, kind);
        else
            DrawRightShadow(canvas, image, 60, 10, 69, 59, kind);
    }
    // `across` away from the image, `along` beside it, from the strip's corner.
    TColor At(TBitmap& bitmap, int32_t across, int32_t along) const
    {
        return below ? bitmap.Canvas()->Pixels(10 + along, 60 + across)
                     : bitmap.Canvas()->Pixels(60 + across, 10 + along);
    }
    uint8_t Blue(TBitmap& bitmap, int32_t across, int32_t along) const { return GetBValue(At(bitmap, across, along)); }
};

TEST_F(DrawingTest, ShadowKindsOnBothSides)
{
    for (const ShadowSide side : {ShadowSide{false}, ShadowSide{true}}) {
        SCOPED_TRACE(side.below ? "bottom" : "right");
        auto brushed = Filled(clBlue);
        brushed->Canvas()->Brush()->SetColor(clBlack);
        // Kind 1 with a black brush is expected to blacken across 0..8 and along 10..49, leaving
        // along 9, along 50 and across 9 untouched.
        side.Draw(*brushed->Canvas(), nullptr, 1);
        EXPECT_EQ(side.Blue(*brushed, 0, 10), 0);
        EXPECT_EQ(side.Blue(*brushed, 8, 49), 0);
        EXPECT_EQ(side.Blue(*brushed, 0, 9), 255);
        EXPECT_EQ(side.Blue(*brushed, 9, 30), 255);
        EXPECT_EQ(side.Blue(*brushed, 0, 50), 255);

        // In the image's rows or through the canvas, the darkening is the same.
        for (const bool throughRows : {true, false}) {
            auto faded = Filled(clBlue);
            // Kind 2 gets the image for its rows in one pass and nullptr in the other. The
            // darkened run ends at along 42 at the edge but reaches 51 nine pixels out, so its far
            // end slants outward.
            side.Draw(*faded->Canvas(), throughRows ? faded.get() : nullptr, 2);
            EXPECT_EQ(side.Blue(*faded, 0, 30), 51); // 255 * 0.2019
            EXPECT_EQ(side.Blue(*faded, 9, 30), 227); // 255 * 0.8914
            EXPECT_EQ(side.Blue(*faded, 0, 9), 255);
            EXPECT_EQ(side.Blue(*faded, 0, 42), 51);
            EXPECT_EQ(side.Blue(*faded, 0, 43), 255);
            EXPECT_EQ(side.Blue(*faded, 9, 51), 227);
        }

        auto gradient = Filled(clBlue);
        // Kind 3 is expected to turn the strip's corner pixel white and shade along 40 at the edge
        // to blue 93. It leaves across 10, just past the ten-pixel strip, unchanged.
        side.Draw(*gradient->Canvas(), nullptr, 3);
        EXPECT_EQ(side.At(*gradient, 0, 0), RGB(255, 255, 255));
        EXPECT_EQ(side.Blue(*gradient, 0, 40), 93);
        EXPECT_EQ(side.Blue(*gradient, 10, 40), 255);
        // The last row starts nine pixels out.
        EXPECT_EQ(side.Blue(*gradient, 9, 50), 230);
        EXPECT_EQ(side.At(*gradient, 8, 50), clBlue);
    }
}

TEST_F(DrawingTest, SoftShadowDarkensAroundTheRectangleOnly)
{
    auto bitmap = Filled(clWhite, 60, 60);
    bitmap->Canvas()->FillSolidRect(Rect(20, 20, 40, 40), clRed);
    // Takes the bitmap itself, not its canvas, and the rectangle's inclusive corners 20,20 and
    // 39,39.
    DrawSoftShadow(*bitmap, 20, 20, 39, 39);
    TCanvas& canvas = *bitmap->Canvas();
    EXPECT_EQ(canvas.Pixels(30, 30), clRed) << "the rectangle itself stays";
    EXPECT_EQ(canvas.Pixels(20, 20), clRed);
    EXPECT_EQ(canvas.Pixels(10, 30), clWhite) << "beyond the 5-pixel reach";
    EXPECT_EQ(canvas.Pixels(46, 30), clWhite);
    const uint8_t right = GetRValue(canvas.Pixels(40, 30));
    const uint8_t leftSide = GetRValue(canvas.Pixels(19, 30));
    EXPECT_LT(right, 128) << "the shadow lies heavier to the right";
    EXPECT_LT(right, leftSide);
    EXPECT_LT(GetRValue(canvas.Pixels(30, 40)), GetRValue(canvas.Pixels(30, 19))) << "and to the bottom";
    EXPECT_LT(GetRValue(canvas.Pixels(42, 30)), 255);
    EXPECT_EQ(GetRValue(canvas.Pixels(40, 30)), GetBValue(canvas.Pixels(40, 30))) << "gray, not tinted";

    auto corner = Filled(clWhite, 8, 8);
    DrawSoftShadow(*corner, 0, 0, 3, 3); // reaches beyond the bitmap's edges
    // 4,2 lies just right of the 0..3 rectangle, so the shadow still lands there even though it
    // reaches off the 8x8 bitmap.
    EXPECT_LT(GetRValue(corner->Canvas()->Pixels(4, 2)), 255);
}

TEST_F(DrawingTest, HintBoxStaysInsideAndSavesWhatItCovers)
{
    auto canvasBitmap = Striped(120);
    auto original = Striped(120);
    TCanvas& canvas = *canvasBitmap->Canvas();
    TFont font;
    font.SetName("DejaVu Sans");
    font.SetHeight(-12);
    TBrush brush;
    brush.SetColor(clInfoBk);
    TBitmap saved;
    // Starts outside the 120x120 bounds; DrawHintBox writes the clamped position back into x and
    // y.
    int32_t x = -5, y = 200;
    DrawHintBox(canvas, x, y, "Hint", font, brush, saved, 120, 120, clWhite, clGray);
    // The box size is the text's extent plus 12, measured on the same canvas after the call.
    const int32_t width = canvas.TextWidth("Hint") + 12, height = canvas.TextHeight("Hint") + 12;
    EXPECT_EQ(x, 0);
    // y is pulled up so that the box plus its one-pixel shadow ends at row 119: 120 - height - 1.
    EXPECT_EQ(y, 120 - height - 1);
    // The saved area is one pixel wider and taller than the box, so it includes the shadow column
    // and row.
    ASSERT_EQ(saved.Width(), width + 1);
    ASSERT_EQ(saved.Height(), height + 1);
    // clWhite, the second-to-last argument, is expected just inside the box, and clGray, the last,
    // on the shadow line at x + width and y + height.
    EXPECT_EQ(canvas.Pixels(x + width, y + 8), clGray);
    EXPECT_EQ(canvas.Pixels(x + 8, y + height), clGray);
    EXPECT_EQ(canvas.Pixels(x + 6, y + 8), clWhite);

    // Drawing the saved bitmap back must restore every pixel of the striped original.
    canvas.Draw(x, y, &saved);
    for (int32_t row = 0; row < 120; ++row)
        for (int32_t column = 0; column < 120; ++column)
            ASSERT_EQ(canvas.Pixels(column, row), original->Canvas()->Pixels(column, row)) << column << "," << row;
}

TEST_F(DrawingTest, AlphaHintBoxIsAsWideAsTheWiderText)
{
    auto measure = Filled(clWhite, 10, 10);
    TCanvas& m = *measure->Canvas();
    m.Font()->SetName("Arial");
    m.Font()->SetSize(9);
    const std::string wide = "A much wider first line", narrow = "Short";
    // The expected width comes from the wide text and the height from the narrow one, both plus
    // 12, measured in Arial 9 on a separate canvas. The loop swaps which string comes first, to
    // show the width follows the wider either way.
    const int32_t width = m.TextWidth(wide) + 12, height = m.TextHeight(narrow) + 12;

    for (const bool wideFirst : {true, false}) {
        auto bitmap = Filled(clBlack, 300, 60);
        int32_t x = -3, y = 4;
        DrawAlphaHintBox(*bitmap->Canvas(), x, y, wideFirst ? wide : narrow, wideFirst ? narrow : wide);
        // x starts at -3 and is clamped to 0; y = 4 already fits and stays.
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 4);
        TCanvas& c = *bitmap->Canvas();
        const int32_t middle = y + height / 2;
        // Column width holds the 128 gray edge, and width + 1 is past the box and still black.
        EXPECT_EQ(c.Pixels(width, middle), RGB(128, 128, 128)) << wideFirst;
        EXPECT_EQ(c.Pixels(width + 1, middle), clBlack);
        // Half of the light yellow over black.
        const TColor inside = c.Pixels(x + 7, y + height - 2);
        EXPECT_NEAR(GetRValue(inside), 128, 1);
        EXPECT_NEAR(GetGValue(inside), 128, 1);
        EXPECT_NEAR(GetBValue(inside), 48, 1);
    }
}

} // namespace
