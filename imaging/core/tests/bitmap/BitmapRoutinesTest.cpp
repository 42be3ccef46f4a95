/*
 * Checks the bitmap routines against ImageMagick and against themselves. FlipBitmap is compared
 * with convert's mirrors and must undo itself in every format. MirrorRow runs on every kernel
 * path, and CopyBitRun and CopyBits are checked bit by bit. Channel reordering, cubic
 * interpolation, SameBitmaps, the bit expansion table, TBitmap copies and histogram matching each
 * get a test, and so do the TQkDibbitmap and TQkWorkBitmap containers. Inputs come from the shared
 * test support: FillPattern, ScratchFile and RunTool build and convert images, and RowBytes and
 * SameBitmaps compare the results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/bitmap/QkDibbitmap.h"
#include "imaging/core/bitmap/QkWorkBitmap.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "platform/core/tests/KernelPathTest.h"
#include "platform/gfx/Bitmap.h"

namespace {

// Thirteen pixels of three bytes make 39-byte rows, so each row ends in padding. Each direction
// gets its own ImageMagick output (-flop mirrors left to right, -flip top to bottom), which must
// match FlipBitmap applied to a fresh copy.
TEST(BitmapRoutinesTest, OneFlipMatchesImageMagick)
{
    TQkBitmap original(13, 7, qk24RGB);
    FillPattern(original);
    const std::string input = ScratchFile("in.ppm");
    WritePpm(original, input);
    for (const auto& [direction, option] : {std::pair{qkFlipHorizontal, "-flop"}, std::pair{qkFlipVertical, "-flip"}}) {
        SCOPED_TRACE(option);
        const std::string output = ScratchFile("out.ppm");
        ASSERT_TRUE(RunTool(std::string("convert ") + input + " " + option + " " + output));
        TQkBitmap expected;
        ASSERT_TRUE(ReadPpm(output, expected));
        TQkBitmap flipped;
        // Assign gives each direction its own copy of the unflipped original.
        flipped.Assign(&original);
        FlipBitmap(flipped, direction);
        EXPECT_TRUE(SameBitmaps(flipped, expected));
    }
}

TEST(BitmapRoutinesTest, FlippingTwiceRestoresEveryFormat)
{
    // Each listed format is flipped both ways. The first flip must change both the pixels and the
    // alpha, and the second must restore them byte for byte.
    for (TQkPixelFormat format : {qk1g, qk8p, qk8g, qk16g, qk24RGB, qk32f, qkCMYK, qkRGB48, qkCIELab, qk32RGB})
        for (TQkFlipDirection direction : {qkFlipHorizontal, qkFlipVertical}) {
            SCOPED_TRACE(::testing::Message() << int(format) << " direction " << int(direction));
            TQkBitmap bitmap(11, 5, format);
            // CalcRowLength with alignment 8 gives the bytes the 11 pixels actually use, so only
            // those get the pattern and the padding keeps what the constructor left there.
            const int32_t used = static_cast<int32_t>(CalcRowLength(11, bitmap.GetBitCount(), 8));
            for (int32_t y = 0; y < 5; ++y)
                for (int32_t x = 0; x < used; ++x)
                    bitmap.GetScanline(y)[x] = static_cast<uint8_t>(x * 13 + y * 7 + 1);
            // In qk1g, 11 pixels take 2 bytes. Masking with 0xE0 keeps only the top three bits of
            // the second byte (pixels 8 to 10, most significant bit first), so no set bits are
            // left beyond the width.
            for (int32_t y = 0; y < 5 && format == qk1g; ++y)
                bitmap.GetScanline(y)[1] &= 0xE0; // the rows' unused bits stay clear
            // This alpha value is off the centre, so either flip moves it: x 3 of width 11 goes to
            // 7, and row 1 of height 5 goes to 3.
            bitmap.SetAlpha(3, 1, 50);
            const std::vector<uint8_t> pixels = RowBytes(bitmap);
            const std::vector<uint8_t> alpha = RowBytes(*bitmap.GetAlphaChannel());
            FlipBitmap(bitmap, direction);
            // Requiring a difference after one flip stops the round trip from passing when
            // FlipBitmap does nothing.
            EXPECT_NE(RowBytes(bitmap), pixels);
            EXPECT_NE(RowBytes(*bitmap.GetAlphaChannel()), alpha);
            FlipBitmap(bitmap, direction);
            EXPECT_EQ(RowBytes(bitmap), pixels);
            EXPECT_EQ(RowBytes(*bitmap.GetAlphaChannel()), alpha);
        }
}

TEST(BitmapRoutinesTest, MonoFlipsMoveEveryPixel)
{
    // The ten pixels sit in one 4-byte row. Each pass sets only bit x and flips, then requires bit
    // 9 − x to be the only set bit among all 32, so no pixel is lost or pushed into the padding.
    TQkBitmap mono(10, 1, qk1g);
    for (int32_t x = 0; x < 10; ++x) {
        std::memset(mono.GetScanline(0), 0, 4);
        SetBit(mono.GetScanline(0), x, true);
        FlipBitmap(mono, qkFlipHorizontal);
        for (int32_t i = 0; i < 32; ++i)
            EXPECT_EQ(GetBit(mono.GetScanline(0), i), i == 9 - x) << x << " bit " << i;
    }
}

using MirrorRowPathTest = TKernelPathTest;

// Every pixel size, widths around the blocks of four and sixteen 24-bit
// pixels and the bytes of 1-bit rows; the byte after the last pixel stays
// untouched.
TEST_P(MirrorRowPathTest, MirroredRowsReverseEveryPixelAndWriteNothingBeyond)
{
    // A bytes value of 0 means 1-bit rows, (width + 7) / 8 bytes long; the other values are bytes
    // per pixel.
    for (const int32_t bytes : {0, 1, 2, 3, 4, 6})
        for (int32_t width = 1; width <= 37; ++width) {
            SCOPED_TRACE(::testing::Message() << bytes << " bytes, width " << width);
            const size_t length = bytes == 0 ? (width + 7) / 8 : static_cast<size_t>(width) * bytes;
            std::vector<uint8_t> from(length);
            for (size_t i = 0; i < length; ++i)
                from[i] = static_cast<uint8_t>(i * 37 + 11);
            // The destination is one byte longer and filled with 0xA5, so any write past length
            // shows up as a changed last byte.
            std::vector<uint8_t> to(length + 1, 0xA5);
            MirrorRow(from.data(), to.data(), width, bytes);
            EXPECT_EQ(to[length], 0xA5);
            for (int32_t x = 0; x < width; ++x) {
                const int32_t source = width - 1 - x;
                if (bytes == 0)
                    ASSERT_EQ(GetBit(to.data(), x), GetBit(from.data(), source)) << "pixel " << x;
                else
                    ASSERT_TRUE(
                        std::equal(to.begin() + x * bytes, to.begin() + (x + 1) * bytes, from.begin() + source * bytes))
                        << "pixel " << x;
            }
            // In 1-bit rows the bits after the last pixel must come out clear; at width 5, for
            // example, bits 5 to 7.
            for (int32_t bit = width; bytes == 0 && bit < static_cast<int32_t>(length) * 8; ++bit)
                EXPECT_FALSE(GetBit(to.data(), bit)) << "unused bit " << bit;
        }
}

// One CopyBitRun call: destination and source bit positions, bit count, source length in bytes,
// and the two destination bytes expected afterwards.
struct TBitRunCase {
    int32_t DestinationBit, SourceBit, Count, SourceLength;
    uint8_t Expected0, Expected1;
};

TEST(BitmapRoutinesTest, BitRunsTouchOnlyTheirBits)
{
    // Bits count from the most significant bit of each byte. In the second case destination bits 3
    // and 4 are 0x10 and 0x08, which gives 0x18.
    const uint8_t source[2] = {0xFF, 0x0F};
    // The third case copies source bits 4 to 9 (four ones from 0xFF, then the two top zeros of
    // 0x0F) to destination bits 6 to 11, giving 0x03 and 0xC0. In the last case the destination
    // bit is negative and nothing may be written.
    const TBitRunCase cases[] = {
        {3, 0, 0, 2, 0x00, 0x00}, // nothing
        {3, 0, 2, 2, 0x18, 0x00}, // bits 3 and 4 only
        {6, 4, 6, 2, 0x03, 0xC0}, // across a byte boundary
        {0, 8, 8, 1, 0x00, 0x00}, // beyond the source's length reads 0
        {-1, 0, 4, 2, 0x00, 0x00},
    };
    for (const TBitRunCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.DestinationBit << " " << c.SourceBit << " " << c.Count);
        uint8_t destination[2] = {0, 0};
        CopyBitRun(destination, source, c.DestinationBit, c.SourceBit, c.Count, c.SourceLength);
        EXPECT_EQ(destination[0], c.Expected0);
        EXPECT_EQ(destination[1], c.Expected1);
    }
    // CopyBits leaves the bits outside its run alone: copying three zero bits to bits 2 to 4 of
    // 0xFF removes 0x20, 0x10 and 0x08 and leaves 0xC7.
    uint8_t kept[1] = {0xFF};
    const uint8_t zero[1] = {0};
    CopyBits(kept, zero, 2, 0, 3);
    EXPECT_EQ(kept[0], 0xC7);
}

TEST(BitmapRoutinesTest, ChannelsReorderAndCubicStepsHitTheirSamples)
{
    TQkBitmap bitmap(1, 1, qk24RGB);
    const uint8_t pixel[3] = {1, 2, 3};
    std::memcpy(bitmap.GetScanline(0), pixel, 3);
    std::vector<int32_t> progress;
    // "rgb" reverses the stored bytes 1, 2, 3. For this one-row image the progress callback must
    // be called exactly once, with 0.
    ReorderChannels(bitmap, "rgb", nullptr, [&](TObject*, int32_t per) { progress.push_back(per); });
    EXPECT_EQ(std::vector<uint8_t>(bitmap.GetScanline(0), bitmap.GetScanline(0) + 3), (std::vector<uint8_t>{3, 2, 1}));
    EXPECT_EQ(progress, std::vector<int32_t>{0});
    // A default TQkProgressEvent stands for no progress reporting. With "0x" the first byte
    // becomes 0 and the other two keep their values.
    ReorderChannels(bitmap, "0x", nullptr, TQkProgressEvent());
    EXPECT_EQ(std::vector<uint8_t>(bitmap.GetScanline(0), bitmap.GetScanline(0) + 3), (std::vector<uint8_t>{0, 2, 1}));

    TQkBitmap wide(1, 1, qkRGB48);
    wide.SetPixel48(0, 0, {300, 200, 100});
    // On 48-bit pixels "RGB" likewise swaps the red and blue samples, so 300 and 100 trade places.
    ReorderChannels(wide, "RGB", nullptr, TQkProgressEvent());
    const TRGB48Pixel swapped = wide.GetPixel48(0, 0);
    EXPECT_EQ(swapped.r, 100);
    EXPECT_EQ(swapped.b, 300);

    // At t = 0 and t = 1 the curve passes through the middle samples 20 and 70. The last call
    // clamps that 70 to the upper bound 50.
    EXPECT_DOUBLE_EQ(CubicInterpolate4(10, 20, 70, 5, 0, -1000, 1000), 20);
    EXPECT_DOUBLE_EQ(CubicInterpolate4(10, 20, 70, 5, 1, -1000, 1000), 70);
    EXPECT_DOUBLE_EQ(CubicInterpolate4(10, 20, 70, 5, 1, 0, 50), 50);
}

TEST(BitmapRoutinesTest, ComparisonsExpansionAndTBitmapCopies)
{
    TQkBitmap a(3, 2, qk24RGB);
    TQkBitmap b(3, 2, qk24RGB);
    EXPECT_TRUE(SameBitmaps(a, b));
    // Width 3 at three bytes a pixel uses bytes 0 to 8 of a 12-byte row, so byte 10 is padding,
    // and SameBitmaps still reports the difference.
    b.GetScanline(1)[10] = 1; // padding only
    EXPECT_FALSE(SameBitmaps(a, b));

    // The entries checked fit each bit becoming three bytes, most significant bit first. In 0x81
    // the first and last bits are set, so bytes 0 and 23 are 255 while byte 3 (the second pixel)
    // is 0.
    BuildBitExpansionTable();
    EXPECT_EQ(BitExpansionTable[0x81][0], 255);
    EXPECT_EQ(BitExpansionTable[0x81][3], 0);
    EXPECT_EQ(BitExpansionTable[0x81][23], 255);

    // CopyTBitmap gives the 1×1 24-bit target the source's pixel format, width, rows and palette.
    TBitmap source(5, 3, pf8bit);
    source.ScanLine(2)[4] = 42;
    TBitmap copy(1, 1, pf24bit);
    CopyTBitmap(source, copy);
    EXPECT_EQ(copy.PixelFormat(), pf8bit);
    EXPECT_EQ(copy.Width(), 5);
    EXPECT_EQ(copy.ScanLine(2)[4], 42);
    EXPECT_EQ(copy.Palette(), source.Palette());
    TBitmap empty;
    CopyTBitmap(empty, copy);
    EXPECT_EQ(copy.Width(), 1);
    // CloneTBitmap returns a new TBitmap that holds the same rows.
    EXPECT_EQ(CloneTBitmap(source)->ScanLine(2)[4], 42);
}

TEST(BitmapRoutinesTest, HistogramMatchingTakesTheReferencesLevels)
{
    // Each pixel has three equal channels, so every three bytes of the expectation are one pixel.
    // The reference has levels 100, 100, 150, 150 and the bitmap has 0, 10, 20, 30.
    TQkBitmap reference(4, 1, qk24RGB);
    TQkBitmap bitmap(4, 1, qk24RGB);
    for (int32_t x = 0; x < 4; ++x) {
        std::memset(reference.GetScanline(0) + 3 * x, 100 + 50 * (x / 2), 3);
        std::memset(bitmap.GetScanline(0) + 3 * x, 10 * x, 3);
    }
    MatchHistogram(reference, bitmap);
    // Equalised to 63, 127, 191, 255, then each level takes the first
    // reference level whose cumulative share is nearest.
    EXPECT_EQ(std::vector<uint8_t>(bitmap.GetScanline(0), bitmap.GetScanline(0) + 12),
              (std::vector<uint8_t>{0, 0, 0, 100, 100, 100, 100, 100, 100, 150, 150, 150}));
}

TEST(DibbitmapTest, HoldsOneAndTwentyFourBitRowsBottomUp)
{
    // An 8-bit gray request is refused and leaves the DIB bitmap empty, with width 0 and format
    // qkNone.
    TQkDibbitmap dib;
    EXPECT_FALSE(dib.Allocate(10, 10, qk8g));
    EXPECT_EQ(dib.GetWidth(), 0);
    EXPECT_EQ(dib.GetPixelFormat(), qkNone);
    ASSERT_TRUE(dib.Allocate(3, 4, qk24RGB));
    // Three pixels of three bytes take 9 bytes, padded to 12.
    EXPECT_EQ(dib.GetRowLen(), 12);
    EXPECT_EQ(dib.GetScanline(0), dib.GetScanline(1) + 12); // row 0 is stored last
    EXPECT_NE(dib.Canvas(), nullptr);
    // Marks one byte of row 3 so the copies below can be traced.
    dib.GetScanline(3)[2] = 9;

    TQkBitmap bitmap(2, 2, qk8g);
    // Assigning from an 8-bit gray bitmap, a format Allocate refused above, leaves the DIB bitmap
    // at width 3.
    dib.Assign(&bitmap);
    EXPECT_EQ(dib.GetWidth(), 3);
    TQkDibbitmap other;
    other.Assign(&dib);
    EXPECT_EQ(other.GetPixelFormat(), qk24RGB);
    EXPECT_EQ(other.GetScanline(3)[2], 9);

    // CopyFromDibbitmap replaces the 2×2 gray image with the DIB bitmap's format, size and rows.
    bitmap.CopyFromDibbitmap(&other);
    EXPECT_EQ(bitmap.GetPixelFormat(), qk24RGB);
    EXPECT_EQ(bitmap.GetWidth(), 3);
    EXPECT_EQ(bitmap.GetScanline(3)[2], 9);
}

TEST(WorkBitmapTest, KeepsItsBlockForTheSameShape)
{
    // Five 24-bit pixels take 15 bytes, padded to a 16-byte row.
    TQkWorkBitmap work(5, 24, 3);
    ASSERT_NE(work.Block(), nullptr);
    EXPECT_EQ(work.RowLen(), 16);
    const uint8_t* block = work.Block();
    // A request for the same shape keeps the existing block instead of allocating a new one.
    work.Allocate(5, 3, 24);
    EXPECT_EQ(work.Block(), block);
    // Rows run bottom-up, so row 0 of three starts two rows into the block. Row 3 is past the
    // height and gives nullptr.
    EXPECT_EQ(work.GetScanline(0), work.Block() + 2 * 16);
    EXPECT_EQ(work.GetScanline(3), nullptr);
    work.Release();
    EXPECT_EQ(work.Block(), nullptr);
}

// Runs the mirror test once for each path EveryKernelPath lists, naming each run with
// KernelPathName.
INSTANTIATE_TEST_SUITE_P(EveryPath, MirrorRowPathTest, EveryKernelPath(), KernelPathName);

} // namespace
