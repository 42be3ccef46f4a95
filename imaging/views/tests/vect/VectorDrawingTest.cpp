/*
 * Tests the painter that draws vector objects into bitmaps. It covers pen scaling under zoom,
 * arrow heads, AND fills, transparency, shadows, hidden and off-area objects, image formats,
 * rulers, labels, memos, angle gauges and the fallback used when GDI+ fails to load. The
 * VectorDrawing fixture initialises the library and loads GDI+ around each test. It holds an
 * object set, draw settings and a painter built on both, so records changed through Record are
 * what the next DrawObjects call paints. Most checks draw onto 24-bit white bitmaps and read back
 * blue, green and red bytes. Many compare two drawings of one scene with one thing changed, so
 * painter state carried from one object to the next shows up as differing pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/QkStartup.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/render/QkCanvas.h"
#include "imaging/views/tests/vect/VectorTestSupport.h"
#include "imaging/views/vect/QkVDrawing.h"
#include "platform/core/ScopeExit.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

namespace {

// Blue, green, red of a 24-bit pixel.
std::vector<int> Pixel(TBitmap& bitmap, int32_t x, int32_t y)
{
    // A 24-bit row holds three bytes per pixel, so pixel x starts at byte 3 * x; the bitmap must
    // be 24-bit.
    const uint8_t* at = bitmap.ScanLine(y) + 3 * x;
    return {at[0], at[1], at[2]};
}

// True only when every byte in every row equals value; it reads Width() * 3 bytes a row, which
// fits 24-bit bitmaps such as those from White.
bool Untouched(TBitmap& bitmap, int value)
{
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width() * 3; ++x)
            if (bitmap.ScanLine(y)[x] != value)
                return false;
    return true;
}

class VectorDrawing : public ::testing::Test {
protected:
    VectorDrawing()
    {
        // Initialisation comes before GDI+ is loaded, and the destructor undoes both in reverse
        // order.
        LibraryStaticInit();
        LoadGdiPlus();
    }
    ~VectorDrawing() override
    {
        UnloadGdiPlus();
        LibraryStaticFinal();
    }

    std::unique_ptr<TBitmap> White(int32_t width, int32_t height)
    {
        auto bitmap = std::make_unique<TBitmap>(width, height, pf24bit);
        for (int32_t y = 0; y < height; ++y)
            std::fill_n(bitmap->ScanLine(y), width * 3, uint8_t(255));
        return bitmap;
    }
    int32_t Add(TQkVObjKind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        return objects.AddObjectRecord(OfKind(kind, x1, y1, x2, y2));
    }
    // The handle must name an existing object, since the record pointer is dereferenced unchecked.
    TQkVObject& Record(int32_t handle) { return *objects.GetObjectRecord(handle); }
    // An object of a kind that writes `text` in 12-pixel DejaVu Sans.
    int32_t AddWriting(TQkVObjKind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const std::string& text)
    {
        const int32_t hobj = Add(kind, x1, y1, x2, y2);
        Record(hobj).Text = text;
        // Font holds an optional TLogFont; it is set before its fields are written through it.
        Record(hobj).Font = TLogFont{};
        Record(hobj).Font->lfHeight = -12;
        Record(hobj).Font->lfFaceName = "DejaVu Sans";
        return hobj;
    }
    // Two lines of text in a 60 x 30 box.
    int32_t AddMemo() { return AddWriting(qkvkMemo, 2, 2, 61, 31, "Wide\nWWW"); }
    void DrawAll(TBitmap& destination)
    {
        // Draws every object with smoothing on, a default mapping and no area to limit it.
        painter.DrawObjects(qkvAllObjects, true, TQkVMapping(), nullptr, destination);
    }
    // The bytes of `area` when every object is drawn on a white page, with
    // one object shown or hidden.
    std::vector<uint8_t> AreaDrawn(int32_t hobj, bool shown, TSize page, const TRect& area)
    {
        // A shown object is selectable and visible; a hidden one keeps only the selectable flag.
        Record(hobj).Flags = shown ? qkvfSelectable | qkvfVisible : qkvfSelectable;
        auto destination = White(page.cx, page.cy);
        DrawAll(*destination);
        std::vector<uint8_t> pixels;
        // Copies 3 * (Right - Left) bytes per row; for area 0, 0, 64, 34 that is 34 rows of 192
        // bytes.
        for (int32_t y = area.Top; y < area.Bottom; ++y)
            pixels.insert(pixels.end(), destination->ScanLine(y) + 3 * area.Left,
                          destination->ScanLine(y) + 3 * area.Right);
        return pixels;
    }

    TQkVObjectSet objects;
    TQkVDrawSettings settings;
    // Members are built in declaration order, so objects and settings exist before the painter
    // that refers to them.
    TQkVObjectPainter painter{objects, settings};
};

TEST_F(VectorDrawing, PenWidthsFollowTheZoomOnlyWhenAsked)
{
    TQkVObject record;
    record.PenWidth = 1;
    const struct {
        double Zoom;
        bool ZoomWidth;
        int32_t PenWidth;
        int32_t Expected;
    } cases[] = {{0.5, true, 1, 1}, {3.0, true, 1, 3}, {2.5, true, 1, 3}, {3.0, false, 1, 1}, {0.5, true, 4, 2}};
    for (const auto& c : cases) {
        settings.ZoomObjectsWidth = c.ZoomWidth;
        record.PenWidth = c.PenWidth;
        // The coordinate functions leave points unmoved; only the zoom factors vary.
        const TQkVMapping mapping([](int32_t x) { return x; }, [](int32_t y) { return y; }, c.Zoom, c.Zoom);
        EXPECT_EQ(painter.ScaledPenWidth(record, mapping), c.Expected) << c.Zoom << " " << c.PenWidth;
    }
}

TEST_F(VectorDrawing, ArrowHeadsPointAlongTheLine)
{
    // A line from (0, 50) to (100, 50): shape 1 stands on the end and reaches
    // beyond it, shape 2 points back at the end.
    EXPECT_EQ(ArrowTriangle(1, 100, 50, 0, 50, 20, 10), (std::vector<TPoint>{{100, 45}, {100, 55}, {120, 50}}));
    EXPECT_EQ(ArrowTriangle(2, 100, 50, 0, 50, 20, 10), (std::vector<TPoint>{{120, 45}, {120, 55}, {100, 50}}));
    // Shapes 0 and 3 draw no head.
    EXPECT_TRUE(ArrowTriangle(0, 100, 50, 0, 50, 20, 10).empty());
    EXPECT_TRUE(ArrowTriangle(3, 100, 50, 0, 50, 20, 10).empty());
    // A line from 50, 0 down to 50, 100 checks a head pointing along y.
    const std::vector<TPoint> down = ArrowTriangle(1, 50, 100, 50, 0, 20, 10);
    ASSERT_EQ(down.size(), 3u);
    EXPECT_EQ(std::abs(down[2].Y - 100), 20) << "a vertical arrow reaches its length along the line";
    EXPECT_EQ(down[2].X, 50);
}

TEST_F(VectorDrawing, AndFillCombinesWithThePictureOrSetsTheAlpha)
{
    TBitmap colour(4, 2, pf24bit);
    for (int32_t y = 0; y < 2; ++y)
        std::fill_n(colour.ScanLine(y), 12, uint8_t(0xF0));
    // The corners come in as 3, 1 and 1, 0. Colour bytes stored blue, green, red are ANDed: 0xF0 &
    // 0xFF = 0xF0, 0xF0 & 0x3C = 0x30, 0xF0 & 0x0F = 0x00.
    FillRectAnd(colour, 3, 1, 1, 0, RGB(0x0F, 0x3C, 0xFF));
    EXPECT_EQ(Pixel(colour, 0, 0), (std::vector<int>{0xF0, 0xF0, 0xF0})) << "outside the rectangle";
    EXPECT_EQ(Pixel(colour, 2, 1), (std::vector<int>{0xF0, 0x30, 0x00}));
    TBitmap alpha(4, 2, pf8bit);
    for (int32_t y = 0; y < 2; ++y)
        std::fill_n(alpha.ScanLine(y), 4, uint8_t(0));
    // On an 8-bit bitmap the red component 77 is written in place of the zero, not ANDed with it;
    // the corners are clamped to the bitmap, and y = 0 is filled while row 1 is not.
    FillRectAnd(alpha, -5, -5, 99, 0, RGB(77, 1, 2));
    EXPECT_EQ(alpha.ScanLine(0)[3], 77) << "clamped into the bitmap, the red component";
    EXPECT_EQ(alpha.ScanLine(1)[0], 0);
}

TEST_F(VectorDrawing, ABitmapObjectWithoutImageShowsACrossedBox)
{
    // With no image, the object draws its frame and both diagonals in black.
    Add(qkvkBitmap, 2, 2, 12, 12);
    auto destination = White(16, 16);
    DrawAll(*destination);
    for (const TPoint point : {TPoint{2, 2}, TPoint{7, 7}, TPoint{12, 2}, TPoint{2, 12}, TPoint{7, 2}})
        EXPECT_EQ(Pixel(*destination, point.X, point.Y)[0], 0) << point.X << "," << point.Y;
    // 7, 4 lies inside the box but off both diagonals, so it stays white.
    EXPECT_EQ(Pixel(*destination, 7, 4)[0], 255) << "between the diagonals";
}

TEST_F(VectorDrawing, HalfTransparentObjectsBlendWithWhatIsUnder)
{
    const int32_t box = Add(qkvkBox, 1, 1, 18, 8);
    // Transparency acts as opacity here: 255 opaque, 128 about half, 0 nothing drawn.
    Record(box).Transparency = 128;
    Record(box).PenWidth = 2;
    auto destination = White(20, 20);
    DrawAll(*destination);
    // Pixel 1, 4 lies on the left edge of the pen; black at half opacity over white gives about
    // 127.
    const int outline = Pixel(*destination, 1, 4)[0];
    EXPECT_GT(outline, 100);
    EXPECT_LT(outline, 160) << "a black pen at half opacity over white";
    EXPECT_EQ(Pixel(*destination, 9, 4)[0], 255) << "a clear brush leaves the inside";

    const int32_t text = Add(qkvkText, 0, 10, 19, 19);
    Record(text).Text = "WWW";
    Record(text).Transparency = 0;
    Record(text).PenStyle = psClear;
    auto second = White(20, 20);
    painter.DrawObjects(text, true, TQkVMapping(), nullptr, *second);
    EXPECT_TRUE(Untouched(*second, 255)) << "a fully transparent text leaves the picture";
    // The counters show the route each drawing took: blended directly or composited through a
    // buffer.
    EXPECT_EQ(painter.DirectPaths, 1) << "the box blends as it draws";
    EXPECT_EQ(painter.CompositedPaths, 1) << "the text goes through the buffer";
}

TEST_F(VectorDrawing, AShadowFallsBesideTheObject)
{
    const int32_t box = Add(qkvkBox, 4, 4, 11, 11);
    Record(box).BrushStyle = bsSolid;
    Record(box).BrushColor = clRed;
    Record(box).SoftShadow = {true, 2.0, 6, 6, 100, {0, 0, 0}};
    auto destination = White(24, 24);
    DrawAll(*destination);
    // Solid red, stored blue, green, red, is 0, 0, 255.
    EXPECT_EQ(Pixel(*destination, 8, 8), (std::vector<int>{0, 0, 255})) << "the object itself";
    EXPECT_LT(Pixel(*destination, 15, 15)[0], 200) << "the shadow, offset down and right";
    // 8, 8 lies in the box and 15, 15 only in the shadow.
    EXPECT_EQ(Pixel(*destination, 1, 22)[0], 255) << "far from both";
}

TEST_F(VectorDrawing, HiddenInvisibleAndDegenerateObjectsDrawNothing)
{
    const int32_t box = Add(qkvkBox, 1, 1, 8, 8);
    // A ruler whose ends coincide has no length; giving it a font leaves the zero length as the
    // only reason it draws nothing.
    const int32_t ruler = Add(qkvkRuler, 5, 5, 5, 5);
    Record(ruler).Font = TLogFont{};
    auto destination = White(10, 10);
    Record(box).Flags = qkvfSelectable;
    DrawAll(*destination);
    EXPECT_TRUE(Untouched(*destination, 255)) << "an invisible box and a ruler without length";

    Record(box).Flags |= qkvfVisible;
    // With HideObjects set, neither DrawObjects nor DrawObjectsToBitmap paints anything.
    settings.HideObjects = true;
    DrawAll(*destination);
    TQkBitmap image(10, 10, qk24RGB);
    image.Fill(0xFFFFFF);
    painter.DrawObjectsToBitmap(image, true, qkvAllObjects);
    settings.HideObjects = false;
    EXPECT_TRUE(Untouched(*destination, 255));
    // Byte 3 of row 1 is the blue byte of pixel 1, 1, the box's corner, which stays white.
    EXPECT_EQ(image.GetScanline(1)[3], 255);

    const TRect outside{20, 20, 40, 40};
    // The area 20, 20 - 40, 40 lies wholly beyond the 10 x 10 objects.
    painter.DrawObjects(qkvAllObjects, true, TQkVMapping(), &outside, *destination);
    EXPECT_TRUE(Untouched(*destination, 255)) << "objects off the image area are skipped";
}

TEST_F(VectorDrawing, ObjectsDrawnIntoAnImageKeepItsFormat)
{
    const int32_t line = Add(qkvkLine, 0, 5, 19, 5);
    Record(line).PenWidth = 3;
    TQkBitmap gray(20, 10, qk8g);
    gray.Fill(255);
    painter.DrawObjectsToBitmap(gray, true, qkvAllObjects);
    ASSERT_EQ(gray.GetPixelFormat(), qk8g);
    // Row 5 carries the line, so a pixel there is dark while row 0 stays white.
    EXPECT_LT(gray.GetScanline(5)[10], 64) << "the line lies in the image";
    EXPECT_EQ(gray.GetScanline(0)[10], 255);
}

TEST_F(VectorDrawing, RulersLabelTheirLengthInTheirUnit)
{
    // At 100 dpi the 100-pixel ruler from x 10 to 110 measures exactly one inch, hence "1.00
    // inches".
    settings.DpiX = settings.DpiY = 100;
    const int32_t ruler = Add(qkvkRuler, 10, 20, 110, 20);
    Record(ruler).Font = TLogFont{};
    Record(ruler).Font->lfHeight = 10;
    Record(ruler).RulerUnit = qkuINCHES;
    std::vector<std::string> texts;
    // OnPresentMeasure is handed each measurement text before it is drawn; here it only records
    // them.
    painter.OnPresentMeasure = [&](std::string& text, double) { texts.push_back(text); };
    auto destination = White(130, 60);
    DrawAll(*destination);
    EXPECT_EQ(texts, std::vector<std::string>{"1.00 inches"});
    EXPECT_EQ(Pixel(*destination, 60, 20)[0], 0) << "the line";
    EXPECT_EQ(Pixel(*destination, 10, 15)[0], 0) << "the tick at the start";
    // With unit millimetres, dpi 100 by 50 and factor 2, one pixel is 25.4 / 100 * 2 = 0.508 mm
    // across and 25.4 / 50 * 2 = 1.016 mm down.
    const TQkVUnitFactors millimetres = ComputeUnitFactors(qkuMILLIMETERS, 100, 50, 2);
    EXPECT_DOUBLE_EQ(millimetres.X, 25.4 / 100 * 2);
    EXPECT_DOUBLE_EQ(millimetres.Y, 25.4 / 50 * 2);
    EXPECT_EQ(UnitAbbreviation(qkuMETERS), "mt");
}

// A graduated ruler drawn moved by whole pixels lands moved alike, also
// where its numbers start above the destination's first row, as they do on
// a part of a picture that holds only their lower rows.
TEST_F(VectorDrawing, AGraduatedRulerMovedByWholePixelsLandsMovedAlike)
{
    const int32_t ruler = Add(qkvkRuler, 20, 15, 330, 45);
    Record(ruler).RulerType = 0;
    Record(ruler).Font = TLogFont{};
    Record(ruler).Font->lfHeight = 14;
    constexpr int32_t below = 200;
    auto whole = White(360, 400);
    // The whole drawing maps every y 200 rows down, so nothing is cut at its top.
    const TQkVMapping down([](int32_t x) { return x; }, [](int32_t y) { return y + below; }, 1, 1);
    painter.DrawObjects(qkvAllObjects, true, down, nullptr, *whole);
    for (int32_t up = 0; up <= 90; up += 3) {
        auto part = White(360, 100);
        // Each part maps y to y - up, so part row y matches whole row y + up + 200. Once up passes
        // 15, the ruler's top row at 15 lies above the part's first row.
        const TQkVMapping raised([](int32_t x) { return x; }, [up](int32_t y) { return y - up; }, 1, 1);
        painter.DrawObjects(qkvAllObjects, true, raised, nullptr, *part);
        for (int32_t y = 0; y < 100; ++y)
            ASSERT_TRUE(std::equal(part->ScanLine(y), part->ScanLine(y) + 360 * 3, whole->ScanLine(y + up + below)))
                << "row " << y << " raised by " << up;
    }
}

// A framed label keeps its frame off the text: a clear column and row
// inside the frame on every side, and the whole text's ink within.
TEST_F(VectorDrawing, AFramedLabelHoldsItsWholeTextClearOfTheFrame)
{
    // The label line runs from 90, 60 to 140, 30.
    const int32_t line = AddWriting(qkvkLabelLine, 90, 60, 140, 30, "label");
    auto destination = White(200, 120);
    DrawAll(*destination);
    const auto ink = [](TBitmap& bitmap, const TRect& area) {
        int32_t count = 0;
        for (int32_t y = area.Top; y < area.Bottom; ++y)
            for (int32_t x = area.Left; x < area.Right; ++x)
                count += Pixel(bitmap, x, y)[0] < 255 ? 1 : 0;
        return count;
    };
    // LabelRect holds the frame's rectangle, as the check at its left edge shows.
    const TRect& box = Record(line).LabelRect;
    ASSERT_GT(box.Right - box.Left, 4);
    ASSERT_GT(box.Bottom - box.Top, 4);
    EXPECT_EQ(Pixel(*destination, box.Left, box.Top + 2)[0], 0) << "the frame";
    // Inside leaves out the one-pixel frame; each edge below is the one-pixel strip just within
    // it.
    const TRect inside{box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1};
    for (const TRect& edge : {TRect{inside.Left, inside.Top, inside.Left + 1, inside.Bottom},
                              TRect{inside.Right - 1, inside.Top, inside.Right, inside.Bottom},
                              TRect{inside.Left, inside.Top, inside.Right, inside.Top + 1},
                              TRect{inside.Left, inside.Bottom - 1, inside.Right, inside.Bottom}})
        EXPECT_EQ(ink(*destination, edge), 0) << edge.Left << "," << edge.Top;
    // The same word drawn plainly in the same font gives a reference amount of ink. Equal counts
    // mean the frame clips none of the text and adds no ink inside.
    auto plain = White(200, 120);
    TCanvas& canvas = *plain->Canvas();
    canvas.Font()->SetName("DejaVu Sans");
    canvas.Font()->SetHeight(-12);
    canvas.Brush()->SetStyle(bsClear);
    canvas.TextOut(10, 10, "label");
    EXPECT_EQ(ink(*destination, inside), ink(*plain, TRect{0, 0, 200, 120}));
}

TEST_F(VectorDrawing, MemosAreLaidOutByATextControlUnlessBeingEdited)
{
    const int32_t memo = AddMemo();
    Record(memo).MemoBorderColor = clBlack;
    const auto darkPixels = [](TBitmap& bitmap, const TRect& area) {
        int count = 0;
        for (int32_t y = area.Top; y < area.Bottom; ++y)
            for (int32_t x = area.Left; x < area.Right; ++x)
                count += bitmap.ScanLine(y)[3 * x] < 128;
        return count;
    };
    // While a memo is being edited the editor shows it, so the painter draws nothing for it.
    painter.EditedObject = memo;
    auto editing = White(64, 34);
    DrawAll(*editing);
    EXPECT_TRUE(Untouched(*editing, 255)) << "the editor shows a memo being edited";

    painter.EditedObject = -1;
    auto destination = White(64, 34);
    DrawAll(*destination);
    // The count looks only at blue bytes darker than 128, inside the frame.
    EXPECT_GT(darkPixels(*destination, {5, 5, 58, 28}), 20) << "two lines of text inside the frame";
    EXPECT_EQ(Pixel(*destination, 2, 15)[0], 0) << "the frame";
    // Drawing through the text control hands the text back and fills FontRuns with the control's
    // runs.
    EXPECT_EQ(Record(memo).Text, "Wide\nWWW") << "the text is handed back";
    EXPECT_FALSE(Record(memo).FontRuns.empty()) << "with the runs the control made of it";
}

// A memo draws upright whatever text was drawn before it, turned or laid
// along a curve: the same pixels as the memo drawn alone.
TEST_F(VectorDrawing, AMemoAfterATurnedTextIsDrawnAsAlone)
{
    const int32_t text = AddWriting(qkvkText, 80, 0, 119, 49, "Turned");
    AddMemo();
    // The memo lies within 2, 2 - 61, 31 and the turned text starts at x 80, so the 64 x 34 area
    // holds only the memo.
    const auto memoArea = [&](bool textShown) { return AreaDrawn(text, textShown, {120, 50}, {0, 0, 64, 34}); };
    const std::vector<uint8_t> alone = memoArea(false);
    // Escapement is in tenths of a degree: 900 is 90 degrees.
    for (const int32_t escapement : {900, 450, -900}) {
        Record(text).Font->lfEscapement = escapement;
        EXPECT_EQ(memoArea(true), alone) << "after a text at " << escapement / 10 << " degrees";
    }
    Record(text).Font->lfEscapement = 0;
    Record(text).CurvePoints = {{0.0, 1.0}, {0.5, 0.0}, {1.0, 0.7}};
    EXPECT_EQ(memoArea(true), alone) << "after a text along a curve";
}

// Every kind that writes draws its text in a font of its own, whatever
// text was drawn before it: the same pixels after a text of any style as
// drawn alone. Texts straight and along a curve, with a font or without,
// labels, memos, rulers of every type and angle gauges.
TEST_F(VectorDrawing, EveryWritingAfterAStyledTextIsDrawnAsAlone)
{
    settings.DpiX = settings.DpiY = 100;
    const auto withFont = [this](int32_t hobj) {
        Record(hobj).Font = TLogFont{};
        Record(hobj).Font->lfHeight = 12;
        Record(hobj).Font->lfFaceName = "DejaVu Sans";
        return hobj;
    };
    const auto ruler = [this, withFont](uint8_t type) {
        const int32_t hobj = withFont(Add(qkvkRuler, 20, 120, 200, 120));
        Record(hobj).RulerUnit = qkuINCHES;
        Record(hobj).RulerType = type;
        return hobj;
    };
    const std::vector<std::pair<std::string, std::function<int32_t()>>> writings = {
        {"text", [this] { return AddWriting(qkvkText, 10, 70, 200, 100, "Written"); }},
        {"text along a curve",
         [this] {
             const int32_t hobj = AddWriting(qkvkText, 10, 70, 200, 130, "Written");
             Record(hobj).CurvePoints = {{0.0, 1.0}, {0.5, 0.0}, {1.0, 0.7}};
             return hobj;
         }},
        {"text without a font",
         [this] {
             const int32_t hobj = AddWriting(qkvkText, 10, 70, 200, 100, "Written");
             Record(hobj).Font.reset();
             return hobj;
         }},
        {"label", [this] { return AddWriting(qkvkLabelLine, 20, 150, 150, 80, "label"); }},
        {"memo", [this] { return AddWriting(qkvkMemo, 10, 70, 200, 130, "Wide\nWWW"); }},
        {"graduated ruler", [ruler] { return ruler(0); }},
        {"ruler labelled at its start", [ruler] { return ruler(1); }},
        {"ruler labelled in its middle", [ruler] { return ruler(2); }},
        {"ruler labelled at its end", [ruler] { return ruler(3); }},
        {"angle gauge",
         [this, withFont] {
             const int32_t hobj = withFont(Add(qkvkAngle, 20, 60, 200, 190));
             Record(hobj).AnglePoints = {TPoint{40, 180}, TPoint{120, 180}, TPoint{120, 80}};
             return hobj;
         }},
    };
    const std::vector<std::pair<std::string, std::function<void(TQkVObject&)>>> styles = {
        {"bold", [](TQkVObject& text) { text.Font->lfWeight = FW_BOLD; }},
        {"italic", [](TQkVObject& text) { text.Font->lfItalic = 1; }},
        {"underlined", [](TQkVObject& text) { text.Font->lfUnderline = 1; }},
        {"struck out", [](TQkVObject& text) { text.Font->lfStrikeOut = 1; }},
        {"turned", [](TQkVObject& text) { text.Font->lfEscapement = 900; }},
        {"in another face and size",
         [](TQkVObject& text) {
             text.Font->lfFaceName = "DejaVu Serif";
             text.Font->lfHeight = -20;
         }},
        {"unsmoothed", [](TQkVObject& text) { text.FontQuality = 5; }},
        {"along a curve",
         [](TQkVObject& text) {
             text.CurvePoints = {{0.0, 1.0}, {0.5, 0.0}, {1.0, 0.7}};
         }},
    };
    // The rows below the styled text.
    const auto writingArea = [&](bool styledShown) { return AreaDrawn(0, styledShown, {240, 200}, {0, 55, 240, 200}); };
    for (const auto& [writing, add] : writings) {
        objects.RemoveAllObjects();
        AddWriting(qkvkText, 0, 0, 199, 39, "Styled");
        add();
        // Each style is applied to a fresh copy of the unstyled text, so the styles never pile up.
        const TQkVObject plain = Record(0);
        const std::vector<uint8_t> alone = writingArea(false);
        // The area must hold some ink; if it were blank, the comparisons below would pass however
        // the text was drawn.
        ASSERT_NE(std::count(alone.begin(), alone.end(), uint8_t(255)), std::ptrdiff_t(alone.size())) << writing;
        for (const auto& [style, apply] : styles) {
            Record(0) = plain;
            apply(Record(0));
            EXPECT_EQ(writingArea(true), alone) << writing << " after a text, " << style;
        }
    }
}

// A half-transparent memo shows its text half-way between the opaque text
// and the page, whatever colour its text is.
TEST_F(VectorDrawing, AHalfTransparentMemoShowsItsTextHalfCovered)
{
    const int32_t memo = AddMemo();
    Record(memo).PenColor = clRed;
    const auto drawn = [&](int32_t transparency) {
        Record(memo).Transparency = transparency;
        auto destination = White(64, 34);
        DrawAll(*destination);
        return destination;
    };
    const auto opaque = drawn(255);
    const auto half = drawn(128);
    int32_t checked = 0;
    // Red text has green 0 where fully inked. Where the opaque green is 64 or less, the half
    // drawing should sit half-way to white, so green 0 expects about 127, within 12, while red
    // stays 255.
    for (int32_t y = 5; y < 28; ++y)
        for (int32_t x = 5; x < 58; ++x) {
            const int green = Pixel(*opaque, x, y)[1];
            if (green > 64)
                continue;
            ++checked;
            EXPECT_NEAR(Pixel(*half, x, y)[1], (green + 255) / 2, 12) << "at " << x << "," << y;
            EXPECT_EQ(Pixel(*half, x, y)[2], 255) << "red text at " << x << "," << y;
        }
    EXPECT_GT(checked, 20) << "the opaque text's strokes";
}

// Without the anti-aliasing library, smoothing objects drawn into an image
// draws them at twice the size off-screen.
TEST_F(VectorDrawing, WithoutTheDrawingLibrarySmoothImagesAreSupersampled)
{
    // GDI+ is reloaded with loading forced to fail; the scope exit restores it even when an ASSERT
    // leaves early.
    UnloadGdiPlus();
    SetGdiPlusLoadFails(true);
    LoadGdiPlus();
    const TScopeExit libraryBack([] {
        UnloadGdiPlus();
        SetGdiPlusLoadFails(false);
        LoadGdiPlus();
    });
    ASSERT_FALSE(IsGdiPlusActive());
    Add(qkvkLine, 0, 0, 19, 7);
    const auto partlyCovered = [&](bool antiAlias) {
        TQkBitmap image(20, 10, qk24RGB);
        image.Fill(0xFFFFFF);
        painter.DrawObjectsToBitmap(image, antiAlias, qkvAllObjects);
        int32_t count = 0;
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 20; ++x)
                count += image.GetScanline(y)[3 * x] % 255 != 0;
        return count;
    };
    EXPECT_GT(partlyCovered(true), 10) << "grays along the line";
    // The smoothed drawing went through the buffer and the plain one drew directly, each adding to
    // its own counter.
    EXPECT_EQ(painter.CompositedPaths, 1);
    EXPECT_EQ(partlyCovered(false), 0);
    EXPECT_EQ(painter.DirectPaths, 1);
}

// Legs up and to the left of the vertex: 90 degrees from up to left, 270
// from left to up, which AngleAbove180 shows as the 90 degrees.
TEST_F(VectorDrawing, AngleAbove180ShowsTheSmallerSideOfAGauge)
{
    const int32_t gauge = Add(qkvkAngle, 0, 0, 60, 60);
    Record(gauge).Font = TLogFont{};
    // Up and left are 36 pixels from the vertex along each axis.
    const TPoint up{40, 4}, vertex{40, 40}, left{4, 40};
    const auto drawn = [&](TPoint first, TPoint third, bool above180) {
        Record(gauge).AnglePoints = {first, vertex, third};
        settings.AngleAbove180 = above180;
        auto bitmap = White(80, 70);
        DrawAll(*bitmap);
        return bitmap;
    };
    const auto same = [](TBitmap& a, TBitmap& b) {
        for (int32_t y = 0; y < a.Height(); ++y)
            if (!std::equal(a.ScanLine(y), a.ScanLine(y) + 3 * a.Width(), b.ScanLine(y)))
                return false;
        return true;
    };
    const auto ninety = drawn(up, left, false);
    const auto twoSeventy = drawn(left, up, false);
    const auto shownAsNinety = drawn(left, up, true);
    EXPECT_FALSE(same(*twoSeventy, *ninety));
    EXPECT_TRUE(same(*shownAsNinety, *ninety)) << "the same text and arc as the 90 degree gauge";
    EXPECT_TRUE(same(*drawn(up, left, true), *ninety)) << "below 180 nothing changes";
    // The arc spans the angle written: the quarter between the legs, radius 9.
    // Whether the arc crosses the 4 x 4 pixels about a point.
    const auto dark = [](TBitmap& bitmap, int32_t x, int32_t y) {
        for (int32_t dy = -2; dy < 2; ++dy)
            for (int32_t dx = -2; dx < 2; ++dx)
                if (bitmap.ScanLine(y + dy)[3 * (x + dx)] < 160)
                    return true;
        return false;
    };
    // 34, 34 lies between the up and left legs, about 8.5 pixels from the vertex, near the
    // radius-9 arc.
    EXPECT_TRUE(dark(*ninety, 40 - 6, 40 - 6)) << "between the legs";
    EXPECT_FALSE(dark(*ninety, 40 - 6, 40 + 6)) << "not round the outside";
    EXPECT_TRUE(dark(*twoSeventy, 40 - 6, 40 + 6)) << "270 degrees go round the outside";
}

} // namespace
