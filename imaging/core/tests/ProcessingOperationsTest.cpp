/*
 * Tests a processing component by attaching small bitmaps, running one operation and checking
 * pixel bytes, pixel format, palette, alpha, undo captions, error text and how often the finish
 * event fires. The fixture builds one TMaskedProc, so every operation takes its selection from
 * that component's Selection field. Undo entries are kept in memory, and OnFinishWork increments a
 * counter that the tests compare. The last two tests cover the dialog parameter defaults and the
 * startup presets, which need no fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

#include "QkBitmapTestSupport.h"
#include "imaging/core/BrelvixProc.h"
#include "imaging/core/BrelvixProcHooks.h"
#include "imaging/core/QkStartup.h"
#include "imaging/core/effects/QkConvolution.h"
#include "imaging/core/selection/QkMask.h"
#include "imaging/core/selection/QkOpaqueBounds.h"
#include "imaging/core/transform/QkRotate.h"

namespace {

// A component whose selection is the mask a view would give.
class TMaskedProc : public TBrelvixProc {
public:
    using TBrelvixProc::TBrelvixProc;
    // The base call runs first to fill rect and polygon, and only then is mask overwritten, so
    // operations always see Selection whatever the base put there.
    bool GetWorkRegion(TRect& rect, TQkMask*& mask, const TPoint*& polygon, int32_t& polygonCount) override
    {
        TBrelvixProc::GetWorkRegion(rect, mask, polygon, polygonCount);
        mask = &Selection;
        return true;
    }
    // Stays unallocated until a test calls AllocateBits; tests set pixels and then UpdateBounds
    // before running an operation.
    TQkMask Selection;
};

class ProcessingOperationsTest : public ::testing::Test {
protected:
    // proc is built with the address of owner, which is safe because members initialise in
    // declaration order and owner is declared before proc.
    ProcessingOperationsTest() : proc(new TMaskedProc(&owner))
    {
        // Undo kept in memory lets GetUndoCaption and GetUndoCount report entries right after each
        // operation.
        proc->SetUndoLocation(qkMemory);
        proc->OnFinishWork = [this](TObject*) { ++finishes; };
    }

    TComponent owner{nullptr};
    TMaskedProc* proc;
    // Counts OnFinishWork calls; tests that run several operations read it before and after, or
    // reset it per case.
    int32_t finishes = 0;
};

// A threshold with 0 colours and a plain 2-colour conversion both give 1-bit qk1g, and the white
// pixel at (0, 0) comes out as a set bit.
TEST_F(ProcessingOperationsTest, ConvertToFewColoursGivesBlackAndWhite)
{
    for (const auto& [colours, threshold] : {std::pair{0, true}, std::pair{2, false}}) {
        TQkBitmap bitmap(8, 8, qk24RGB);
        FillPattern(bitmap);
        bitmap.SetPixel24(0, 0, MakeRGBPixel(255, 255, 255));
        proc->AttachBitmap(&bitmap);
        proc->ConvertTo(colours, threshold);
        ASSERT_EQ(bitmap.GetPixelFormat(), qk1g) << colours;
        EXPECT_TRUE(GetBit(bitmap.GetScanline(0), 0));
    }
    // Index 0 is the newest entry, so after both passes it holds the second pass's "ConvertTo 2".
    EXPECT_EQ(proc->GetUndoCaption(0), "ConvertTo 2");
}

// At 1500 colours a 24-bit image keeps every byte, yet the call still records an undo entry and
// fires the finish event exactly once.
TEST_F(ProcessingOperationsTest, ConvertToManyColoursOnlySavesUndoAndNotifies)
{
    TQkBitmap bitmap(6, 4, qk24RGB);
    FillPattern(bitmap);
    const std::vector<uint8_t> before = RowBytes(bitmap);
    proc->AttachBitmap(&bitmap);
    proc->ConvertTo(1500, false);
    EXPECT_EQ(RowBytes(bitmap), before);
    EXPECT_EQ(proc->GetUndoCaption(0), "ConvertTo 1500");
    EXPECT_EQ(finishes, 1);
}

// A 4-entry palette leaves the image 24-bit but limits each pixel to one of the entries the call
// wrote into the caller's vector.
TEST_F(ProcessingOperationsTest, ConvertToPaletteQuantizesAndFillsTheCallersPalette)
{
    TQkBitmap bitmap(16, 16, qk24RGB);
    FillPattern(bitmap);
    proc->AttachBitmap(&bitmap);
    std::vector<TRGBPixel> palette(4, MakeRGBPixel(1, 2, 3));
    proc->ConvertToPalette(4, palette, false);
    ASSERT_EQ(bitmap.GetPixelFormat(), qk24RGB);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const TRGBPixel p = bitmap.GetPixel24(x, y);
            EXPECT_TRUE(std::any_of(palette.begin(), palette.end(), [&](TRGBPixel e) { return SameRGBPixel(e, p); }))
                << x << "," << y;
        }
    EXPECT_EQ(proc->GetUndoCaption(0), "ConvertToPalette");

    std::vector<TRGBPixel> two(2);
    // With the flag set, 2 colours turn the image 1-bit and the vector receives black in entry 0
    // and white in entry 1.
    proc->ConvertToPalette(2, two, true);
    EXPECT_EQ(bitmap.GetPixelFormat(), qk1g);
    EXPECT_TRUE(SameRGBPixel(two[0], MakeRGBPixel(0, 0, 0)));
    EXPECT_TRUE(SameRGBPixel(two[1], MakeRGBPixel(255, 255, 255)));

    const int32_t before = finishes;
    // 0 colours returns before any finish event, so the counter does not move.
    proc->ConvertToPalette(0, two, true);
    EXPECT_EQ(finishes, before) << "0 colours does nothing at all";
}

// 16 colours leave the format 24-bit; the test counts distinct colours to prove the quantising.
TEST_F(ProcessingOperationsTest, ConvertToAFewHundredColoursKeeps24Bits)
{
    TQkBitmap bitmap(32, 32, qk24RGB);
    FillPattern(bitmap);
    proc->AttachBitmap(&bitmap);
    proc->ConvertTo(16, false);
    EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const TRGBPixel p = bitmap.GetPixel24(x, y);
            // Packs a pixel into one key, for example (1, 2, 3) becomes 0x010203, so the set
            // counts each colour once.
            colours.insert(uint32_t{p.r} << 16 | uint32_t{p.g} << 8 | p.b);
        }
    EXPECT_LE(colours.size(), 16u);
    EXPECT_EQ(proc->GetUndoCaption(0), "ConvertTo 16");
}

TEST_F(ProcessingOperationsTest, ClearFillsWithTheBackground)
{
    TQkBitmap bitmap(3, 3, qk24RGB);
    FillPattern(bitmap);
    proc->AttachBitmap(&bitmap);
    // Only pixel (0, 0) is selected, yet (2, 2) is checked below: Clear fills the whole image
    // regardless of the selection.
    proc->Selection.AllocateBits(3, 3, 1);
    proc->Selection.SetPixel(0, 0, 1);
    proc->Selection.UpdateBounds();
    proc->SetBackground(clRed);
    proc->Clear();
    EXPECT_TRUE(SameRGBPixel(bitmap.GetPixel24(2, 2), MakeRGBPixel(255, 0, 0))) << "the selection is ignored";
    EXPECT_EQ(proc->GetUndoCaption(0), "Clear");
}

TEST_F(ProcessingOperationsTest, CropKeepsPaletteAndZeroFillsBeyondTheImage)
{
    TQkBitmap bitmap(6, 5, qk8p);
    bitmap.SetPaletteColor(7, MakeRGBPixel(1, 2, 3));
    bitmap.Fill(7);
    proc->AttachBitmap(&bitmap);
    // Right and bottom are inclusive: 0..5 by 0..4 is the whole 6 x 5 image, so the call adds no
    // undo entry and fires no event.
    proc->Crop(0, 0, 5, 4);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(finishes, 0);
    // Inclusive columns 1..3 and rows 1..2 give a 3 x 2 result; the palette entry and the fill
    // index survive.
    proc->Crop(1, 1, 3, 2);
    EXPECT_EQ(proc->GetUndoCaption(0), "Crop 1, 1, 3, 2");
    ASSERT_EQ(bitmap.GetWidth(), 3);
    ASSERT_EQ(bitmap.GetHeight(), 2);
    TRGBPixel entry;
    bitmap.GetPaletteColor(7, entry);
    EXPECT_TRUE(SameRGBPixel(entry, MakeRGBPixel(1, 2, 3)));
    EXPECT_EQ(bitmap.GetPixel8(2, 1), 7);

    TQkBitmap colour(4, 4, qk24RGB);
    colour.Fill(clWhite);
    colour.GetAlphaChannel()->Fill(200);
    proc->AttachBitmap(&colour);
    // Columns and rows 2..5 on a 4 x 4 image keep the size 4: source pixels 2..3 move to 0..1, and
    // positions 2..3 lie beyond the source, so they become black with alpha 0, leaving the alpha
    // channel no longer full.
    proc->CropToRect(TRect{2, 2, 5, 5});
    ASSERT_EQ(colour.GetWidth(), 4);
    EXPECT_TRUE(SameRGBPixel(colour.GetPixel24(1, 1), MakeRGBPixel(255, 255, 255)));
    EXPECT_EQ(colour.GetAlpha(1, 1), 200);
    EXPECT_TRUE(SameRGBPixel(colour.GetPixel24(2, 2), MakeRGBPixel(0, 0, 0)));
    EXPECT_EQ(colour.GetAlpha(2, 2), 0);
    EXPECT_EQ(colour.GetAlpha(3, 0), 0);
    EXPECT_FALSE(colour.GetAlphaChannel()->Full());
}

// Corners above and left of the image, and out at the ends of the 32-bit
// range: the image keeps its place in the rectangle, black with alpha 0
// around it.
TEST_F(ProcessingOperationsTest, CropsBeforeTheImageAndAtTheRangesEndsKeepThePixelsInPlace)
{
    // Each case pairs a 4 x 4 rectangle with the point where source pixel (0, 0) should land, or
    // (-1, -1) when the rectangle misses the image. For example, {-2, -1, 1, 2} puts the source
    // origin at (2, 1).
    const std::vector<std::tuple<TRect, TPoint>> cases = {
        {TRect{-2, -1, 1, 2}, TPoint{2, 1}},
        {TRect{INT_MIN, INT_MIN, INT_MIN + 3, INT_MIN + 3}, TPoint{-1, -1}},
        {TRect{INT_MAX - 3, INT_MAX - 3, INT_MAX, INT_MAX}, TPoint{-1, -1}},
        {TRect{INT_MIN, 0, INT_MIN + 3, 3}, TPoint{-1, -1}},
    };
    for (const auto& [rect, white] : cases) {
        SCOPED_TRACE(::testing::Message() << rect.Left << "," << rect.Top);
        TQkBitmap bitmap(4, 4, qk24RGB);
        bitmap.Fill(clWhite);
        bitmap.GetAlphaChannel()->Fill(200);
        proc->AttachBitmap(&bitmap);
        ASSERT_TRUE(proc->CropToRect(rect));
        ASSERT_EQ(bitmap.GetWidth(), 4);
        ASSERT_EQ(bitmap.GetHeight(), 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                // Inside a 4 x 4 result, every pixel right of and below the landing point comes
                // from the white source; everything else is black with alpha 0.
                const bool image = white.X >= 0 && x >= white.X && y >= white.Y;
                EXPECT_TRUE(
                    SameRGBPixel(bitmap.GetPixel24(x, y), image ? MakeRGBPixel(255, 255, 255) : MakeRGBPixel(0, 0, 0)))
                    << x << "," << y;
                EXPECT_EQ(bitmap.GetAlpha(x, y), image ? 200 : 0) << x << "," << y;
            }
    }
}

TEST_F(ProcessingOperationsTest, OpaqueBoundsAndTransparentBorders)
{
    TQkBitmap bitmap(10, 8, qk24RGB);
    // Bounds are inclusive; with every alpha at 0 the result is the inverted {10, 8, -1, -1},
    // which holds no pixel.
    EXPECT_EQ(GetOpaqueBounds(bitmap), (TRect{0, 0, 9, 7}));
    bitmap.GetAlphaChannel()->Fill(0);
    EXPECT_EQ(GetOpaqueBounds(bitmap), (TRect{10, 8, -1, -1}));
    proc->AttachBitmap(&bitmap);
    // On a fully transparent image the crop changes nothing and fires no event.
    proc->CropTransparentBorders();
    EXPECT_EQ(bitmap.GetWidth(), 10);
    EXPECT_EQ(finishes, 0);

    // Alpha 1 already counts as opaque; the three points span columns 3..6 and rows 2..6, giving 4
    // x 5.
    bitmap.SetAlpha(3, 2, 1);
    bitmap.SetAlpha(6, 5, 9);
    bitmap.SetAlpha(4, 6, 9);
    EXPECT_EQ(GetOpaqueBounds(bitmap), (TRect{3, 2, 6, 6}));
    proc->CropTransparentBorders();
    EXPECT_EQ(bitmap.GetWidth(), 4);
    EXPECT_EQ(bitmap.GetHeight(), 5);
    EXPECT_EQ(bitmap.GetAlpha(0, 0), 1);
    // This crop leaves no undo entry even though AutoUndo() reports true.
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_TRUE(proc->AutoUndo());
}

TEST_F(ProcessingOperationsTest, RegionFrameChangesNothingOutsideTheMask)
{
    TQkBitmap bitmap(12, 10, qk24RGB);
    FillPattern(bitmap);
    bitmap.GetAlphaChannel()->Fill(255);
    TQkBitmap original;
    // A full copy taken before the fill gives the expected colour of every unselected pixel.
    original.Assign(&bitmap);
    proc->AttachBitmap(&bitmap);
    TQkMask& mask = proc->Selection;
    mask.AllocateBits(12, 10, 1);
    mask.SetPixel(4, 3, 1);
    mask.SetPixel(6, 5, 1);
    mask.UpdateBounds();
    proc->Fill(0x00FF00);
    EXPECT_EQ(finishes, 1);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const bool selected = (x == 4 && y == 3) || (x == 6 && y == 5);
            const TRGBPixel expected = selected ? MakeRGBPixel(0, 255, 0) : original.GetPixel24(x, y);
            EXPECT_TRUE(SameRGBPixel(bitmap.GetPixel24(x, y), expected)) << x << "," << y;
            EXPECT_EQ(bitmap.GetAlpha(x, y), 255);
        }

    // With the mask emptied, ConvertToGray works on the whole image, so the far corner pixel at
    // (11, 9) turns gray too.
    mask.Empty();
    proc->ConvertToGray();
    const TRGBPixel gray = bitmap.GetPixel24(11, 9);
    EXPECT_TRUE(gray.r == gray.g && gray.g == gray.b) << "no selection: the whole image";
}

// A fill through a soft-edged selection on a palette image paints the
// entry nearest the colour where the selection is at least half and leaves
// the rest: blending the index numbers of white (10) and red (200) picked
// whatever colours the entries between them hold.
TEST_F(ProcessingOperationsTest, SoftSelectionPaintsPaletteImagesWithWholeEntries)
{
    // Entry i holds (0, i, 255 - i), so the indexes between 10 and 200 map to unrelated colours.
    std::vector<TRGBPixel> palette(256);
    for (int32_t i = 0; i < 256; ++i)
        palette[i] = MakeRGBPixel(0, uint8_t(i), uint8_t(255 - i));
    palette[10] = MakeRGBPixel(255, 255, 255);
    palette[200] = MakeRGBPixel(255, 0, 0);
    // Strengths 127 and 128 straddle the cut-off; the last pixel repeats 0.
    const int32_t strengths[] = {0, 1, 64, 127, 128, 200, 255, 0};
    TQkBitmap bitmap(8, 1, qk8p);
    bitmap.AssignPalette(palette);
    bitmap.Fill(10);
    proc->AttachBitmap(&bitmap);
    TQkMask& mask = proc->Selection;
    mask.AllocateBits(8, 1, 8);
    for (int32_t x = 0; x < 8; ++x)
        mask.SetPixel(x, 0, strengths[x]);
    mask.UpdateBounds();
    proc->Fill(0xFF0000);
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(bitmap.GetPixel8(x, 0), strengths[x] >= 128 ? 200 : 10) << "strength " << strengths[x];
}

// An operation that cannot be done says why and leaves the image, its alpha
// channel, the undo list and the events as they were: sizes past the bitmap
// limit are refused before anything is allocated (a 100000 x 100000 image
// would take a 30 GB file), rectangles are reckoned without overflow.
TEST_F(ProcessingOperationsTest, RefusedOperationsLeaveTheImageAndTheUndoListAlone)
{
    using TRun = std::function<bool(TBrelvixProc&)>;
    const std::string limit = " pixels is larger than the library's limit of 268435456 pixels";
    const std::string angle = " is not a number of degrees";
    const std::string outOfRange =
        " is out of range: a rotation takes angles between -8796093022208 and 8796093022208 degrees";
    const std::vector<std::tuple<const char*, TRun, std::string>> cases = {
        {"Resample(INT_MAX, 1)", [](TBrelvixProc& p) { return p.Resample(INT_MAX, 1, rfTriangle); },
         "An image of 2147483647 x 1" + limit},
        {"Resample(INT_MIN, 10)", [](TBrelvixProc& p) { return p.Resample(INT_MIN, 10, rfNone); },
         "An image of 2147483647 x 10" + limit},
        {"Resample(-1, INT_MAX)", [](TBrelvixProc& p) { return p.Resample(-1, INT_MAX, rfBicubic); },
         "An image of 2147483647 x 2147483647" + limit},
        {"Resample 100000", [](TBrelvixProc& p) { return p.Resample(100000, 100000, rfLanczos3); },
         "An image of 100000 x 100000" + limit},
        {"ImageResize 100000", [](TBrelvixProc& p) { return p.ImageResize(100000, 100000, 1, 1, 255); },
         "An image of 100000 x 100000" + limit},
        {"Crop 100000", [](TBrelvixProc& p) { return p.Crop(0, 0, 99999, 99999); },
         "An image of 100000 x 100000" + limit},
        {"Crop(INT_MIN, INT_MIN, INT_MAX, INT_MAX)",
         [](TBrelvixProc& p) { return p.Crop(INT_MIN, INT_MIN, INT_MAX, INT_MAX); },
         "An image of 4294967296 x 4294967296" + limit},
        {"Crop(INT_MAX, 0, INT_MIN, 5)", [](TBrelvixProc& p) { return p.Crop(INT_MAX, 0, INT_MIN, 5); },
         "The rectangle 2147483647, 0, -2147483648, 5 holds no pixel"},
        {"Rotate NaN", [](TBrelvixProc& p) { return p.Rotate(std::nan(""), true, 2, clWhite); },
         "The angle nan" + angle},
        {"Rotate inf", [](TBrelvixProc& p) { return p.Rotate(HUGE_VAL, true, 1, clWhite); }, "The angle inf" + angle},
        {"Rotate -inf", [](TBrelvixProc& p) { return p.Rotate(-HUGE_VAL, true, 0, clWhite); },
         "The angle -inf" + angle},
        {"Rotate NaN without antialias", [](TBrelvixProc& p) { return p.Rotate(std::nan(""), false, 0, clWhite); },
         "The angle nan" + angle},
        {"Rotate 1e308", [](TBrelvixProc& p) { return p.Rotate(1e308, true, 2, clWhite); },
         "The angle 1e+308" + outOfRange},
        {"Rotate just past the limit",
         [](TBrelvixProc& p) { return p.Rotate(-std::nextafter(RotationAngleLimit, HUGE_VAL), true, 0, clWhite); },
         "The angle -8796093022208.002" + outOfRange},
    };
    // Each case runs against a fresh bitmap with alpha 90 and an undo list of exactly one "before"
    // entry, so any lost or added entry, byte or alpha change shows.
    for (const auto& [name, run, error] : cases) {
        SCOPED_TRACE(name);
        TQkBitmap bitmap(9, 7, qk24RGB);
        FillPattern(bitmap);
        bitmap.GetAlphaChannel()->Fill(90);
        proc->AttachBitmap(&bitmap);
        // The list is cleared first because earlier cases or tests may have left entries on the
        // shared fixture component.
        proc->ClearUndoStack();
        proc->SaveUndoWithCaption("before", qkuImage);
        const std::vector<uint8_t> pixels = RowBytes(bitmap);
        finishes = 0;
        EXPECT_FALSE(run(*proc));
        EXPECT_EQ(proc->LastError(), error);
        EXPECT_EQ(RowBytes(bitmap), pixels);
        ASSERT_TRUE(bitmap.HasAlphaChannel());
        EXPECT_EQ(bitmap.GetAlphaChannel()->GetWidth(), 9);
        EXPECT_EQ(bitmap.GetAlpha(8, 6), 90);
        ASSERT_EQ(proc->GetUndoCount(), 1);
        EXPECT_EQ(proc->GetUndoCaption(0), "before");
        EXPECT_EQ(finishes, 0);
    }
}

// A result whose storage cannot be had half way is dropped as a whole: here
// the bicubic path's 58 x 58 result passes a lowered limit that the 57 x 57
// the component checks first keeps within.
TEST_F(ProcessingOperationsTest, AnOperationFailingHalfWayLeavesTheImageAsItWas)
{
    TQkBitmap bitmap(40, 40, qk24RGB);
    FillPattern(bitmap);
    proc->AttachBitmap(&bitmap);
    const std::vector<uint8_t> pixels = RowBytes(bitmap);
    // The global limit is lowered only around the rotation and restored before any check runs, so
    // later tests see the usual limit.
    const int64_t limit = BitmapPixelLimit;
    BitmapPixelLimit = 57 * 57;
    EXPECT_FALSE(proc->Rotate(45, true, 2, clBlack));
    BitmapPixelLimit = limit;
    EXPECT_EQ(proc->LastError(), "There is not enough memory or temporary file space for the result");
    EXPECT_EQ(RowBytes(bitmap), pixels);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    // Under the usual limit the same rotation succeeds at width 58, and the caption shows the
    // angle with two decimals.
    EXPECT_TRUE(proc->Rotate(45, true, 2, clBlack));
    EXPECT_EQ(bitmap.GetWidth(), 58);
    EXPECT_EQ(proc->GetUndoCaption(0), "Rotate 45.00");
}

namespace processing_undo_test {

// Row bytes spread over the whole range: words such as 12887, palette
// indexes far beyond the first entries.
void FillBytes(TQkBitmap& bitmap)
{
    // Only the used bytes of each row are written, so padding stays untouched. For example, row 0
    // byte 1 is 37 + 11 = 48, and row 1 byte 0 is 101 + 11 = 112.
    const int64_t used = CalcRowLength(bitmap.GetWidth(), bitmap.GetBitCount(), 8);
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        uint8_t* row = bitmap.GetScanline(y);
        for (int64_t i = 0; i < used; ++i)
            row[i] = static_cast<uint8_t>(i * 37 + y * 101 + 11);
    }
}

std::vector<TRGBPixel> SpreadPalette()
{
    // Entry i is (i, 255 - i, i / 2); for example, entry 9 is (9, 246, 4).
    std::vector<TRGBPixel> palette(256);
    for (int32_t i = 0; i < 256; ++i)
        palette[size_t(i)] = MakeRGBPixel(uint8_t(i), uint8_t(255 - i), uint8_t(i / 2));
    return palette;
}

} // namespace processing_undo_test

// The undo entry holds the image as it was before the conversion an
// operation needs, so Undo gives back its format, every sample and its
// palette, with a selection or without.
TEST_F(ProcessingOperationsTest, UndoGivesBackTheFormatAConversionReplaced)
{
    using namespace processing_undo_test;
    using TRun = std::function<bool(TBrelvixProc&)>;
    const std::vector<std::pair<const char*, TRun>> operations = {
        {"ConvertToGray", [](TBrelvixProc& p) { return p.ConvertToGray(); }},
        {"ConvertTo 16", [](TBrelvixProc& p) { return p.ConvertTo(16, false); }},
        {"ConvertTo 1500", [](TBrelvixProc& p) { return p.ConvertTo(1500, false); }},
    };
    // Every source format here differs from the conversions' results, so even ConvertTo 1500,
    // which leaves 24-bit bytes alone, must replace the format.
    for (const TQkPixelFormat format : {qk1g, qk8p, qk8g, qk16g, qkRGB48, qkCMYK})
        for (const bool selected : {false, true})
            for (const auto& [name, run] : operations) {
                SCOPED_TRACE(std::string(name) + " of format " + std::to_string(format) +
                             (selected ? " with a selection" : ""));
                TQkBitmap bitmap(9, 7, format);
                if (format == qk8p)
                    bitmap.AssignPalette(SpreadPalette());
                FillBytes(bitmap);
                const std::vector<uint8_t> before = RowBytes(bitmap);
                proc->AttachBitmap(&bitmap);
                // The mask is always allocated; without a selection it stays empty, so both the
                // masked and the unmasked path are run.
                proc->Selection.AllocateBits(9, 7, 1);
                if (selected) {
                    proc->Selection.DrawHorizontalLine(1, 2, 3, 6);
                    proc->Selection.UpdateBounds();
                }
                ASSERT_TRUE(run(*proc));
                ASSERT_NE(bitmap.GetPixelFormat(), format);
                // The bytes must match exactly, and for qk8p all 256 palette entries must return,
                // not only the ones the samples use.
                proc->Undo(false);
                ASSERT_EQ(bitmap.GetPixelFormat(), format);
                EXPECT_EQ(RowBytes(bitmap), before);
                if (format == qk8p) {
                    ASSERT_EQ(bitmap.GetPaletteLength(), 256);
                    for (int32_t i = 0; i < 256; ++i)
                        EXPECT_TRUE(SameRGBPixel(bitmap.GetPalette()[i], SpreadPalette()[size_t(i)])) << i;
                }
            }
}

TEST(IPDialogParamsTest, ResetValuesAndTrackedSettersForgetTheStream)
{
    TIPDialogParams params;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(params.Tracked(i), -1);
    // The user kernel defaults to the identity convolution, with a 1 only in the centre.
    EXPECT_EQ(params.UserKernel, (std::array<int32_t, 9>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(SameRGBPixel(params.Colours[1], MakeRGBPixel(255, 255, 255)));
    EXPECT_TRUE(SameRGBPixel(params.Colours[2], MakeRGBPixel(0, 0, 0)));
    EXPECT_EQ(params.Size1, (std::array<int32_t, 2>{150, 150}));
    EXPECT_TRUE(SameRGBPixel(params.Colour, MakeRGBPixel(255, 255, 255)));
    EXPECT_DOUBLE_EQ(params.Real1, 1.7);
    EXPECT_EQ(params.Pair3, (std::array<int32_t, 2>{10, 10}));
    EXPECT_EQ(params.Setting4, 1);
    EXPECT_DOUBLE_EQ(params.Real3, 1.0);
    EXPECT_EQ(params.Pair4, (std::array<int32_t, 2>{1, 4}));
    EXPECT_TRUE(params.Flag2 && params.Flag3 && params.Flag5 && !params.Flag1 && !params.Flag4);

    params.Remembered().Write("abc", 3);
    params.Settings[3] = 5;
    // Setting a tracked value empties the remembered stream the test had just written to.
    params.SetTracked(2, 7);
    EXPECT_EQ(params.Tracked(2), 7);
    EXPECT_EQ(params.Remembered().Size(), 0);
    params.Remembered().Write("abc", 3);
    // Reset clears settings and tracked values back to their defaults, and empties the stream once
    // more.
    params.Reset();
    EXPECT_EQ(params.Settings[3], 0);
    EXPECT_EQ(params.Tracked(2), -1);
    EXPECT_EQ(params.Remembered().Size(), 0);
    TBrelvixProc proc(nullptr);
    EXPECT_EQ(proc.IPDialogParams()->Tracked(0), -1);
}

TEST(ProcessingStartupTest, PresetsAndTheClipboardFormatComeOnce)
{
    const std::vector<std::string> names = {"None",        "Blur",        "Edges",      "Emboss",    "High Pass 1",
                                            "High Pass 2", "High Pass 3", "Low Pass 1", "Low Pass 2"};
    // Calling init twice still gives nine presets, not eighteen.
    LibraryStaticInit();
    LibraryStaticInit();
    EXPECT_EQ(ConvolutionPresetNames(), names);
    ASSERT_EQ(ConvolutionPresets().size(), 9u);
    EXPECT_EQ(ConvolutionPresets()[3].Kernel, (std::array<int32_t, 9>{-1, 0, 1, -1, 1, 1, -1, 0, 1}));
    EXPECT_EQ(ConvolutionPresets()[8].Divisor, 16);
    EXPECT_EQ(ConvolutionPresets()[7].Divisor, 10);
    EXPECT_NE(RawClipboardFormat, 0u);
    // Registering the same name again returns the id init already got.
    EXPECT_EQ(RegisterClipboardFormat("BRELVIX RAW FORMAT"), RawClipboardFormat);
    AddConvolutionPreset({{0, 1, 0, 1, 1, 1, 0, 1, 0}, 5}, "Cross");
    EXPECT_EQ(ConvolutionPresetNames().back(), "Cross");
    // The first final leaves all ten presets, including the added one; only the second final
    // clears them, matching the two init calls.
    LibraryStaticFinal();
    EXPECT_EQ(ConvolutionPresets().size(), 10u);
    LibraryStaticFinal();
    EXPECT_TRUE(ConvolutionPresets().empty());
    EXPECT_TRUE(ConvolutionPresetNames().empty());
}

} // namespace
