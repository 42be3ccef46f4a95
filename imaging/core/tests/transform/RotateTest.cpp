/*
 * Tests the image rotation code. Quarter turns of a patterned bitmap are compared with what the
 * ImageMagick convert tool writes, both through TBrelvixProc::Rotate and through RotateBitmapInto.
 * Byte moves split over several workers must match the bytes of one worker. Further cases cover
 * the undo and finish events of a zero angle and a full turn, alpha, gray and 1-bit images, every
 * pixel and the row padding of odd sizes, and IsMultipleOf90.
 */
#include <gtest/gtest.h>

#include "imaging/core/BrelvixProc.h"
#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "imaging/core/transform/QkRotate.h"
#include "imaging/core/transform/QkThreadPool.h"

namespace {

// Positive angles here turn counter-clockwise, so each case gives the clockwise convert argument
// with the same result. For example, 90 pairs with "270", and 450, a full turn plus 90, pairs with
// "270" too.
struct TTurnCase {
    double Angle;
    const char* ConvertRotation; // ImageMagick turns clockwise
};

TEST(RotateTest, QuarterTurnsMatchImageMagick)
{
    const TTurnCase cases[] = {{90, "270"}, {-90, "90"}, {180, "180"}, {270, "90"}, {-270, "270"}, {450, "270"}};
    TQkBitmap original(40, 30, qk24RGB);
    FillPattern(original);
    const std::string input = ScratchFile("in.ppm");
    WritePpm(original, input);
    for (const TTurnCase& c : cases) {
        SCOPED_TRACE(c.Angle);
        const std::string output = ScratchFile("out.ppm");
        ASSERT_TRUE(RunTool("convert " + input + " -rotate " + c.ConvertRotation + " " + output));
        TQkBitmap expected;
        ASSERT_TRUE(ReadPpm(output, expected));

        TQkBitmap bitmap;
        // The proc turns the attached bitmap in place, so each case starts from a fresh copy of
        // the original.
        bitmap.Assign(&original);
        TBrelvixProc proc(nullptr);
        proc.AttachBitmap(&bitmap);
        proc.Rotate(c.Angle, true, 0, -1);
        EXPECT_TRUE(SameBitmaps(bitmap, expected));

        // The plain inverse-mapping road turns the same way.
        TQkBitmap turned;
        // The result goes into a separate bitmap and the original stays unchanged.
        RotateBitmapInto(original, turned, clBlack, nullptr, TQkProgressEvent(), c.Angle);
        EXPECT_TRUE(SameBitmaps(turned, expected));
    }
}

// Turns and flips move bytes only and start workers for larger images than
// the computing kernels: this one is large enough for two of them.
TEST(RotateTest, TurnsAndFlipsOfALargeImageGiveTheBytesOfOneWorker)
{
    // An odd width of 24-bit pixels leaves row padding. The row length times the height is what
    // WorkersForMovedBytes is asked about below.
    TQkBitmap source(2001, 1401, qk24RGB);
    FillPattern(source);
    // The worker count reads this global. Each run sets it inside the lambda, and it is put back
    // afterwards.
    const int32_t savedCores = ProcessorCoreCountCache;
    // Each run does three turns and two flips in a fixed order, so index i names the same
    // operation in both lists.
    const auto results = [&](int32_t cores) {
        ProcessorCoreCountCache = cores;
        std::vector<std::vector<uint8_t>> bytes;
        for (const double angle : {90.0, 180.0, 270.0}) {
            TQkBitmap turned;
            RotateBitmapInto(source, turned, clBlack, nullptr, TQkProgressEvent(), angle);
            bytes.push_back(RowBytes(turned));
        }
        for (const TQkFlipDirection direction : {qkFlipHorizontal, qkFlipVertical}) {
            TQkBitmap flipped;
            flipped.Assign(&source);
            FlipBitmap(flipped, direction);
            bytes.push_back(RowBytes(flipped));
        }
        return bytes;
    };
    const std::vector<std::vector<uint8_t>> oneWorker = results(1);
    const std::vector<std::vector<uint8_t>> severalWorkers = results(5);
    // This runs while the cache still holds 5 from the second run. If it gave 1, both runs would
    // have used one worker and equal bytes would prove nothing.
    const int32_t workers = WorkersForMovedBytes(int64_t(source.GetRowLen()) * source.GetHeight());
    ProcessorCoreCountCache = savedCores;
    EXPECT_GT(workers, 1);
    for (size_t i = 0; i < oneWorker.size(); ++i)
        EXPECT_TRUE(oneWorker[i] == severalWorkers[i]) << "operation " << i;
}

TEST(RotateTest, ZeroDoesNothingAndAFullTurnOnlySavesUndo)
{
    TComponent owner(nullptr);
    auto* proc = new TBrelvixProc(&owner);
    TQkBitmap bitmap(4, 3, qk24RGB);
    FillPattern(bitmap);
    const std::vector<uint8_t> before = RowBytes(bitmap);
    proc->SetUndoLocation(qkMemory);
    proc->AttachBitmap(&bitmap);
    int32_t finishes = 0;
    proc->OnFinishWork = [&](TObject*) { ++finishes; };
    // A zero angle gives no undo step and no finish event.
    proc->Rotate(0, true, 0, -1);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(finishes, 0);
    // A full turn keeps the pixels and the size. It still records one undo step, captioned with
    // the angle to two decimals, and fires the finish event once.
    proc->Rotate(360, true, 0, -1);
    EXPECT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaption(0), "Rotate 360.00");
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(RowBytes(bitmap), before);
    EXPECT_EQ(bitmap.GetWidth(), 4);
}

TEST(RotateTest, AlphaAndOtherFormatsTurnAlong)
{
    TQkBitmap bitmap(3, 2, qk24RGB);
    // The only alpha value is at (2, 0), the top right of the 3 x 2 image. After the
    // counter-clockwise turn the image is 2 wide and the value sits at (0, 0).
    bitmap.SetAlpha(2, 0, 7);
    TBrelvixProc proc(nullptr);
    proc.AttachBitmap(&bitmap);
    proc.Rotate(90, true, 0, -1);
    ASSERT_EQ(bitmap.GetWidth(), 2);
    ASSERT_TRUE(bitmap.HasAlphaChannel());
    EXPECT_EQ(bitmap.GetAlphaChannel()->GetWidth(), 2);
    EXPECT_EQ(bitmap.GetAlpha(0, 0), 7); // top right went to the top left

    TQkBitmap gray(3, 2, qk8g);
    gray.GetScanline(0)[2] = 9;
    gray.SetAlpha(2, 0, 8);
    proc.AttachBitmap(&gray);
    // A clockwise quarter turn moves (2, 0) of the 3 x 2 image to (1, 2), the bottom right of the
    // 2 x 3 result, and the alpha goes along.
    proc.Rotate(-90, false, 0, -1);
    EXPECT_EQ(gray.GetWidth(), 2);
    EXPECT_EQ(gray.GetPixel8(1, 2), 9);
    EXPECT_EQ(gray.GetAlpha(1, 2), 8);

    // Ten 1-bit pixels take two bytes per row, first pixel in the highest bit, so 0x40 in byte 1
    // is pixel 9.
    TQkBitmap mono(10, 3, qk1g);
    mono.GetScanline(0)[1] = 0x40; // pixel (9, 0)
    TQkBitmap turned;
    RotateBitmapInto(mono, turned, clBlack, nullptr, TQkProgressEvent(), 180);
    // A half turn sends (9, 0) to (0, 2), the highest bit of row 2. The second byte, padding bits
    // included, must stay empty.
    EXPECT_EQ(turned.GetScanline(2)[0], 0x80);
    EXPECT_EQ(turned.GetScanline(2)[1], 0x00);
    RotateBitmapInto(mono, turned, clBlack, nullptr, TQkProgressEvent(), 90);
    EXPECT_EQ(turned.GetWidth(), 3);
    EXPECT_EQ(turned.GetScanline(0)[0], 0x80); // (9, 0) -> (0, 0)
}

struct TTurnSize {
    int32_t Width;
    int32_t Height;
};

// Sizes around the turn's tiles and groups of rows (and the half turn's
// blocks of four pixels); odd widths leave row padding, which must stay zero.
TEST(RotateTest, TurnsMoveEveryPixelOfOddSizes)
{
    const TTurnSize sizes[] = {{1, 1}, {1, 9}, {9, 1}, {5, 7}, {37, 70}, {70, 37}};
    for (const TTurnSize& size : sizes)
        for (const double angle : {90.0, -90.0, 180.0}) {
            SCOPED_TRACE(::testing::Message() << size.Width << "x" << size.Height << " by " << angle);
            TQkBitmap source(size.Width, size.Height, qk24RGB);
            FillPattern(source);
            TQkBitmap turned;
            RotateBitmapInto(source, turned, clBlack, nullptr, TQkProgressEvent(), angle);
            const bool half = angle == 180;
            ASSERT_EQ(turned.GetWidth(), half ? size.Width : size.Height);
            ASSERT_EQ(turned.GetHeight(), half ? size.Height : size.Width);
            for (int32_t y = 0; y < turned.GetHeight(); ++y) {
                const uint8_t* row = turned.GetScanline(y);
                for (int32_t x = 0; x < turned.GetWidth(); ++x) {
                    // Counter-clockwise the top row is the last column.
                    int32_t sourceX = angle > 0 ? size.Width - 1 - y : y;
                    // Clockwise, output (x, 0) of a 5 x 7 source comes from source (0, 6 - x).
                    int32_t sourceY = angle > 0 ? x : size.Height - 1 - x;
                    if (half) {
                        sourceX = size.Width - 1 - x;
                        sourceY = size.Height - 1 - y;
                    }
                    const uint8_t* expected = source.GetScanline(sourceY) + 3 * sourceX;
                    ASSERT_EQ(std::vector<uint8_t>(row + 3 * x, row + 3 * x + 3),
                              std::vector<uint8_t>(expected, expected + 3))
                        << "pixel " << x << ", " << y;
                }
                // Bytes past three per pixel are padding and must come out zero.
                for (int32_t i = 3 * turned.GetWidth(); i < turned.GetRowLen(); ++i)
                    ASSERT_EQ(row[i], 0) << "padding of row " << y;
            }
        }
}

TEST(RotateTest, MultiplesOfNinety)
{
    EXPECT_TRUE(IsMultipleOf90(0));
    EXPECT_TRUE(IsMultipleOf90(-270));
    EXPECT_TRUE(IsMultipleOf90(720));
    EXPECT_FALSE(IsMultipleOf90(90.5));
    EXPECT_FALSE(IsMultipleOf90(45));
}

} // namespace
