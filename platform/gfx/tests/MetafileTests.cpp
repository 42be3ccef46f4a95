/*
 * Builds small Windows and enhanced metafiles record by record with MetafileWriter, plays each
 * through Played, and checks the result pixel by pixel against Direct, which makes the same
 * drawing with canvas calls. In the two table-driven tests, each case pairs a record list with its
 * canvas equivalent. The Windows cases run after RedPenBlueBrush on both sides, and the enhanced
 * ones start from the defaults. The remaining tests check a Bézier midpoint, the bounds of a
 * rotated ellipse, sizes read from headers, the EInvalidGraphic raised for broken files, and that
 * bad records or very deep saves leave the rest of the drawing intact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GfxTestSupport.h"
#include "MetafilePlayback.h"
#include "MetafileWriter.h"
#include "platform/gfx/Metafile.h"
#include "platform/gfx/Pen.h"

namespace {

// Same size as Played, so ExpectSamePixels can compare the two bitmaps pixel for pixel.
std::unique_ptr<TBitmap> Direct(const std::function<void(TCanvas&)>& draw)
{
    auto bitmap = MakeBitmap(targetWidth, targetHeight);
    draw(*bitmap->Canvas());
    return bitmap;
}

// Text packed two bytes a word, or two UTF-16 units a 32-bit value.
std::vector<int32_t> Packed(const std::string& text, size_t bytes, bool wide)
{
    std::vector<uint8_t> raw;
    for (char c : text) {
        raw.push_back(uint8_t(c));
        if (wide)
            raw.push_back(0);
    }
    // Pads or cuts the bytes to the field size; bytes should be a multiple of 2, or 4 when wide,
    // for the loop below to stay inside raw. For example, Packed("Abc", 8, true) gives A 0 b 0 c 0
    // 0 0, which packs four bytes a value into 'A' | 'b' << 16, then 'c'.
    raw.resize(bytes, 0);
    std::vector<int32_t> values;
    const size_t step = wide ? 4 : 2;
    for (size_t i = 0; i < raw.size(); i += step) {
        int32_t value = 0;
        for (size_t j = 0; j < step; ++j)
            value |= int32_t(raw[i + j]) << (8 * j);
        values.push_back(value);
    }
    return values;
}

int32_t FloatBits(float value)
{
    int32_t bits = 0;
    // Copies the float's bit pattern, so the record carries the float's own bytes; an int32_t cast
    // would convert the value instead.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A world transform record: set (35) or modify (36) with a mode.
void WorldTransform(MetafileWriter& w, std::initializer_list<float> xform, int32_t mode = 0)
{
    std::vector<int32_t> values;
    for (float value : xform)
        values.push_back(FloatBits(value));
    // Only the modify record carries a mode after the six matrix values; mode 0 here selects the
    // set record.
    if (mode != 0)
        values.push_back(mode);
    w.EmfValues(mode == 0 ? 35 : 36, values);
}

void Pen(TCanvas& c, TPenStyle style, int32_t width, TColor color)
{
    c.Pen()->SetStyle(style);
    c.Pen()->SetWidth(width);
    c.Pen()->SetColor(color);
}

void Brush(TCanvas& c, TBrushStyle style, TColor color)
{
    c.Brush()->SetColor(color);
    c.Brush()->SetStyle(style);
}

// Windows records: a red pen two wide in slot 0 and a blue brush in slot 1,
// selected; then the case's own records.
struct WindowsCase {
    const char* name;
    // Writes the case's own records; direct draws what they must produce.
    std::function<void(MetafileWriter&)> records;
    std::function<void(TCanvas&)> direct;
};

void RedPenBlueBrush(MetafileWriter& w)
{
    // Slot 0 gets a solid pen two wide, whose colour words 0x00FF, 0 give red; slot 1 gets a solid
    // brush, whose words 0, 0x00FF give blue. The low word holds the red and green bytes, the high
    // word the blue.
    w.Wmf(0x02FA, {0, 2, 0, 0x00FF, 0});
    w.Wmf(0x02FC, {0, 0x0000, 0x00FF, 0});
    // Both slots are selected, and objects the cases create afterwards take slot 2, which they
    // select by that number.
    w.Wmf(0x012D, {0});
    w.Wmf(0x012D, {1});
}

// Selecting a brush leaves a device context's background colour and mode
// as they were (white and opaque at the start), where the canvas resets
// them.
void RedPenBlueBrush(TCanvas& c)
{
    Pen(c, psSolid, 2, clRed);
    Brush(c, bsSolid, clBlue);
    c.SetBackgroundColor(clWhite);
    c.SetBackgroundMode(OPAQUE);
}

TEST(MetafilePlayer, WindowsRecordsDrawAsTheSameCallsOnTheCanvas)
{
    const WindowsCase cases[] = {
        {"rectangle",
         [](MetafileWriter& w) {
             // Shape coordinates are stored last first: bottom 20, right 30, top 3, left 4 become
             // Rectangle(4, 3, 30, 20).
             w.Wmf(0x041B, {20, 30, 3, 4});
         },
         [](TCanvas& c) { c.Rectangle(4, 3, 30, 20); }},
        {"ellipse",
         [](MetafileWriter& w) {
             w.Wmf(0x0418, {25, 35, 2, 5});
         },
         [](TCanvas& c) { c.Ellipse(5, 2, 35, 25); }},
        {"round rectangle",
         [](MetafileWriter& w) {
             // Corner height 8 and width 10 precede bottom, right, top and left, hence
             // RoundRect(5, 2, 35, 25, 10, 8).
             w.Wmf(0x061C, {8, 10, 25, 35, 2, 5});
         },
         [](TCanvas& c) { c.RoundRect(5, 2, 35, 25, 10, 8); }},
        {"arc",
         [](MetafileWriter& w) {
             // Also reversed: end point (20, 2), start point (38, 15), then bottom 28, right 38,
             // top 2, left 2. The pie and chord records use the same layout.
             w.Wmf(0x0817, {2, 20, 15, 38, 28, 38, 2, 2});
         },
         [](TCanvas& c) { c.Arc(2, 2, 38, 28, 38, 15, 20, 2); }},
        {"pie",
         [](MetafileWriter& w) {
             w.Wmf(0x081A, {2, 20, 15, 38, 28, 38, 2, 2});
         },
         [](TCanvas& c) { c.Pie(2, 2, 38, 28, 38, 15, 20, 2); }},
        {"chord",
         [](MetafileWriter& w) {
             w.Wmf(0x0830, {2, 20, 15, 38, 28, 38, 2, 2});
         },
         [](TCanvas& c) { c.Chord(2, 2, 38, 28, 38, 15, 20, 2); }},
        {"lines",
         [](MetafileWriter& w) {
             // Move and line records store y before x.
             w.Wmf(0x0214, {3, 2});
             w.Wmf(0x0213, {27, 37});
             w.Wmf(0x0213, {27, 5});
         },
         [](TCanvas& c) {
             c.MoveTo(2, 3);
             c.LineTo(37, 27);
             c.LineTo(5, 27);
         }},
        {"polyline and polygon",
         [](MetafileWriter& w) {
             // A point count, then x, y pairs in reading order, unlike the reversed coordinates of
             // the shape records.
             w.Wmf(0x0325, {3, 1, 1, 20, 28, 38, 2});
             w.Wmf(0x0324, {3, 5, 20, 15, 5, 25, 20});
         },
         [](TCanvas& c) {
             c.Polyline({{1, 1}, {20, 28}, {38, 2}});
             c.Polygon({{5, 20}, {15, 5}, {25, 20}});
         }},
        {"polypolygon",
         [](MetafileWriter& w) {
             // Two polygons: their point counts 3 and 4 come first, then all seven points in one
             // run.
             w.Wmf(0x0538, {2, 3, 4, 1, 1, 10, 1, 5, 9, 20, 5, 35, 5, 35, 25, 20, 25});
         },
         [](TCanvas& c) {
             c.Polygon({{1, 1}, {10, 1}, {5, 9}});
             c.Polygon({{20, 5}, {35, 5}, {35, 25}, {20, 25}});
         }},
        {"hatched brush on a transparent background",
         [](MetafileWriter& w) {
             // Brush style 2 with hatch 4 pairs with bsCross, and colour words 0xFF00, 0 give
             // lime; background mode 1 pairs with TRANSPARENT.
             w.Wmf(0x02FC, {2, 0xFF00, 0, 4});
             w.Wmf(0x012D, {2});
             w.Wmf(0x0102, {1});
             w.Wmf(0x041B, {28, 38, 2, 2});
         },
         [](TCanvas& c) {
             Brush(c, bsCross, clLime);
             c.SetBackgroundMode(TRANSPARENT);
             c.Rectangle(2, 2, 38, 28);
         }},
        {"xor pen and dashes",
         [](MetafileWriter& w) {
             // Raster operation 7 pairs with pmXor; the new pen has style 1 and width 1, matching
             // psDash.
             w.Wmf(0x0104, {7});
             w.Wmf(0x02FA, {1, 1, 0, 0x00FF, 0});
             w.Wmf(0x012D, {2});
             w.Wmf(0x041B, {25, 35, 5, 5});
         },
         [](TCanvas& c) {
             c.Pen()->SetMode(pmXor);
             Pen(c, psDash, 1, clRed);
             c.Rectangle(5, 5, 35, 25);
         }},
        {"saved state comes back",
         [](MetafileWriter& w) {
             // Save, then select a green pen four wide, then restore with 0xFFFF, which is -1 as a
             // 16-bit word, back to the saved state: the rectangle must come out with the red pen.
             w.Wmf(0x001E, {});
             w.Wmf(0x02FA, {0, 4, 0, 0xFF00, 0});
             w.Wmf(0x012D, {2});
             w.Wmf(0x0127, {0xFFFF});
             w.Wmf(0x041B, {25, 35, 5, 5});
         },
         [](TCanvas& c) { c.Rectangle(5, 5, 35, 25); }},
        {"clip rectangle",
         [](MetafileWriter& w) {
             // Bottom 20, right 20, top 0, left 0: the clip keeps the top-left 20 by 20 square.
             w.Wmf(0x0416, {20, 20, 0, 0});
             w.Wmf(0x0418, {28, 38, 2, 2});
         },
         [](TCanvas& c) {
             c.IntersectClipRect(0, 0, 20, 20);
             c.Ellipse(2, 2, 38, 28);
         }},
        {"text in a bold underlined font",
         [](MetafileWriter& w) {
             // Height -12, weight 700 for bold, and 0x0100, whose high byte sets underline while
             // the low italic byte stays 0; then a 32-byte face name, two bytes a word.
             std::vector<int32_t> font = {-12, 0, 0, 0, 700, 0x0100, 0, 0, 0};
             for (int32_t word : Packed("DejaVu Sans", 32, false))
                 font.push_back(word);
             w.WmfWords(0x02FB, font);
             w.Wmf(0x012D, {2});
             // Colour words 0, 0x0080 put 0x80 in the blue byte, which is navy.
             w.Wmf(0x0209, {0, 0x0080});
             w.Wmf(0x0102, {1});
             // Character count 2, the text two bytes a word, then y 6 and x 4.
             w.Wmf(0x0521, {2, 'H' | 'i' << 8, 6, 4});
         },
         [](TCanvas& c) {
             c.Font()->SetName("DejaVu Sans");
             c.Font()->SetHeight(-12);
             c.Font()->SetStyle(TFontStyles{fsBold, fsUnderline});
             c.SetTextColor(clNavy);
             c.SetBackgroundMode(TRANSPARENT);
             c.ExtTextOut(4, 6, 0, nullptr, "Hi");
         }},
        {"text with its own advances",
         [](MetafileWriter& w) {
             // Here y and x come first, then the count 3, options 0, the text padded to whole
             // words, and one advance for each character.
             w.Wmf(0x0A32, {6, 4, 3, 0, 'A' | 'b' << 8, 'c', 9, 12, 3});
         },
         [](TCanvas& c) {
             const int32_t advances[] = {9, 12, 3};
             c.ExtTextOut(4, 6, 0, nullptr, "Abc", advances);
         }},
        {"clip region object and an excluded rectangle",
         [](MetafileWriter& w) {
             // Two scans: 0..20 on rows 0..10, 5..12 and 18..30 on rows 10..25.
             w.Wmf(0x06FF, {0, 6, 0, 0, 0, 2, 0, 0, 0, 30, 25, 2, 0, 10, 0, 20, 2, 4, 10, 25, 5, 12, 18, 30, 4});
             // Selecting the region from slot 2 makes it the clip; the exclude record then reads
             // bottom 22, right 25, top 15, left 20.
             w.Wmf(0x012C, {2});
             w.Wmf(0x0415, {22, 25, 15, 20});
             w.Wmf(0x0418, {28, 38, 2, 2});
         },
         [](TCanvas& c) {
             const TRegion region = TRegion::FromRects({Rect(0, 0, 20, 10), Rect(5, 10, 12, 25), Rect(18, 10, 30, 25)});
             c.SelectClipRgn(&region);
             c.ExcludeClipRect(20, 15, 25, 22);
             c.Ellipse(2, 2, 38, 28);
         }},
        {"window scaled onto the target",
         [](MetafileWriter& w) {
             // Window origin (-20, -10) and extent 80 by 60, both stored y first, map onto the 40
             // by 30 target at half scale: corner (0, 0) goes to ((0 + 20) / 2, (0 + 10) / 2) =
             // (10, 5), and (40, 30) goes to (30, 20).
             w.Wmf(0x020B, {-10, -20});
             w.Wmf(0x020C, {60, 80});
             w.Wmf(0x041B, {30, 40, 0, 0});
         },
         [](TCanvas& c) { c.Rectangle(10, 5, 30, 20); }},
    };
    for (const WindowsCase& c : cases) {
        MetafileWriter writer;
        RedPenBlueBrush(writer);
        c.records(writer);
        // A placeable file of the target's size, so only the case's own mapping moves the records.
        auto played = Played(writer.WindowsFile(true, targetWidth, targetHeight));
        auto direct = Direct([&c](TCanvas& canvas) {
            RedPenBlueBrush(canvas);
            c.direct(canvas);
        });
        ExpectSamePixels(*played, *direct, c.name);
    }
}

TEST(MetafilePlayer, EnhancedRecordsDrawAsTheSameCallsOnTheCanvas)
{
    struct EnhancedCase {
        const char* name;
        std::function<void(MetafileWriter&)> records;
        std::function<void(TCanvas&)> direct;
    };
    const EnhancedCase cases[] = {
        {"pen, brush and rectangle",
         [](MetafileWriter& w) {
             // Slot 1 gets a pen of style 0, width 3 and colour 0x0000FF, which is red with red in
             // the low byte; slot 2 gets a solid lime brush.
             w.Emf(38, {1, 0, 3, 0, 0x0000FF});
             w.Emf(39, {2, 0, 0x00FF00, 0});
             w.Emf(37, {1});
             w.Emf(37, {2});
             w.Emf(43, {4, 3, 30, 20});
         },
         [](TCanvas& c) {
             Pen(c, psSolid, 3, clRed);
             Brush(c, bsSolid, clLime);
             c.Rectangle(4, 3, 30, 20);
         }},
        {"stock objects and an ellipse",
         [](MetafileWriter& w) {
             // Stock objects carry the high bit; these two pair with a black brush and a clear
             // pen.
             w.Emf(37, {int32_t(0x80000004)});
             w.Emf(37, {int32_t(0x80000008)});
             w.Emf(42, {2, 2, 38, 28});
         },
         [](TCanvas& c) {
             Brush(c, bsSolid, clBlack);
             Pen(c, psClear, 1, clBlack);
             c.Ellipse(2, 2, 38, 28);
         }},
        {"16- and 32-bit polygons",
         [](MetafileWriter& w) {
             // Four bounds values, a count, then 32-bit x, y pairs. Record 87 packs each point
             // into one value, x low and y high, so 5 | 25 << 16 is (5, 25).
             w.Emf(3, {0, 0, 0, 0, 3, 1, 1, 20, 28, 38, 2});
             w.Emf(87, {0, 0, 0, 0, 2, 5 | 25 << 16, 35 | 5 << 16});
             // Totals 2 polygons and 6 points, then the counts 3 and 3 before the points.
             w.Emf(8, {0, 0, 0, 0, 2, 6, 3, 3, 2, 2, 10, 2, 6, 9, 20, 20, 30, 20, 25, 28});
         },
         [](TCanvas& c) {
             c.Polygon({{1, 1}, {20, 28}, {38, 2}});
             c.Polyline({{5, 25}, {35, 5}});
             c.Polygon({{2, 2}, {10, 2}, {6, 9}});
             c.Polygon({{20, 20}, {30, 20}, {25, 28}});
         }},
        {"anisotropic mapping",
         [](MetafileWriter& w) {
             // Mode 8 lets the axes scale apart. Window 200 by 100 onto viewport 40 by 30 divides
             // x by 5 and multiplies y by 0.3, so 50, 20, 150, 80 becomes 10, 6, 30, 24.
             w.Emf(17, {8});
             w.Emf(9, {200, 100});
             w.Emf(11, {40, 30});
             w.Emf(43, {50, 20, 150, 80});
         },
         [](TCanvas& c) { c.Rectangle(10, 6, 30, 24); }},
        {"wide text in an italic font, opaque in its rectangle",
         [](MetafileWriter& w) {
             // Slot 3, height -14, weight 400, and a value whose low byte 1 sets italic; then a
             // 64-byte face name of 32 UTF-16 units.
             std::vector<int32_t> font = {3, -14, 0, 0, 0, 400, 1, 0};
             for (int32_t value : Packed("DejaVu Sans", 64, true))
                 font.push_back(value);
             w.EmfValues(82, font);
             w.Emf(37, {3});
             w.Emf(24, {0x0000FF});
             w.Emf(25, {0x00FFFF});
             // Reference point (4, 8) and 3 characters whose text starts at byte 76, just past the
             // 8-byte record head and these 17 values. Options 2 pairs with ETO_OPAQUE over
             // rectangle 2, 4, 30, 24, and the advance offset 0 means none.
             std::vector<int32_t> text = {0, 0, 0, 0, 1, 0, 0, 4, 8, 3, 76, 2, 2, 4, 30, 24, 0};
             for (int32_t value : Packed("Abc", 8, true))
                 text.push_back(value);
             w.EmfValues(84, text);
         },
         [](TCanvas& c) {
             c.Font()->SetName("DejaVu Sans");
             c.Font()->SetHeight(-14);
             c.Font()->SetStyle(TFontStyles{fsItalic});
             c.SetTextColor(clRed);
             c.SetBackgroundColor(clYellow);
             const TRect rect = Rect(2, 4, 30, 24);
             c.ExtTextOut(4, 8, ETO_OPAQUE, &rect, "Abc");
         }},
        {"wide text with its own advances",
         [](MetafileWriter& w) {
             // The advances follow the text, at offset 84.
             std::vector<int32_t> text = {0, 0, 0, 0, 1, 0, 0, 4, 8, 3, 76, 0, 0, 0, 0, 0, 84};
             for (int32_t value : Packed("Abc", 8, true))
                 text.push_back(value);
             for (int32_t advance : {10, 7, 5})
                 text.push_back(advance);
             w.EmfValues(84, text);
         },
         [](TCanvas& c) {
             const int32_t advances[] = {10, 7, 5};
             c.ExtTextOut(4, 8, 0, nullptr, "Abc", advances);
         }},
        {"clip regions copied, cut and reset",
         [](MetafileWriter& w) {
             // Region data: its header (size, type, count, size, bounds),
             // then the rectangles; mode 5 copies, 4 takes away.
             w.Emf(75, {64, 5, 32, 1, 2, 32, 0, 0, 0, 0, 0, 0, 20, 15, 10, 15, 35, 28});
             w.Emf(75, {48, 4, 32, 1, 1, 16, 0, 0, 0, 0, 5, 5, 30, 10});
             w.Emf(42, {2, 2, 38, 28});
             // A region record with size 0 and mode 5 drops the clip, as SelectClipRgn(nullptr)
             // does, so the line along row 29 is drawn in full.
             w.Emf(75, {0, 5});
             w.Emf(27, {0, 29});
             w.Emf(54, {40, 29});
         },
         [](TCanvas& c) {
             TRegion region = TRegion::FromRects({Rect(0, 0, 20, 15), Rect(10, 15, 35, 28)});
             region.Combine(region, TRegion(Rect(5, 5, 30, 10)), RGN_DIFF);
             c.SelectClipRgn(&region);
             c.Ellipse(2, 2, 38, 28);
             c.SelectClipRgn(nullptr);
             c.MoveTo(0, 29);
             c.LineTo(40, 29);
         }},
        {"straight Béziers and lines from the pen position",
         [](MetafileWriter& w) {
             // Four Bézier points in a row along y 5 give the same pixels as one straight line.
             w.Emf(2, {0, 0, 0, 0, 4, 2, 5, 10, 5, 30, 5, 38, 5});
             w.Emf(27, {2, 10});
             // Record 6 starts from the pen position (2, 10) left by the move. Record 88 continues
             // from where it ended, (20, 25), through 16-bit points (25, 25), (30, 25) and (35,
             // 25).
             w.Emf(6, {0, 0, 0, 0, 2, 20, 10, 20, 25});
             w.Emf(88, {0, 0, 0, 0, 3, 25 | 25 << 16, 30 | 25 << 16, 35 | 25 << 16});
         },
         [](TCanvas& c) {
             c.MoveTo(2, 5);
             c.LineTo(38, 5);
             c.MoveTo(2, 10);
             c.LineTo(20, 10);
             c.LineTo(20, 25);
             c.LineTo(35, 25);
         }},
        {"a rotated rectangle becomes a polygon",
         [](MetafileWriter& w) {
             // In the order eM11, eM12, eM21, eM22, dx, dy this gives x' = 30 - y and y' = x + 2.
             // Corner (2, 2) lands at (28, 4) and (20, 10) at (20, 22), a shape that Rectangle
             // cannot draw.
             WorldTransform(w, {0, 1, -1, 0, 30, 2});
             w.Emf(43, {2, 2, 20, 10});
         },
         [](TCanvas& c) {
             c.Polygon({{28, 4}, {28, 22}, {20, 22}, {20, 4}});
         }},
        {"scaled then moved world",
         [](MetafileWriter& w) {
             // Scale by 2, then mode 3 adds the move after the scale: x' = 2x + 5 and y' = 2y + 3,
             // so (1, 1, 10, 8) becomes (7, 5, 25, 19). Mode 1 then returns to the identity,
             // leaving the line unscaled.
             WorldTransform(w, {2, 0, 0, 2, 0, 0});
             WorldTransform(w, {1, 0, 0, 1, 5, 3}, 3);
             w.Emf(43, {1, 1, 10, 8});
             WorldTransform(w, {1, 0, 0, 1, 0, 0}, 1);
             w.Emf(27, {0, 26});
             w.Emf(54, {30, 26});
         },
         [](TCanvas& c) {
             c.Rectangle(7, 5, 25, 19);
             c.MoveTo(0, 26);
             c.LineTo(30, 26);
         }},
        {"lines and arcs",
         [](MetafileWriter& w) {
             w.Emf(27, {2, 3});
             w.Emf(54, {37, 27});
             // Pairs with Pie: the box, then start (38, 15) and end (20, 2) in reading order.
             w.Emf(47, {2, 2, 38, 28, 38, 15, 20, 2});
         },
         [](TCanvas& c) {
             c.MoveTo(2, 3);
             c.LineTo(37, 27);
             c.Pie(2, 2, 38, 28, 38, 15, 20, 2);
         }},
    };
    for (const EnhancedCase& c : cases) {
        MetafileWriter writer;
        c.records(writer);
        auto played = Played(writer.EnhancedFile(targetWidth, targetHeight));
        auto direct = Direct(c.direct);
        ExpectSamePixels(*played, *direct, c.name);
    }
}

TEST(MetafilePlayer, BezierPassesThroughItsMidpoint)
{
    MetafileWriter writer;
    // Control points (2, 2), (2, 30), (38, 30) and (38, 2), each packed x low, y high. At t = 1/2,
    // x = (2 + 3·2 + 3·38 + 38) / 8 = 20 and y = (2 + 3·30 + 3·30 + 2) / 8 = 23.
    writer.Emf(85, {0, 0, 0, 0, 4, 2 | 2 << 16, 2 | 30 << 16, 38 | 30 << 16, 38 | 2 << 16});
    auto played = Played(writer.EnhancedFile(targetWidth, targetHeight));
    // At t = 1/2 the curve is at (20, 23); its ends are drawn too.
    EXPECT_EQ(InkMap(*played, clBlack, Rect(19, 22, 22, 25)), "...\n###\n...\n");
    EXPECT_EQ(played->Canvas()->Pixels(2, 2), ColorToPixelRGB(clBlack));
    // More than 40 black pixels shows the whole curve was drawn, not only its ends and midpoint.
    EXPECT_GT(CountInk(*played, clBlack), 40);
}

TEST(MetafilePlayer, RotatedEllipseTurnsWithTheWorld)
{
    MetafileWriter writer;
    // x' = 25 - y and y' = x + 2, so the box's x range 0 to 24 becomes y 2 to 26, and its y range
    // 0 to 10 becomes x 15 to 25.
    WorldTransform(writer, {0, 1, -1, 0, 25, 2});
    writer.Emf(42, {0, 0, 24, 10});
    auto played = Played(writer.EnhancedFile(targetWidth, targetHeight));
    // The bounds start out of range so the first black pixel sets all four.
    int32_t left = targetWidth, right = -1, top = targetHeight, bottom = -1;
    for (int32_t y = 0; y < targetHeight; ++y)
        for (int32_t x = 0; x < targetWidth; ++x)
            if (played->Canvas()->Pixels(x, y) == ColorToPixelRGB(clBlack)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The 24 x 10 box turned a quarter: 10 wide from x 15, 24 high from y 2.
    EXPECT_EQ(left, 15);
    EXPECT_EQ(right, 25);
    EXPECT_EQ(top, 2);
    EXPECT_EQ(bottom, 26);
}

TEST(Metafile, SizeComesFromTheHeaders)
{
    MetafileWriter placeable;
    TMetafile metafile;
    // 2880 and 1440 units at 1440 to the inch are 2 and 1 inches, read as 192 by 96 pixels.
    LoadBytes(metafile, placeable.WindowsFile(true, 2880, 1440, 1440));
    EXPECT_FALSE(metafile.Enhanced());
    EXPECT_EQ(metafile.Width(), 192);
    EXPECT_EQ(metafile.Height(), 96);

    MetafileWriter plain;
    // Without a placeable header the size comes from the window extent, stored height 70 then
    // width 300; the origin does not change it.
    plain.Wmf(0x020B, {5, 10});
    plain.Wmf(0x020C, {70, 300});
    LoadBytes(metafile, plain.WindowsFile(false, 0, 0));
    EXPECT_EQ(metafile.Width(), 300);
    EXPECT_EQ(metafile.Height(), 70);

    MetafileWriter enhanced;
    // Each 2540 units of the enhanced size come out as 96 pixels.
    LoadBytes(metafile, enhanced.EnhancedFile(2540, 5080));
    EXPECT_TRUE(metafile.Enhanced());
    EXPECT_EQ(metafile.Width(), 96);
    EXPECT_EQ(metafile.Height(), 192);
}

TEST(Metafile, MalformedDataRaisesAndBadRecordsAreDropped)
{
    const std::vector<uint8_t> noHeader = {1, 2, 3};
    MetafileWriter overlong;
    // A record head claiming a size of 5000, far past the end of the file.
    overlong.Put32(5000);
    overlong.Put16(0x041B);
    MetafileWriter zeroInch;
    MetafileWriter enhanced;
    std::vector<uint8_t> cutEnhanced = enhanced.EnhancedFile(10, 10);
    cutEnhanced.resize(60);
    for (const std::vector<uint8_t>& bytes :
         {noHeader, overlong.WindowsFile(true, 10, 10), zeroInch.WindowsFile(true, 10, 10, 0), cutEnhanced}) {
        TMetafile metafile;
        // Streaming the size tells which of the four inputs failed to throw.
        EXPECT_THROW(LoadBytes(metafile, bytes), EInvalidGraphic) << bytes.size();
    }

    // Counts past their record, unknown and out-of-range objects, and
    // restores without saves draw nothing and do not stop the rest.
    MetafileWriter lying;
    lying.Wmf(0x0325, {3000, 1, 1});
    lying.Wmf(0x0538, {2, 3});
    lying.Wmf(0x012D, {9999});
    lying.Wmf(0x01F0, {9999});
    lying.Wmf(0x0127, {-5});
    lying.Wmf(0x0127, {3});
    lying.Wmf(0x041B, {});
    // Only this record is well formed, so the file must match one Rectangle with the default pen
    // and brush, which also shows that no bad select or restore changed them.
    lying.Wmf(0x041B, {20, 30, 3, 4});
    auto played = Played(lying.WindowsFile(true, targetWidth, targetHeight));
    auto direct = Direct([](TCanvas& c) { c.Rectangle(4, 3, 30, 20); });
    ExpectSamePixels(*played, *direct, "lying records");
}

TEST(Metafile, DeepSavesAreCappedAndStillPairWithRestores)
{
    MetafileWriter writer;
    RedPenBlueBrush(writer);
    // A thousand saves, then a green pen one wide selected from slot 2.
    for (int i = 0; i < 1000; ++i)
        writer.Wmf(0x001E, {});
    writer.Wmf(0x02FA, {0, 1, 0, 0xFF00, 0});
    writer.Wmf(0x012D, {2});
    // Restoring 1000 back must reach the state before the first save, with the red pen and blue
    // brush, whatever depth the save stack keeps.
    writer.Wmf(0x0127, {-1000});
    writer.Wmf(0x041B, {20, 30, 3, 4});
    auto played = Played(writer.WindowsFile(true, targetWidth, targetHeight));
    auto direct = Direct([](TCanvas& c) {
        RedPenBlueBrush(c);
        c.Rectangle(4, 3, 30, 20);
    });
    ExpectSamePixels(*played, *direct, "deep saves");
}

} // namespace
