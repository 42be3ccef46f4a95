/*
 * Checks how a vector-object view draws its objects, both on screen through Rendered() and into
 * its picture through DrawObjectsIntoImage, DrawObjectsToBitmap or a TQkVObjectPainter of a test's
 * own. The fixture's helpers build a small scene, copy a bitmap into a new one and count pixels
 * whose colour differs. The tests check results in three ways: against a reference that a painter
 * draws onto a 24-bit TBitmap, against the picture's bytes as they were before the drawing, or
 * against a formula per pixel. Several tests run under allocations made to fail or a short pixel
 * budget, and then a false return must leave the picture's bytes unchanged. Most tests reuse the
 * one view, switching its objects, storage and pixel format per case.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/tests/FailingMemory.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "imaging/views/tests/vect/VectViewTestSupport.h"
#include "imaging/views/textedit/QkEdit.h"
#include "imaging/views/textedit/QkTextControl.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Picture.h"

namespace {

// Adds scene building and pixel comparison to the shared view fixture. Picture coordinates map to
// view coordinates by adding ImageLeft and ImageTop.
class VectViewDrawing : public VectViewTest {
protected:
    // A filled box, a thick line and a half-transparent text.
    void BuildScene()
    {
        // The box covers picture pixels 20 to 90 across and 30 to 70 down, bounds included, as the
        // later tests read it.
        AddBox(20, 30, 90, 70, clRed);
        // Shaped gives the record its kind and corners, and the test then sets only the fields it
        // needs before handing the record to the view.
        TQkVObject line = Shaped(qkvkLine, 100, 150, 250, 20);
        line.PenWidth = 4;
        line.PenColor = clBlue;
        view->AddObjectRecord(line);
        TQkVObject text = Shaped(qkvkText, 150, 120, 280, 160);
        text.Text = "Label";
        text.Transparency = 128;
        view->AddObjectRecord(text);
    }
    // Makes a new bitmap and Assigns the source into it, so that a caller can hold a picture while
    // the view renders again.
    std::unique_ptr<TQkBitmap> Copy(TQkBitmap& source)
    {
        auto copy = std::make_unique<TQkBitmap>();
        copy->Assign(&source);
        return copy;
    }
    // Counts the pixels whose three 24-bit channels are not all equal, walking a's width and
    // height. So b must be at least as large as a. A pixel that differs only in blue counts once,
    // and so does one that differs in all three channels.
    int32_t Differences(TQkBitmap& a, TQkBitmap& b)
    {
        int32_t count = 0;
        for (int32_t y = 0; y < a.GetHeight(); ++y)
            for (int32_t x = 0; x < a.GetWidth(); ++x) {
                const TRGBPixel p = a.GetPixel24(x, y), q = b.GetPixel24(x, y);
                // The comparison yields a bool, which adds 0 or 1.
                count += p.r != q.r || p.g != q.g || p.b != q.b;
            }
        return count;
    }
};

// The view's pass draws what its painter draws onto the rendered image at
// the image's place in the view.
TEST_F(VectViewDrawing, TheBackBufferHoldsWhatThePainterDrawsOverTheImage)
{
    BuildScene();
    // With object rendering off, the render gives the picture alone, and that is the base the
    // reference is built on.
    view->NoObjectRendering = true;
    auto expected = Copy(Rendered());
    // The untouched render is kept so the last check can prove that the objects changed something.
    auto plain = Copy(*expected);
    view->NoObjectRendering = false;
    // The painter reads the view's objects and draw settings, the same input the view's own pass
    // uses.
    TQkVObjectPainter painter(view->Objects(), view->DrawSettings());
    // Maps picture points into the view by shifting them. For example, the picture point (20, 30)
    // lands at (20 + ImageLeft, 30 + ImageTop).
    const TQkVMapping mapping([](int32_t x) { return x + ImageLeft; }, [](int32_t y) { return y + ImageTop; }, 1, 1);
    // Clips the drawing to the picture's place in the view. Right and bottom name the last column
    // and row of the 300 by 200 picture, ImageLeft + 299 and ImageTop + 199.
    const TRect area{ImageLeft, ImageTop, ImageLeft + 299, ImageTop + 199};
    TBitmap& target = *expected->GetVclBitmap();
    // Draws every object, antialiased, onto the bitmap behind the copy, which turns the plain
    // render into the expected screen.
    painter.DrawObjects(qkvAllObjects, true, mapping, &area, target);
    TQkBitmap& shown = Rendered();
    EXPECT_EQ(Differences(shown, *expected), 0);
    // More than 1000 changed pixels shows that the scene really reached the screen, so the
    // equality above is not vacuous.
    EXPECT_GT(Differences(shown, *plain), 1000);
}

// With HideObjects set, neither the screen nor the picture flattened by DrawObjectsIntoImage shows
// the objects.
TEST_F(VectViewDrawing, HiddenObjectsLeaveTheRenderedImage)
{
    BuildScene();
    view->NoObjectRendering = true;
    auto plain = Copy(Rendered());
    view->NoObjectRendering = false;
    // Objects are turned on again, so only HideObjects can keep them off the screen.
    view->DrawSettings().HideObjects = true;
    EXPECT_EQ(Differences(Rendered(), *plain), 0);
    // Flattens the objects into the picture even though they are hidden. The check below demands
    // that nothing but red-saturated pixels come out.
    view->DrawObjectsIntoImage(true);
    TQkBitmap& image = *view->GetImageBitmap();
    // Samples every seventh pixel in both directions, 43 by 29 points. Red at 255 holds for the
    // untouched pixels and for the red box alike, so the blue line is what this check would catch.
    for (int32_t y = 0; y < 200; y += 7)
        for (int32_t x = 0; x < 300; x += 7)
            ASSERT_EQ(image.GetPixel24(x, y).r, 255) << x << "," << y;
}

// Only the box is flattened, so every pixel outside it must keep green and blue at 255, and every
// pixel inside must lose them.
TEST_F(VectViewDrawing, DrawingIntoTheImageChangesOnlyThePixelsUnderObjects)
{
    AddBox(20, 30, 90, 70, clRed);
    view->DrawObjectsIntoImage(true);
    TQkBitmap& image = *view->GetImageBitmap();
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 300; ++x) {
            const TRGBPixel p = image.GetPixel24(x, y);
            // The box's bounds are inclusive, so columns 20 and 90 and rows 30 and 70 count as
            // inside.
            const bool inside = x >= 20 && x <= 90 && y >= 30 && y <= 70;
            ASSERT_EQ(p.g == 255 && p.b == 255, !inside) << x << "," << y;
        }
    // The box is red, so its red channel stays saturated.
    EXPECT_EQ(image.GetPixel24(50, 50).r, 255);
}

// Every format goes through a 24-bit copy to be drawn on; what the objects
// do not cover keeps each of its bytes (low bytes, inks, the fourth byte),
// and the picture keeps its size and format, in either storage.
TEST_F(VectViewDrawing, DrawingIntoTheImageKeepsItsFormatAndEverySampleOutsideTheObjects)
{
    const TRect box{20, 30, 90, 70};
    AddBox(box.Left, box.Top, box.Right, box.Bottom, clRed);
    // Pairs a pixel format with the storage under test. Legacy true keeps the picture in a
    // TBitmap, which this list tries only for the formats it names.
    const struct {
        TQkPixelFormat Format;
        bool Legacy;
    } cases[] = {{qk1g, false},  {qk8p, false},   {qk8g, false},    {qk16g, false},    {qk24RGB, false},
                 {qk32f, false}, {qkCMYK, false}, {qkRGB48, false}, {qkCIELab, false}, {qk32RGB, false},
                 {qk1g, true},   {qk8p, true},    {qk8g, true},     {qk24RGB, true},   {qk32RGB, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << int(c.Format) << (c.Legacy ? " in a TBitmap" : ""));
        // Switches the view's storage before the picture is fetched and allocated, so each case
        // writes into the storage it names.
        view->SetLegacyBitmap(c.Legacy);
        TQkBitmap& image = *view->GetImageBitmap();
        ASSERT_TRUE(image.Allocate(300, 200, c.Format));
        if (c.Format == qk8p)
            for (int32_t i = 0; i < 256; ++i)
                image.SetPaletteColor(i, TRGBPixel{uint8_t(i), uint8_t(i), uint8_t(255 - i)}); // 0 is red
        // Counts the bytes that hold pixels, rounded up. A 1-bit row of 300 pixels takes (300 + 7)
        // / 8 = 38 bytes, and a 24-bit row takes 900. Row padding is left alone.
        const int32_t rowBytes = (300 * image.GetBitCount() + 7) / 8;
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < rowBytes; ++x)
                image.GetScanline(y)[x] = uint8_t(x * 7 + y * 13 + 1);
        // Float samples are overwritten with (x + y) / 500, so each one holds a value from 0 to
        // 0.996 rather than the byte pattern.
        if (c.Format == qk32f)
            for (int32_t y = 0; y < 200; ++y)
                for (int32_t x = 0; x < 300; ++x)
                    image.SetPixel32f(x, y, float(x + y) / 500);
        // Holds the picture's bytes before the drawing, and the outside check compares against
        // them.
        TQkBitmap original;
        original.Assign(&image);
        // Update comes before the flatten here, as in the other tests that reallocate the picture.
        view->Update();
        view->DrawObjectsIntoImage(true);

        TQkBitmap& drawn = *view->GetImageBitmap();
        ASSERT_EQ(drawn.GetPixelFormat(), c.Format);
        ASSERT_EQ(drawn.GetWidth(), 300);
        ASSERT_EQ(drawn.GetHeight(), 200);
        // The drawn picture must stay in the storage the case chose.
        EXPECT_EQ(drawn.Location() == qkTBitmap, c.Legacy);
        const int32_t bits = drawn.GetBitCount();
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 300; ++x) {
                // The box's own pixels are skipped. Everything else must match byte for byte.
                if (x >= box.Left && x <= box.Right && y >= box.Top && y <= box.Bottom)
                    continue;
                // Packed 1-bit rows are compared bit by bit, most significant bit first. For x =
                // 10 that is byte 1 under mask 0x80 >> 2 = 0x20.
                if (bits == 1) {
                    const int32_t bit = 0x80 >> (x % 8);
                    ASSERT_EQ(drawn.GetScanline(y)[x / 8] & bit, original.GetScanline(y)[x / 8] & bit) << x << "," << y;
                    continue;
                }
                // Compares the whole bytes that pixel x occupies, from x * bits / 8 up to (x + 1)
                // * bits / 8. At 24 bits, x = 5 covers bytes 15 to 17. At 48 bits it covers bytes
                // 30 to 35.
                for (int32_t i = x * bits / 8; i < (x + 1) * bits / 8; ++i)
                    ASSERT_EQ(drawn.GetScanline(y)[i], original.GetScanline(y)[i]) << x << "," << y;
            }
        // The middle of the box is red in the format's own terms.
        TQkBitmap middle;
        middle.Assign(&drawn);
        // Converts a copy to 24-bit so that every format can be read as colour.
        EXPECT_TRUE(middle.SetPixelFormat(qk24RGB));
        const TRGBPixel red = middle.GetPixel24(55, 50);
        // Gray formats store red as a gray level, so they are checked against 53 on every channel.
        // 1-bit pictures are checked against all zeros, and the rest against pure red. Each
        // channel may be off by up to 12.
        const bool gray = c.Format == qk8g || c.Format == qk16g || c.Format == qk32f;
        const TRGBPixel expected = c.Format == qk1g ? TRGBPixel{} : gray ? TRGBPixel{53, 53, 53} : TRGBPixel{0, 0, 255};
        EXPECT_LE(std::abs(red.r - expected.r), 12);
        EXPECT_LE(std::abs(red.g - expected.g), 12);
        EXPECT_LE(std::abs(red.b - expected.b), 12);
    }
}

// Objects drawn into a picture through copies of the parts they reach come
// out byte for byte as the painter draws them on the whole picture in
// 24-bit colour, written back pixel by pixel in the picture's format: every
// kind that reaches past its box (labels with each frame at either end,
// rulers of each type with fonts of 11 to 48 pixels, turned texts, memos
// and texts along curves, shadows, arrows, wide pens), and outlines across
// the picture, whose copies hold only the pixels along them, antialiased
// and not, in memory and in a TBitmap store, in several formats.
TEST_F(VectViewDrawing, ObjectsDrawnThroughThePartsTheyReachAreAsDrawnOnTheWhole)
{
    // The picture is wider and taller than the objects' boxes, so outlines can run right across
    // it.
    constexpr int32_t width = 900, height = 700;
    // Sets a font by pixel height. A negative lfHeight asks for the character height, and
    // lfEscapement turns the text in tenths of a degree.
    const auto font = [](TQkVObject& record, int32_t size, int32_t escapement = 0) {
        record.Font = TLogFont{};
        record.Font->lfHeight = -size;
        record.Font->lfFaceName = "DejaVu Sans";
        record.Font->lfEscapement = escapement;
    };
    // Returns a generator rather than records, so each case builds its rulers when it runs. The
    // ruler type is captured by value.
    const auto rulers = [&](uint8_t type) {
        return [this, &font, type] {
            std::vector<TQkVObject> records;
            const int32_t sizes[] = {11, 20, 33, 48};
            // Four directions, one per font size: rising to the right, leftward and rising,
            // straight down, and down to the left.
            const TRect lines[] = {{300, 300, 560, 260},
                                   {580, 420, 330, 350},
                                   {420, 250, 420, 460},
                                   {600, 300, 360, 480}};
            for (size_t i = 0; i < 4; ++i) {
                TQkVObject ruler = Shaped(qkvkRuler, lines[i].Left, lines[i].Top, lines[i].Right, lines[i].Bottom);
                ruler.RulerType = type;
                font(ruler, sizes[i]);
                records.push_back(ruler);
            }
            return records;
        };
    };
    // What these reach lies along their outlines, far from their boxes'
    // middles, save a few small filled shapes: rings, boxes and rounded
    // boxes, lines, open and closed polylines with sharp mitred corners, and
    // arcs, for each of three pens, one of them dashed; an angle gauge's
    // sharp corner and a dotted line.
    const auto outlines = [&] {
        std::vector<TQkVObject> records;
        const int32_t pens[] = {1, 3, 15};
        for (int32_t i = 0; i < 3; ++i) {
            // Each pen's set moves inward by 30 and 25 pixels per step, so that the three sets of
            // outlines do not lie on top of each other.
            const int32_t pen = pens[i], dx = 30 * i, dy = 25 * i;
            const auto add = [&](TQkVObject record, bool solid = false) {
                record.PenWidth = pen;
                // Only the middle pen, the 3-pixel one, is dashed.
                record.PenStyle = i == 1 ? psDash : psSolid;
                if (solid) {
                    record.BrushStyle = bsSolid;
                    record.BrushColor = clYellow;
                }
                records.push_back(record);
            };
            add(Shaped(qkvkEllipse, 12 + dx, 10 + dy, 888 - dx, 690 - dy));
            add(Shaped(qkvkBox, 40 + dx, 35 + dy, 860 - dx, 665 - dy));
            add(Shaped(qkvkArc, 100 + dx, 80 + dy, 800 - dx, 620 - dy));
            // For i = 0 and 2 the line crosses the picture diagonally. For i = 1 both ends are at
            // y 350, so it runs straight across.
            add(Shaped(qkvkLine, 5, 100 + 250 * i, 895, 600 - 250 * i));
            // The polyline's shape comes from Points. Its box fields and their Base copies are set
            // by hand to 120,80 to 800,660 for every pen.
            TQkVObject polyline = Shaped(qkvkPolyline, 0, 0, 0, 0);
            polyline.Points = {TPoint{120 + dx, 650}, TPoint{800 - dx, 80 + dy}, TPoint{780, 660 - dy},
                               TPoint{150, 300 + dy}};
            polyline.X1 = polyline.BaseX1 = 120;
            polyline.Y1 = polyline.BaseY1 = 80;
            polyline.X2 = polyline.BaseX2 = 800;
            polyline.Y2 = polyline.BaseY2 = 660;
            // The first polyline is left open and the other two are closed.
            polyline.Closed = i != 0;
            add(polyline);
            // Label lines with border style 2 supply the rounded boxes. Only the last of them is
            // filled.
            TQkVObject rounded = Shaped(qkvkLabelLine, 200 + 200 * i, 400, 260 + 200 * i, 460);
            rounded.Text = "Round";
            rounded.LabelBorder = 2;
            rounded.LabelBrushStyle = i == 2 ? bsSolid : bsClear;
            font(rounded, 40);
            add(rounded);
            // These two filled shapes are the small ones whose reach lies in their middles.
            add(Shaped(qkvkEllipse, 300 + 120 * i, 200, 380 + 120 * i, 260), true);
            add(Shaped(qkvkBox, 320 + 120 * i, 500, 390 + 120 * i, 540), true);
        }
        TQkVObject gauge = Shaped(qkvkAngle, 100, 100, 200, 200);
        gauge.AnglePoints = {TPoint{860, 626}, TPoint{300, 560}, TPoint{860, 494}};
        gauge.PenWidth = 9;
        font(gauge, 20);
        records.push_back(gauge);
        TQkVObject dotted = Shaped(qkvkLine, 10, 690, 890, 10);
        dotted.PenStyle = psDot;
        dotted.PenWidth = 2;
        records.push_back(dotted);
        return records;
    };
    // AntiAliased defaults to true, so only the last case turns smoothing off.
    const struct {
        const char* Name;
        std::function<std::vector<TQkVObject>()> Objects;
        bool AntiAliased = true;
    } cases[] = {
        {"label lines with every frame at either end",
         [&] {
             std::vector<TQkVObject> records;
             // Four border styles times two label positions gives eight labels. Their boxes step
             // 70 pixels across and sit at y 280 or 370, so they stay apart.
             for (uint8_t border = 0; border < 4; ++border)
                 for (const uint8_t position : {uint8_t(1), uint8_t(2)}) {
                     const int32_t x = 300 + 70 * border, y = 280 + 90 * (position - 1);
                     TQkVObject label = Shaped(qkvkLabelLine, x, y, x + 40, y + 50);
                     label.Text = "Label";
                     label.LabelBorder = border;
                     label.LabelPosition = position;
                     label.LabelBrushColor = clYellow;
                     if (border == 3)
                         font(label, 26);
                     records.push_back(label);
                 }
             return records;
         }},
        {"graduated rulers", rulers(0)},
        {"rulers with their length at the start", rulers(1)},
        {"rulers with their length in the middle", rulers(2)},
        {"rulers with their length at the end", rulers(3)},
        {"turned texts and memos",
         [&] {
             std::vector<TQkVObject> records;
             // In tenths of a degree: 90, 45 and 270 degrees.
             const int32_t angles[] = {900, 450, 2700};
             for (size_t i = 0; i < 3; ++i) {
                 TQkVObject text = Shaped(qkvkText, 320 + 90 * int32_t(i), 300, 390 + 90 * int32_t(i), 420);
                 text.Text = "Turned";
                 text.BrushStyle = bsSolid;
                 font(text, 28, angles[i]);
                 records.push_back(text);
             }
             TQkVObject memo = Shaped(qkvkMemo, 340, 440, 480, 520);
             memo.Text = "a turned\nmemo";
             font(memo, 24, 900);
             records.push_back(memo);
             return records;
         }},
        {"texts along curves, turned",
         [&] {
             std::vector<TQkVObject> records;
             for (const int32_t angle : {900, 2700, -10}) {
                 // Spreads the three texts down the picture. 900 gives 280 + 910 / 18 = 330, 2700
                 // gives 280 + 150 = 430, and -10 gives 280.
                 const int32_t y = 280 + (angle + 10) / 18;
                 TQkVObject text = Shaped(qkvkText, 320, y, 560, y + 40);
                 text.Text = "Curved";
                 text.CurvePoints = {{0, 0}, {0.5, 1}, {1, 0.2}};
                 text.CurveTextAngle = angle;
                 font(text, 40);
                 records.push_back(text);
             }
             return records;
         }},
        {"shadows",
         [&] {
             TQkVObject box = Shaped(qkvkBox, 330, 300, 420, 360);
             box.BrushStyle = bsSolid;
             box.BrushColor = clBlue;
             box.Transparency = 150;
             box.SoftShadow = {true, 4, 9, 6, 80, {0, 0, 0}};
             TQkVObject ellipse = Shaped(qkvkEllipse, 450, 310, 560, 400);
             ellipse.SoftShadow = {true, 0, -12, 15, 100, {0, 0, 200}};
             TQkVObject text = Shaped(qkvkText, 330, 420, 520, 470);
             text.Text = "Shadowed";
             font(text, 30);
             text.SoftShadow = {true, 6, 20, 20, 60, {0, 90, 0}};
             return std::vector<TQkVObject>{box, ellipse, text};
         }},
        {"arrows and wide pens",
         [&] {
             std::vector<TQkVObject> records;
             for (const int32_t pen : {1, 6}) {
                 // The pen-1 arrow runs from (330, 320) to (520, 300), and the pen-6 arrow from
                 // (330, 420) to (520, 500).
                 TQkVObject arrow = Shaped(qkvkLine, 330, 300 + 20 * pen, 520, 260 + 40 * pen);
                 arrow.BeginShape = 1;
                 arrow.EndShape = 2;
                 arrow.ShapeWidth = 36;
                 arrow.ShapeHeight = 44;
                 arrow.PenWidth = pen;
                 records.push_back(arrow);
             }
             TQkVObject ellipse = Shaped(qkvkEllipse, 350, 420, 470, 500);
             ellipse.PenWidth = 15;
             TQkVObject arc = Shaped(qkvkArc, 480, 400, 580, 500);
             arc.PenWidth = 11;
             TQkVObject polyline = Shaped(qkvkPolyline, 0, 0, 0, 0);
             for (const TPoint point : {TPoint{560, 280}, TPoint{620, 330}, TPoint{590, 380}})
                 polyline.Points.push_back(point);
             polyline.X1 = polyline.BaseX1 = 560;
             polyline.Y1 = polyline.BaseY1 = 280;
             polyline.X2 = polyline.BaseX2 = 620;
             polyline.Y2 = polyline.BaseY2 = 380;
             polyline.Closed = true;
             polyline.PenWidth = 9;
             TQkVObject hatched = Shaped(qkvkBox, 503, 401, 577, 463);
             hatched.BrushStyle = bsDiagCross;
             hatched.BrushColor = clGreen;
             hatched.PenWidth = 12;
             TQkVObject gauge = Shaped(qkvkAngle, 330, 330, 400, 400);
             gauge.AnglePoints = {TPoint{700, 100}, TPoint{800, 100}, TPoint{800, 200}};
             gauge.PenWidth = 5;
             font(gauge, 30);
             // The two arrows come first, so they are drawn beneath the shapes that follow.
             return std::vector<TQkVObject>{records[0], records[1], ellipse, arc, polyline, hatched, gauge};
         }},
        {"outlines across the picture", outlines, true},
        {"outlines across the picture, not antialiased", outlines, false},
    };
    // Each case is tried in these eight format and storage pairs.
    const struct {
        TQkPixelFormat Format;
        bool Legacy;
    } formats[] = {{qk24RGB, false}, {qk24RGB, true}, {qk8g, false},   {qk8p, true},
                   {qk32RGB, false}, {qk16g, false},  {qkCMYK, false}, {qk1g, true}};
    // One painter serves every case. Each case refills the view's objects before the painter
    // draws.
    TQkVObjectPainter whole(view->Objects(), view->DrawSettings());
    for (const auto& c : cases) {
        view->RemoveAllObjects();
        for (const TQkVObject& record : c.Objects())
            view->AddObjectRecord(record);
        for (const auto& f : formats) {
            SCOPED_TRACE(testing::Message()
                         << c.Name << ", format " << int(f.Format) << (f.Legacy ? " in a TBitmap" : ""));
            view->SetLegacyBitmap(f.Legacy);
            TQkBitmap& picture = *view->GetImageBitmap();
            ASSERT_TRUE(picture.Allocate(width, height, f.Format));
            // GetRowLen covers the whole stored row, so padding bytes are filled too and must
            // survive as well.
            const int32_t rowBytes = picture.GetRowLen();
            for (int32_t y = 0; y < height; ++y) {
                uint8_t* row = picture.GetScanline(y);
                for (int32_t x = 0; x < rowBytes; ++x)
                    row[x] = uint8_t(x * 7 + y * 13 + 1);
            }
            // expected starts as the untouched bytes, and only the pixels the painter changes get
            // written into it. colour is the 24-bit view of the same picture that the painter
            // draws on.
            TQkBitmap expected, colour;
            expected.Assign(&picture);
            colour.Assign(&picture);
            ASSERT_TRUE(colour.SetPixelFormat(qk24RGB));
            TBitmap drawn(width, height, pf24bit);
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(drawn.ScanLine(y), colour.GetScanline(y), size_t(width) * 3);
            // The default mapping and a null area draw in picture coordinates with no clipping.
            // This is the whole-picture reference.
            whole.DrawObjects(qkvAllObjects, c.AntiAliased, TQkVMapping(), nullptr, drawn);
            int32_t changed = 0;
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t* now = drawn.ScanLine(y);
                const uint8_t* was = colour.GetScanline(y);
                for (int32_t x = 0; x < width; ++x, now += 3, was += 3) {
                    // A pixel whose three bytes the painter left alone keeps the picture's own
                    // bytes in expected, whatever its format.
                    if (std::memcmp(now, was, 3) == 0)
                        continue;
                    ++changed;
                    // The 24-bit row holds blue, green, red, so the bytes are reversed into RGB.
                    // ColorFillValue then gives the value in the picture's format, which FillRect
                    // writes at that single pixel.
                    expected.FillRect(x, y, x, y, expected.ColorFillValue(RGB(now[2], now[1], now[0])));
                }
            }
            // More than 1000 changed pixels shows the case drew enough to make the comparison
            // meaningful.
            ASSERT_GT(changed, 1000);
            view->Update();
            ASSERT_TRUE(view->DrawObjectsIntoImage(c.AntiAliased));
            // The view's drawing, through copies of parts, must equal the reference on every byte,
            // padding included.
            EXPECT_TRUE(RowBytes(picture) == RowBytes(expected));
        }
    }
}

// A ruler whose length text its application presents longer than when the
// ruler was measured reaches past the part around it when the ruler is
// short: it is drawn again through the whole picture, whole. Along a long
// slanted ruler the text stays within what the ruler's line reaches, and
// the ruler is drawn once through its part, as on the whole.
TEST_F(VectViewDrawing, AnObjectThatReachesPastWhatItWasMeasuredToReachIsDrawnWhole)
{
    constexpr int32_t width = 800, height = 600;
    const struct {
        const char* Name;
        TRect Line;
        bool DrawnAgain;
    } cases[] = {{"short", {300, 300, 380, 300}, true}, {"long and slanted", {100, 120, 700, 560}, false}};
    const std::string longer = "a length presented far longer than measured";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        view->RemoveAllObjects();
        TQkVObject ruler = Shaped(qkvkRuler, c.Line.Left, c.Line.Top, c.Line.Right, c.Line.Bottom);
        ruler.RulerType = 1;
        view->AddObjectRecord(ruler);
        int32_t calls = 0;
        // The first call, the measure, keeps the text. Every later call stretches it, so the text
        // drawn is longer than the one measured.
        view->OnPresentMeasure = [&](TObject*, std::string& text, double, TQkVValType) {
            if (++calls > 1)
                text = longer;
        };
        TQkVObjectPainter whole(view->Objects(), view->DrawSettings());
        // The reference painter always shows the long text, which matches the view's drawing.
        whole.OnPresentMeasure = [&](std::string& text, double) { text = longer; };
        view->SetLegacyBitmap(false);
        TQkBitmap& picture = *view->GetImageBitmap();
        ASSERT_TRUE(picture.Allocate(width, height, qk24RGB));
        picture.Fill(clWhite);
        TBitmap drawn(width, height, pf24bit);
        drawn.Canvas()->FillSolidRect(Rect(0, 0, width, height), clWhite);
        whole.DrawObjects(qkvAllObjects, true, TQkVMapping(), nullptr, drawn);
        // Counting restarts here, so the first call inside DrawObjectsIntoImage is the measure.
        calls = 0;
        view->Update();
        ASSERT_TRUE(view->DrawObjectsIntoImage(true));
        // Three or more calls means measuring, drawing through the ruler's part and drawing again.
        // The long ruler has to stop at two.
        EXPECT_EQ(calls >= 3, c.DrawnAgain) << "measured, drawn through its part and drawn again";
        int32_t differences = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const TRGBPixel p = picture.GetPixel24(x, y);
                const uint8_t* q = drawn.ScanLine(y) + 3 * x;
                // The TBitmap row stores blue, green, red.
                differences += p.b != q[0] || p.g != q[1] || p.r != q[2];
            }
        EXPECT_EQ(differences, 0);
    }
}

// Translucent objects that go through the off-screen buffer get their
// opacity once: a text's and a memo's background, a box with a shadow
// (beside the shadow and over it), AND fills and a blend operation land
// within two levels of the ideal at several opacities, and the screen
// shows what the flatten writes into the picture.
TEST_F(VectViewDrawing, CompositedObjectsGetTheirOpacityOnceOnScreenAsInThePicture)
{
    // The picture's colour under the objects, and the fill each object gets.
    const TRGBPixel under{90, 140, 200};
    const TRGBPixel fill{230, 40, 120};
    // Weighs top against bottom by share. For example, with share 0.502 a channel of 230 over 90
    // gives 0.502 * 230 + 0.498 * 90, about 160.3.
    const auto mix = [](double share, int32_t top, int32_t bottom) { return share * top + (1 - share) * bottom; };
    // A pixel to check, and the ideal value for one channel given the share t and that channel's
    // fill and background values.
    struct TProbe {
        TPoint At;
        std::function<double(double t, int32_t fill, int32_t under)> Ideal;
    };
    // Plain compositing: fill weighted by t over the background.
    const auto over = [&](double t, int32_t f, int32_t u) { return mix(t, f, u); };
    const struct {
        const char* Name;
        std::function<TQkVObject()> Object;
        std::vector<TProbe> Probes;
    } cases[] = {
        {"a text's background",
         [&] {
             TQkVObject text = Shaped(qkvkText, 40, 40, 200, 90);
             text.Text = "x";
             text.PenStyle = psClear;
             text.BrushStyle = bsSolid;
             return text;
         },
         {{{190, 80}, over}}},
        {"a memo's background",
         [&] {
             TQkVObject memo = Shaped(qkvkMemo, 40, 40, 200, 120);
             memo.Text = "x";
             memo.BrushStyle = bsSolid;
             memo.MemoBorderStyle = psClear;
             return memo;
         },
         {{{190, 110}, over}}},
        {"a box with a shadow",
         [&] {
             TQkVObject box = Shaped(qkvkBox, 40, 40, 140, 110);
             box.PenStyle = psClear;
             box.BrushStyle = bsSolid;
             box.SoftShadow = {true, 0, 25, 25, 100, {0, 0, 0}};
             return box;
         },
         {{{50, 50}, over},
          {{110, 95},
           [&](double t, int32_t f, int32_t u) {
               // The shadow is the box's coverage, t, blurred where it is even.
               return mix(t, f, (1 - t) * u);
           }}}},
        {"an AND-filled box",
         [&] {
             TQkVObject box = Shaped(qkvkBox, 40, 40, 140, 110);
             box.AndFill = true;
             return box;
         },
         {{{90, 70}, [&](double t, int32_t f, int32_t u) { return mix(t, f & u, u); }}}},
        {"an AND-filled ellipse",
         [&] {
             TQkVObject ellipse = Shaped(qkvkEllipse, 40, 40, 140, 110);
             ellipse.AndFill = true;
             ellipse.BrushStyle = bsSolid;
             return ellipse;
         },
         {{{90, 75}, over}}},
        {"a box blended by difference",
         [&] {
             TQkVObject box = Shaped(qkvkBox, 40, 40, 140, 110);
             box.BrushStyle = bsSolid;
             box.BlendOperation = 2;
             return box;
         },
         {{{90, 70}, [&](double t, int32_t f, int32_t u) { return mix(t, std::abs(u - f), u); }}}},
    };
    // Storage is a TBitmap, so the background can be painted through its canvas.
    view->SetLegacyBitmap(true);
    for (const auto& c : cases)
        for (const int32_t transparency : {60, 128, 200}) {
            SCOPED_TRACE(testing::Message() << c.Name << " at " << transparency);
            view->RemoveAllObjects();
            TQkVObject record = c.Object();
            // Every case gets the same brush and the opacity under test. This overrides the colour
            // that each case's own record set.
            record.BrushColor = RGBPixelToColor(fill);
            record.Transparency = transparency;
            view->AddObjectRecord(record);
            TBitmap& picture = *view->GetLegacyBitmap();
            // Paints the whole 300 by 200 picture with the background colour before the screen is
            // rendered.
            picture.Canvas()->FillSolidRect(Rect(0, 0, 300, 200), RGBPixelToColor(under));
            // Rendered before the flatten, so the screen shows the objects drawn over the plain
            // background.
            TQkBitmap& screen = Rendered();
            ASSERT_TRUE(view->DrawObjectsIntoImage(true));
            TQkBitmap& image = *view->GetImageBitmap();
            int32_t differences = 0;
            for (int32_t y = 0; y < 200; ++y)
                for (int32_t x = 0; x < 300; ++x) {
                    // Picture pixel (x, y) appears at (x + ImageLeft, y + ImageTop) on screen.
                    const TRGBPixel p = image.GetPixel24(x, y), q = screen.GetPixel24(x + ImageLeft, y + ImageTop);
                    differences += p.r != q.r || p.g != q.g || p.b != q.b;
                }
            EXPECT_EQ(differences, 0) << "the screen shows what the picture holds";
            // The transparency value is read as the share of the fill. For example, 200 gives t =
            // 0.784.
            const double t = transparency / 255.0;
            for (const TProbe& probe : c.Probes) {
                const TRGBPixel p = image.GetPixel24(probe.At.X, probe.At.Y);
                // Each channel must land within 2 levels of the ideal.
                EXPECT_NEAR(p.r, probe.Ideal(t, fill.r, under.r), 2) << "red at " << probe.At.X << "," << probe.At.Y;
                EXPECT_NEAR(p.g, probe.Ideal(t, fill.g, under.g), 2) << "green at " << probe.At.X << "," << probe.At.Y;
                EXPECT_NEAR(p.b, probe.Ideal(t, fill.b, under.b), 2) << "blue at " << probe.At.X << "," << probe.At.Y;
            }
        }
}

// Memory that runs out while the objects are drawn into a 16-bit picture,
// or into a 24-bit one after a first small object went in through a copy
// of its own, ends the call with false and the picture as it was, whether
// the view draws into its image or into a bitmap the program hands it (where
// the memory failure escaped the call); a call that finishes draws what it
// draws with memory to spare.
TEST_F(VectViewDrawing, DrawingIntoTheImageThatRunsOutOfMemoryLeavesItAndSaysSo)
{
    // The test needs allocations that can be made to fail, and it is skipped where they cannot.
    if (!AllocationsCanFail)
        GTEST_SKIP() << "ThreadSanitizer's allocation functions cannot be replaced";
    AddBox(20, 30, 30, 40, clBlue);
    // The small blue box comes first, so it goes in before the large red one, as the test's
    // comment describes.
    AddBox(20, 30, 280, 190, clRed);
    view->SetLegacyBitmap(false);
    TQkBitmap& image = *view->GetImageBitmap();
    for (const TQkPixelFormat format : {qk16g, qk24RGB}) {
        SCOPED_TRACE(format == qk16g ? "16-bit gray" : "24-bit colour");
        ASSERT_TRUE(image.Allocate(300, 200, format));
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 300; ++x)
                if (format == qk16g)
                    image.SetPixel16(x, y, uint16_t(x * 211 + y * 97));
                else
                    image.SetPixel24(x, y, TRGBPixel{uint8_t(x), uint8_t(y), uint8_t(x ^ y)});
        const std::unique_ptr<TQkBitmap> original = Copy(image);
        // A run with memory to spare gives the bytes that every successful run must reproduce.
        ASSERT_TRUE(view->DrawObjectsIntoImage(true));
        const std::vector<uint8_t> done = RowBytes(image);
        // The view's own image, and any bitmap the program hands it.
        const std::function<bool()> draws[] = {[&] { return view->DrawObjectsIntoImage(true); },
                                               [&] { return view->DrawObjectsToBitmap(image, true, qkvAllObjects); }};
        for (const std::function<bool()>& draw : draws) {
            int failures = 0;
            // Each threshold is passed to CallWithFailingMemory in turn. The test needs only one
            // of the four to make the drawing fail.
            for (const size_t smallest : {size_t(1) << 20, size_t(1) << 17, size_t(1) << 15, size_t(1) << 13}) {
                SCOPED_TRACE(smallest);
                // Restores the untouched picture, so each run starts from the same bytes.
                image.Assign(original.get());
                // Starts true, so a run in which draw never sets it counts as drawn and has to
                // match done.
                bool drawn = true;
                CallWithFailingMemory(smallest, [&] { drawn = draw(); });
                if (!drawn) {
                    ++failures;
                    EXPECT_TRUE(RowBytes(image) == RowBytes(*original)) << "a failed drawing changed the picture";
                    continue;
                }
                EXPECT_TRUE(RowBytes(image) == done) << "the picture differs from the one drawn with memory to spare";
            }
            // Guards against a test that passes only because no allocation ever failed.
            EXPECT_GT(failures, 0) << "no allocation of the drawing failed";
        }
    }
}

// Memory that runs out at each allocation of the drawing in turn, among
// them those that keep the bytes of the runs written back, leaves a 24-bit
// and a 16-bit gray picture byte for byte as they were, and false, or
// drawn as with memory to spare.
TEST_F(VectViewDrawing, MemoryRunningOutAtEachAllocationInTurnLeavesThePictureAsItWas)
{
    if (!AllocationsCanFail)
        GTEST_SKIP() << "ThreadSanitizer's allocation functions cannot be replaced";
    AddBox(10, 10, 280, 90, clBlue);
    AddBox(20, 100, 270, 190, clRed);
    view->SetLegacyBitmap(false);
    TQkBitmap& image = *view->GetImageBitmap();
    for (const TQkPixelFormat format : {qk24RGB, qk16g}) {
        SCOPED_TRACE(format == qk16g ? "16-bit gray" : "24-bit colour");
        ASSERT_TRUE(image.Allocate(300, 200, format));
        // Counts the bytes of pixels in a row, 900 at 24 bits. The byte pattern below fills
        // exactly those.
        const int32_t rowBytes = (300 * image.GetBitCount() + 7) / 8;
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < rowBytes; ++x)
                image.GetScanline(y)[x] = uint8_t(x * 7 + y * 13 + 1);
        const std::unique_ptr<TQkBitmap> original = Copy(image);
        ASSERT_TRUE(view->DrawObjectsIntoImage(true));
        const std::vector<uint8_t> done = RowBytes(image);
        int32_t failures = 0;
        // Allows one more request on each round, so every allocation of the drawing is refused in
        // turn. The loop ends with the first run in which nothing was refused.
        for (size_t granted = 0;; ++granted) {
            image.Assign(original.get());
            bool drawn = false, refused = false;
            {
                // The scope limits the refusals to this one drawing. Refused is read before the
                // object goes away.
                const TFailingAfterRequests failing(granted);
                drawn = view->DrawObjectsIntoImage(true);
                refused = failing.Refused();
            }
            if (drawn) {
                // A run that succeeds after an early refusal must still produce exactly the bytes
                // drawn with memory to spare.
                ASSERT_TRUE(RowBytes(image) == done) << "after " << granted << " allocations";
            } else {
                ++failures;
                ASSERT_TRUE(RowBytes(image) == RowBytes(*original)) << "after " << granted << " allocations";
            }
            // A run with no refusal has passed every allocation, so later rounds would repeat it.
            if (!refused)
                break;
        }
        // More than 100 failing rounds shows that the refusals reached many allocations, not just
        // a few.
        EXPECT_GT(failures, 100);
    }
}

// A composited object whose off-screen buffer finds no room in the pixel
// budget, when measured (none at all) or when drawn (room for the measure's
// buffer only), fails the drawing, the picture as it was; with room it is
// drawn.
TEST_F(VectViewDrawing, ACompositedObjectWithoutRoomForItsBufferLeavesThePictureAndSaysSo)
{
    // Gives a record a half-transparent red solid fill. The record is taken by value and returned.
    const auto translucent = [](TQkVObject record) {
        record.BrushStyle = bsSolid;
        record.BrushColor = clRed;
        record.Transparency = 128;
        return record;
    };
    const struct {
        const char* Name;
        TQkVObject Record;
    } cases[] = {
        {"a translucent text",
         [&] {
             TQkVObject text = translucent(Shaped(qkvkText, 40, 40, 200, 90));
             text.Text = "Text";
             return text;
         }()},
        {"a memo's background",
         [&] {
             TQkVObject memo = translucent(Shaped(qkvkMemo, 40, 40, 200, 120));
             memo.Text = "Memo";
             return memo;
         }()},
        {"a shadow",
         [&] {
             TQkVObject box = Shaped(qkvkBox, 40, 40, 140, 110);
             box.SoftShadow = {true, 4, 9, 6, 80, {0, 0, 0}};
             return box;
         }()},
        {"an AND fill",
         [&] {
             TQkVObject box = Shaped(qkvkBox, 40, 40, 140, 110);
             box.AndFill = true;
             box.BrushColor = clRed;
             return box;
         }()},
        {"a blend operation",
         [&] {
             TQkVObject box = translucent(Shaped(qkvkBox, 40, 40, 140, 110));
             box.BlendOperation = 2;
             return box;
         }()},
    };
    for (const bool legacy : {false, true})
        for (const auto& c : cases)
            for (const int64_t room : {0, 10000}) {
                SCOPED_TRACE(testing::Message()
                             << c.Name << (legacy ? " in a TBitmap" : " in memory") << ", room for " << room);
                view->RemoveAllObjects();
                view->AddObjectRecord(c.Record);
                view->SetLegacyBitmap(legacy);
                TQkBitmap& image = *view->GetImageBitmap();
                ASSERT_TRUE(image.Allocate(300, 200, qk24RGB));
                for (int32_t y = 0; y < 200; ++y)
                    for (int32_t x = 0; x < 300; ++x)
                        image.SetPixel24(x, y, TRGBPixel{uint8_t(x), uint8_t(y), uint8_t(x ^ y)});
                // Holds the starting bytes, which both the failing and the succeeding drawing are
                // checked against.
                const std::vector<uint8_t> original = RowBytes(image);
                // A painter of its own holds no buffer that a drawing could
                // give up for room.
                TQkVObjectPainter painter(view->Objects(), view->DrawSettings());
                {
                    // The shortage lasts only for this block, so the second drawing below runs
                    // with the full budget.
                    const TShortStorage shortage(room);
                    EXPECT_FALSE(painter.DrawObjectsToBitmap(image, true, qkvAllObjects));
                }
                EXPECT_TRUE(RowBytes(image) == original) << "a failed drawing changed the picture";
                EXPECT_TRUE(painter.DrawObjectsToBitmap(image, true, qkvAllObjects));
                // With room, the object has to change the picture, which proves the earlier false
                // came from the shortage.
                EXPECT_FALSE(RowBytes(image) == original) << "nothing was drawn";
            }
}

// An AND-filled box shows each pixel under it ANDed with its brush colour,
// whether the view draws it straight, through its off-screen buffer or
// supersampled, and when it is drawn into the image.
TEST_F(VectViewDrawing, AnAndFilledBoxAndsThePixelsUnderItWithItsBrush)
{
    // A pattern whose three channels differ and vary with position, so the AND shows at every
    // pixel.
    const auto original = [](int32_t x, int32_t y) {
        return TRGBPixel{uint8_t(x * 7 + y), uint8_t(x * 3 + y * 5), uint8_t(255 - x - y)};
    };
    const auto paint = [&](TQkBitmap& image) {
        for (int32_t y = 0; y < image.GetHeight(); ++y)
            for (int32_t x = 0; x < image.GetWidth(); ++x)
                image.SetPixel24(x, y, original(x, y));
    };
    const TRect box{20, 30, 90, 70};
    const TRGBPixel brush{0x0F, 0x3C, 0xF0};
    // For example, at (20, 30) the pattern gives 170, 210 and 205. ANDed with 0x0F, 0x3C and 0xF0
    // these become 10, 16 and 192.
    const auto expected = [&](int32_t x, int32_t y) {
        const TRGBPixel p = original(x, y);
        const bool inside = x >= box.Left && x <= box.Right && y >= box.Top && y <= box.Bottom;
        // TRGBPixel is written blue, green, red here, so each channel is ANDed with the brush
        // channel of the same name.
        return inside ? TRGBPixel{uint8_t(p.b & brush.b), uint8_t(p.g & brush.g), uint8_t(p.r & brush.r)} : p;
    };
    // left and top place the 300 by 200 picture inside the bitmap being checked: the view offset
    // on screen, 0 and 0 in the picture itself.
    const auto differences = [&](TQkBitmap& shown, int32_t left, int32_t top) {
        int32_t count = 0;
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 300; ++x) {
                const TRGBPixel p = shown.GetPixel24(x + left, y + top), q = expected(x, y);
                count += p.r != q.r || p.g != q.g || p.b != q.b;
            }
        return count;
    };
    paint(*view->GetImageBitmap());
    const int32_t hobj = AddBox(box.Left, box.Top, box.Right, box.Bottom, RGBPixelToColor(brush));
    // The AND fill is switched on through the stored record after the box is added.
    view->GetObjectRecord(hobj)->AndFill = true;
    const struct {
        bool Antialias;
        bool Offscreen;
    } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const auto& c : cases) {
        // Tries the four combinations of smoothing and off-screen drawing on screen.
        view->SetObjAntialias(c.Antialias);
        view->SetOffscreenObjectDrawing(c.Offscreen);
        EXPECT_EQ(differences(Rendered(), ImageLeft, ImageTop), 0)
            << "anti-aliasing " << c.Antialias << ", off-screen " << c.Offscreen;
    }
    for (const bool antialias : {true, false}) {
        // Each flatten writes into the picture, so it is repainted before every run.
        paint(*view->GetImageBitmap());
        view->DrawObjectsIntoImage(antialias);
        EXPECT_EQ(differences(*view->GetImageBitmap(), 0, 0), 0) << "drawn into the image, anti-aliasing " << antialias;
    }

    paint(*view->GetImageBitmap());
    // At transparency 128 each pixel should be half the original and half the ANDed value. That
    // means 2p - under - anded is within 2 on the green and red channels checked.
    view->GetObjectRecord(hobj)->Transparency = 128;
    TQkBitmap& half = Rendered();
    for (int32_t y = box.Top; y <= box.Bottom; ++y)
        for (int32_t x = box.Left; x <= box.Right; ++x) {
            const TRGBPixel p = half.GetPixel24(x + ImageLeft, y + ImageTop);
            const TRGBPixel under = original(x, y), anded = expected(x, y);
            ASSERT_LE(std::abs(2 * p.g - under.g - anded.g), 2) << "half of each, at " << x << "," << y;
            ASSERT_LE(std::abs(2 * p.r - under.r - anded.r), 2) << "half of each, at " << x << "," << y;
        }
}

TEST_F(VectViewDrawing, SelectedObjectsShowGripsAtTheirCornersAndSides)
{
    // No colour is given for this box, so its middle may be any colour. The final check compares
    // blue there before and after selection.
    const int32_t box = AddBox(20, 30, 90, 70);
    auto unselected = Copy(Rendered());
    view->SelectObjectAndNotify(box);
    TQkBitmap& selected = Rendered();
    // Four corners and four side midpoints, one for each grip.
    const TPoint grips[] = {{20, 30}, {90, 70}, {90, 30}, {20, 70}, {20, 50}, {90, 50}, {55, 30}, {55, 70}};
    for (const TPoint& grip : grips) {
        // Samples 2 pixels inward and down from each grip point, inside the grip's square.
        const TRGBPixel p = selected.GetPixel24(grip.X + ImageLeft + 2, grip.Y + ImageTop + 2);
        EXPECT_GT(p.r, p.b) << "the grip's yellow at " << grip.X << "," << grip.Y;
    }
    const TRGBPixel middle = selected.GetPixel24(55 + ImageLeft, 50 + ImageTop);
    const TRGBPixel before = unselected->GetPixel24(55 + ImageLeft, 50 + ImageTop);
    EXPECT_EQ(middle.b, before.b) << "no grip in the middle";
}

TEST_F(VectViewDrawing, AGripPictureIsDrawnCentredOnEachGripAndSetsTheGripSize)
{
    const int32_t box = AddBox(20, 30, 90, 70);
    view->SelectObjectAndNotify(box);
    TPicture picture;
    // A 20 by 12 picture. Half its larger side is 10, which the next check expects as the grip
    // size.
    picture.Bitmap()->SetSize(20, 12);
    picture.Bitmap()->Canvas()->FillSolidRect(Rect(0, 0, 20, 12), clLime);
    view->SetObjGripImage(&picture);
    EXPECT_EQ(view->GripSize, 10) << "half the larger side";
    TQkBitmap& shown = Rendered();
    const auto green = [&](int32_t x, int32_t y) {
        const TRGBPixel p = shown.GetPixel24(x + ImageLeft, y + ImageTop);
        return p.g == 255 && p.r == 0 && p.b == 0;
    };
    EXPECT_TRUE(green(20, 30)) << "first corner";
    // Centred on (90, 70), the picture covers x 80 to 99 and y 64 to 75. So (99, 75) is its last
    // pixel and (99, 77) lies below it.
    EXPECT_TRUE(green(90 + 9, 70 + 5)) << "second corner, picture's last pixel";
    EXPECT_FALSE(green(90 + 9, 70 + 7)) << "below the picture";
    // The top side's grip is at (55, 30), and the picture's first pixel is at (45, 24).
    EXPECT_TRUE(green(55 - 10, 30 - 6)) << "top side's grip, picture's first pixel";
    int32_t grip = 0;
    // A point 8 pixels from the corner grip is still picked.
    EXPECT_EQ(view->GetGripAt(20 + ImageLeft + 8, 30 + ImageTop + 8, grip), 0) << "picked within the new size";
    EXPECT_EQ(grip, qkvgFirstCorner);

    // A size set by hand does not survive the next render while a picture is set.
    view->GripSize = 3;
    Rendered();
    EXPECT_EQ(view->GripSize, 10) << "drawing fits the size to the picture again";
    view->SetObjGripImage(nullptr);
    // Pump lets the redraw the setter started take place before the screen is read.
    Pump();
    EXPECT_FALSE(green(20, 30)) << "the setter redraws, with the plain grips";
}

// A text or a memo being edited in place is drawn into the image with its
// text as typed, as it is once the edit ends, not as the outline the view
// shows under its editor.
TEST_F(VectViewDrawing, AnObjectBeingEditedIsDrawnIntoTheImageAsTyped)
{
    for (const TQkVObjKind kind : {qkvkText, qkvkMemo}) {
        SCOPED_TRACE(kind == qkvkText ? "text" : "memo");
        view->RemoveAllObjects();
        TQkVObject record = Shaped(kind, 100, 100, 250, 150);
        record.Text = "gamma";
        const int32_t hobj = view->AddObjectRecord(record);
        // Fills the picture with white, flattens the objects into it, and returns a copy, so two
        // states can be compared.
        const auto flattened = [this] {
            TBitmap& picture = *view->GetLegacyBitmap();
            picture.Canvas()->FillSolidRect(Rect(0, 0, 300, 200), clWhite);
            view->Update();
            view->DrawObjectsIntoImage(true);
            return Copy(*view->GetImageBitmap());
        };
        view->StartTextEdit(hobj);
        // Each kind has its own editor, and it takes focus before typing.
        Focus(kind == qkvkText ? static_cast<TWinControl&>(view->TextEditor())
                               : static_cast<TWinControl&>(view->MemoEditor()));
        Type("QW");
        const auto duringTheEdit = flattened();
        ASSERT_TRUE(view->IsEditing());
        view->EndTextEdit();
        // The edit changed the record, so equal pictures mean the text typed during the edit was
        // drawn.
        ASSERT_NE(Record(hobj).Text, "gamma");
        const auto afterIt = flattened();
        EXPECT_EQ(Differences(*duringTheEdit, *afterIt), 0);
    }
}

// Objects longer than a drawing surface can be (32,767 pixels) across a
// wider picture are drawn into it whole, smoothed or not: an image
// stretched across, a line, an ellipse, a text's box and a half-transparent
// band.
TEST_F(VectViewDrawing, ObjectsAcrossAPanoramaAreDrawnIntoItWhole)
{
    // 40000 pixels across is more than 32,767, so drawing the picture in one surface is not
    // enough.
    constexpr int32_t width = 40000, height = 30;
    // An image object stretched over the first rows of the whole width.
    view->AddObjectRecord(Shaped(qkvkBitmap, 0, 0, width - 1, 2));
    TQkVObject line = Shaped(qkvkLine, 0, 5, width - 1, 5);
    line.PenWidth = 2;
    view->AddObjectRecord(line);
    view->AddObjectRecord(Shaped(qkvkEllipse, 0, 0, width - 1, height - 1));
    // The text's box stops 20 pixels short of each end, so its far side can be found at width -
    // 20.
    TQkVObject text = Shaped(qkvkText, 20, 9, width - 20, 24);
    text.Text = "across";
    view->AddObjectRecord(text);
    TQkVObject band = Shaped(qkvkBox, 0, 26, width - 1, 28);
    band.BrushColor = clRed;
    band.BrushStyle = bsSolid;
    band.PenStyle = psClear;
    // Half-transparent red over white should keep red at 255 and bring green to about 127.
    band.Transparency = 128;
    view->AddObjectRecord(band);
    for (const bool antiAlias : {true, false}) {
        SCOPED_TRACE(antiAlias ? "smoothed" : "unsmoothed");
        TBitmap& picture = *view->GetLegacyBitmap();
        // The picture is sized and painted white on each pass, so the second pass does not see the
        // first pass's objects.
        picture.SetSize(width, height);
        picture.Canvas()->FillSolidRect(Rect(0, 0, width, height), clWhite);
        view->Update();
        view->DrawObjectsIntoImage(antiAlias);
        TQkBitmap& image = *view->GetImageBitmap();
        ASSERT_EQ(image.GetWidth(), width);
        const auto dark = [&image](int32_t x, int32_t y) { return image.GetPixel24(x, y).g < 128; };
        // Samples the line on both sides of 32,767, the size limit in the test's comment, and near
        // the far end.
        for (const int32_t x : {1, 16000, 32766, 32767, 32768, 39990})
            EXPECT_TRUE(dark(x, 5)) << "the line at " << x;
        // Checked far beyond 32,767, where the stretched image must still arrive.
        EXPECT_NE(RGBPixelToColor(image.GetPixelRGB(38000, 1)), clWhite) << "the stretched image";
        EXPECT_TRUE(dark(0, 14) || dark(1, 14)) << "the ellipse's left end";
        // The ellipse spans pixels 0 to width - 2: its ends mirror each other.
        EXPECT_TRUE(dark(width - 2, 14) || dark(width - 3, 14)) << "its right end";
        // The ellipse's bottom at its middle, 20000, lies near the last row.
        EXPECT_TRUE(dark(20000, 29)) << "its bottom";
        EXPECT_TRUE(dark(36000, 9)) << "the text's box";
        EXPECT_TRUE(dark(width - 20, 16)) << "its far side";
        const TRGBPixel half = image.GetPixel24(36000, 27);
        EXPECT_EQ(half.r, 255) << "the half-transparent band";
        EXPECT_NEAR(half.g, 127, 2);
    }
}

} // namespace
