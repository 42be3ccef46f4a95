/*
 * Checks ResampleBitmap's filters against exact expectations. Fast linear enlarging interpolates
 * and reducing averages boxes. The projection filters let one black (or white) pixel win its whole
 * block. The area resamplers (rfBilinear, rfBicubic) must match a Python block average, work each
 * colour channel as if it were a gray image, keep pinned byte hashes, agree between 8 and 16 bits,
 * and report progress per row. The TEST_P cases run once for each kernel path listed by
 * EveryKernelPath.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>

#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "imaging/core/transform/QkFastResample.h"
#include "imaging/core/transform/QkResample.h"
#include "platform/core/tests/KernelPathTest.h"

namespace {

// Reads the first byte of each three-byte pixel on row 0. The tests here set all three bytes of a
// pixel alike, so that one byte stands for the whole pixel.
std::vector<int32_t> BlueRow(TQkBitmap& bitmap)
{
    std::vector<int32_t> values;
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
        values.push_back(bitmap.GetScanline(0)[3 * x]);
    return values;
}

// Builds a one-row qk24RGB source, sets each pixel's three bytes to its value, resamples it to the
// given width with rfFastLinear, and returns the resulting row.
std::vector<int32_t> FastLinearRow(std::vector<uint8_t> values, int32_t width)
{
    TQkBitmap source(static_cast<int32_t>(values.size()), 1, qk24RGB);
    for (size_t x = 0; x < values.size(); ++x)
        std::memset(source.GetScanline(0) + 3 * x, values[x], 3);
    TQkBitmap destination(width, 1, qk24RGB);
    ResampleBitmap(source, destination, rfFastLinear, nullptr, TQkProgressEvent());
    return BlueRow(destination);
}

TEST(FastResampleTest, FastLinearInterpolatesUpAndAveragesDown)
{
    // Doubling 0,200 puts the second destination pixel halfway (100), and the last two clamp at
    // 200. Reducing 0,100,200,250 by half follows the box model of the next test: box 0 spans
    // pixels 0..2 (300/3 = 100), and box 1's end clamps to pixel 2, so it holds 200 alone and the
    // 250 is never read.
    EXPECT_EQ(FastLinearRow({0, 200}, 4), (std::vector<int32_t>{0, 100, 200, 200}));
    EXPECT_EQ(FastLinearRow({0, 100, 200, 250}, 2), (std::vector<int32_t>{100, 200}));

    TQkBitmap mono(2, 1, qk1g);
    // 0x80 sets only the first pixel's bit. That pixel comes out as 255 and the clear one as 0, so
    // enlarging to four gives 255, then 127 (127.5 rounded down), then 0 for the last two. The
    // destination keeps qk24RGB.
    mono.GetScanline(0)[0] = 0x80;
    TQkBitmap gray(4, 1, qk24RGB);
    ResampleBitmap(mono, gray, rfFastLinear, nullptr, TQkProgressEvent());
    EXPECT_EQ(gray.GetPixelFormat(), qk24RGB);
    EXPECT_EQ(BlueRow(gray), (std::vector<int32_t>{255, 127, 0, 0}));

    TQkBitmap white(8, 8, qk1g);
    // A 1-bit image with every bit set must reduce to full 255 through the area resampler as well.
    white.Fill(1);
    TQkBitmap reduced(2, 2, qk24RGB);
    ResampleBitmap(white, reduced, rfBilinear, nullptr, TQkProgressEvent());
    EXPECT_EQ(BlueRow(reduced), (std::vector<int32_t>{255, 255}));
}

// A single black pixel anywhere in a white 10 x 6 image: with black
// winning, exactly the destination pixel covering it turns black.
// The reduction averages each row's boxes (rounded down), then those
// averages down each column's box; neighbouring boxes share their boundary
// row and column. Noise with uneven ratios shows any slip at a boundary.
TEST(FastResampleTest, FastLinearReductionAveragesRowsThenColumns)
{
    struct TCase {
        int32_t SourceWidth, SourceHeight, Width, Height;
    };
    // A fixed seed makes the noise, and so any failure, repeatable.
    std::mt19937 noise(7);
    for (const TCase& c : {TCase{37, 29, 10, 7}, TCase{50, 40, 50, 13}, TCase{31, 64, 5, 64}, TCase{300, 7, 17, 1}}) {
        TQkBitmap source(c.SourceWidth, c.SourceHeight, qk24RGB);
        for (int32_t y = 0; y < c.SourceHeight; ++y)
            for (int32_t n = 0; n < 3 * c.SourceWidth; ++n)
                source.GetScanline(y)[n] = static_cast<uint8_t>(noise());
        TQkBitmap destination(c.Width, c.Height, qk24RGB);
        ResampleBitmap(source, destination, rfFastLinear, nullptr, TQkProgressEvent());
        // Models one destination pixel's source span; the spans of neighbours overlap by one
        // pixel. For 37 to 10 the ratio is 10/37. Pixel 0 spans 0..3 (1/ratio = 3.7) and pixel 1
        // spans 3..7. The last pixel, 9, spans only 33, because its end uses min(i+1, length-1).
        // Widths add 1e-10 before truncating, which lifts a quotient left a hair under a whole
        // number; heights truncate as computed.
        auto bounds = [](int32_t i, int32_t length, int32_t sourceLength, double slack) {
            const double ratio = double(length) / sourceLength;
            const int32_t first = std::min(int32_t(i / ratio), sourceLength - 1);
            const int32_t last = std::min(int32_t(std::min(i + 1, length - 1) / ratio + slack), sourceLength - 1);
            return std::pair{first, last};
        };
        for (int32_t k = 0; k < c.Height; ++k) {
            // With a height of 1 (the 300 x 7 case) the ratio is 1/7, and both ends come out 0.
            // Only the top source row counts.
            const auto [top, bottom] = bounds(k, c.Height, c.SourceHeight, 0);
            for (int32_t i = 0; i < c.Width; ++i) {
                const auto [left, right] = bounds(i, c.Width, c.SourceWidth, 1e-10);
                for (int32_t ch = 0; ch < 3; ++ch) {
                    int32_t columnSum = 0;
                    for (int32_t y = top; y <= bottom; ++y) {
                        int32_t rowSum = 0;
                        for (int32_t x = left; x <= right; ++x)
                            rowSum += source.GetScanline(y)[3 * x + ch];
                        // Each row's average is truncated before it joins the column sum.
                        // Averaging the whole box in one division could give a different byte.
                        columnSum += rowSum / (right - left + 1);
                    }
                    // Stops at the first mismatch, so a boundary slip reports one pixel instead of
                    // flooding the log.
                    ASSERT_EQ(destination.GetScanline(k)[3 * i + ch], columnSum / (bottom - top + 1))
                        << c.SourceWidth << "x" << c.SourceHeight << " at " << i << "," << k;
                }
            }
        }
    }
}

// Places one black pixel at each of the 60 positions in turn. Reducing 10 x 6 to 2 x 3 gives 5 x 2
// blocks, so black at (7,3) must blacken only destination (1,1), that is (7/5, 3/2).
TEST(FastResampleTest, ProjectionsConsultEverySourcePixel)
{
    for (int32_t sy = 0; sy < 6; ++sy)
        for (int32_t sx = 0; sx < 10; ++sx) {
            SCOPED_TRACE(::testing::Message() << sx << "," << sy);
            TQkBitmap source(10, 6, qk24RGB);
            source.Fill(static_cast<double>(clWhite));
            std::memset(source.GetScanline(sy) + 3 * sx, 0, 3);
            TQkBitmap destination(2, 3, qk24RGB);
            ResampleBitmap(source, destination, rfProjectBW, nullptr, TQkProgressEvent());
            // The projection hands back a 1-bit image even though the destination was created as
            // qk24RGB.
            ASSERT_EQ(destination.GetPixelFormat(), qk1g);
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 2; ++x) {
                    const bool black = x == sx / 5 && y == sy / 2;
                    EXPECT_EQ(GetBit(destination.GetScanline(y), x), !black) << x << "," << y;
                }
            // White winning on the inverted image, through 1-bit sources.
            TQkBitmap mono(10, 6, qk1g);
            // Sets the one bit for this position. Under rfProjectWB a set bit wins its block, so
            // only the destination bit covering it is expected set.
            SetBit(mono.GetScanline(sy), sx, true);
            TQkBitmap projected(2, 3, qk1g);
            ResampleBitmap(mono, projected, rfProjectWB, nullptr, TQkProgressEvent());
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 2; ++x)
                    EXPECT_EQ(GetBit(projected.GetScanline(y), x), x == sx / 5 && y == sy / 2);
        }
}

// Writes one random byte per pixel at offset x, which fits 8-bit gray images only. The seed fixes
// the values.
void RandomGray(TQkBitmap& bitmap, uint32_t seed)
{
    std::mt19937 random(seed);
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
            bitmap.GetScanline(y)[x] = static_cast<uint8_t>(random() & 0xFF);
}

// Python's round() takes halves to the even neighbour.
const char* const BlockAverageScript = R"(import sys
w, h, dw, dh = map(int, sys.argv[2:6])
data = open(sys.argv[1], 'rb').read()
bx, by = w // dw, h // dh
out = []
for j in range(dh):
    for i in range(dw):
        s = sum(data[(j * by + y) * w + i * bx + x] for y in range(by) for x in range(bx))
        out.append(round(s / (bx * by)))
open(sys.argv[6], 'wb').write(bytes(out))
)";

using AreaResamplePathTest = TKernelPathTest;

// Every case divides evenly (factors 3 and 2), so each destination pixel is the plain mean of a
// whole block. With 2 x 2 blocks a mean can end in .5: a sum of 10 gives 2.5, which rounds to 2,
// and 14 gives 3.5, which rounds to 4. With 3 x 3 blocks a half never arises.
TEST_P(AreaResamplePathTest, AreaReductionsAreBlockAveragesRoundedHalfToEven)
{
    const std::string script = ScratchFile("average.py");
    std::ofstream(script) << BlockAverageScript;
    struct TCase {
        int32_t Width, Height, NewWidth, NewHeight;
    };
    for (const TCase& c : {TCase{9, 9, 3, 3}, TCase{4, 4, 2, 2}, TCase{36, 18, 12, 6}, TCase{20, 12, 10, 6}}) {
        SCOPED_TRACE(::testing::Message() << c.Width << " -> " << c.NewWidth);
        TQkBitmap source(c.Width, c.Height, qk8g);
        // The seed depends on the case, so each case has its own repeatable data.
        RandomGray(source, static_cast<uint32_t>(c.Width * 31 + c.Height));
        const std::string input = ScratchFile("gray.raw");
        const std::string output = ScratchFile("average.raw");
        {
            std::ofstream raw(input, std::ios::binary);
            for (int32_t y = 0; y < c.Height; ++y)
                raw.write(reinterpret_cast<const char*>(source.GetScanline(y)), c.Width);
        }
        ASSERT_TRUE(RunTool("python3 " + script + " " + input + " " + std::to_string(c.Width) + " " +
                            std::to_string(c.Height) + " " + std::to_string(c.NewWidth) + " " +
                            std::to_string(c.NewHeight) + " " + output));
        std::ifstream in(output, std::ios::binary);
        std::vector<char> expected(static_cast<size_t>(c.NewWidth) * c.NewHeight);
        in.read(expected.data(), static_cast<std::streamsize>(expected.size()));

        // Both area filters must give the same block average for these integer reductions.
        for (TResampleFilter filter : {rfBilinear, rfBicubic}) {
            TQkBitmap destination(c.NewWidth, c.NewHeight, qk8g);
            ResampleBitmap(source, destination, filter, nullptr, TQkProgressEvent());
            for (int32_t y = 0; y < c.NewHeight; ++y)
                for (int32_t x = 0; x < c.NewWidth; ++x)
                    ASSERT_EQ(destination.GetScanline(y)[x], static_cast<uint8_t>(expected[y * c.NewWidth + x]))
                        << x << "," << y;
        }
    }
}

// The area resamplers work a colour pixel's channels side by side: each
// channel must come out exactly as the same values alone in a gray image
// do, at both depths, the last column included, reducing and enlarging.
TEST_P(AreaResamplePathTest, AreaResamplersTreatEachChannelAsAGrayImage)
{
    struct TCase {
        int32_t Width, Height, NewWidth, NewHeight;
    };
    const std::pair<TQkPixelFormat, TQkPixelFormat> depths[] = {{qk24RGB, qk8g}, {qkRGB48, qk16g}};
    for (const auto& [colourFormat, grayFormat] : depths)
        for (const TCase& c : {TCase{37, 23, 11, 7}, TCase{9, 7, 20, 15}, TCase{30, 8, 9, 20}, TCase{40, 40, 39, 39}})
            for (TResampleFilter filter : {rfBilinear, rfBicubic}) {
                SCOPED_TRACE(::testing::Message() << colourFormat << " " << filter << " " << c.Width << "x" << c.Height
                                                  << " -> " << c.NewWidth << "x" << c.NewHeight);
                // Bytes per channel: 1 in qk24RGB, 2 in qkRGB48. The 16-bit channels are copied
                // and compared as raw byte pairs.
                const int32_t channelBytes = colourFormat == qk24RGB ? 1 : 2;
                TQkBitmap colour(c.Width, c.Height, colourFormat);
                std::mt19937 random(static_cast<uint32_t>(c.Width * 7 + c.NewWidth));
                for (int32_t y = 0; y < c.Height; ++y)
                    for (int32_t n = 0; n < 3 * channelBytes * c.Width; ++n)
                        colour.GetScanline(y)[n] = static_cast<uint8_t>(random());
                TQkBitmap colourOut(c.NewWidth, c.NewHeight, colourFormat);
                ResampleBitmap(colour, colourOut, filter, nullptr, TQkProgressEvent());
                // Copies one channel of every pixel into a gray image of the same size. It is then
                // resampled alone and must match that channel of the colour result byte for byte.
                for (int32_t channel = 0; channel < 3; ++channel) {
                    TQkBitmap gray(c.Width, c.Height, grayFormat);
                    for (int32_t y = 0; y < c.Height; ++y)
                        for (int32_t x = 0; x < c.Width; ++x)
                            std::memcpy(gray.GetScanline(y) + channelBytes * x,
                                        colour.GetScanline(y) + channelBytes * (3 * x + channel), channelBytes);
                    TQkBitmap grayOut(c.NewWidth, c.NewHeight, grayFormat);
                    ResampleBitmap(gray, grayOut, filter, nullptr, TQkProgressEvent());
                    for (int32_t y = 0; y < c.NewHeight; ++y)
                        for (int32_t x = 0; x < c.NewWidth; ++x)
                            ASSERT_EQ(std::memcmp(grayOut.GetScanline(y) + channelBytes * x,
                                                  colourOut.GetScanline(y) + channelBytes * (3 * x + channel),
                                                  channelBytes),
                                      0)
                                << "channel " << channel << " at " << x << "," << y;
                }
            }
}

// The bytes the area resamplers gave when every piece of a destination
// pixel interpolated its four (or sixteen) source pixels afresh: enlarging
// both ways, along x or y alone, and along y with the width kept, each
// format on each path the processor has.
TEST_P(AreaResamplePathTest, InterpolatingAreaResamplesKeepTheirBytes)
{
    struct TCase {
        int32_t NewWidth;
        int32_t NewHeight;
        TResampleFilter Filter;
        uint64_t Hash;
    };
    // Each hash folds the four formats' results together. The cases enlarge both ways, enlarge x
    // while reducing y, the reverse, and enlarge y with the width kept at 37.
    const TCase cases[] = {
        {91, 57, rfBicubic, 16359835291167181319ull}, {91, 57, rfBilinear, 9545293480860831162ull},
        {80, 11, rfBicubic, 15025342119215816481ull}, {80, 11, rfBilinear, 7871711244763353340ull},
        {20, 50, rfBicubic, 5669069393779848366ull},  {20, 50, rfBilinear, 17930381051434953603ull},
        {37, 40, rfBicubic, 14785550478813421635ull}, {37, 40, rfBilinear, 16021826910868702986ull},
    };
    std::vector<std::unique_ptr<TQkBitmap>> sources;
    for (const TQkPixelFormat format : {qk24RGB, qk8g, qkRGB48, qk16g}) {
        sources.push_back(std::make_unique<TQkBitmap>(37, 23, format));
        TQkBitmap& source = *sources.back();
        // Seeded by the format value, so each source is repeatable.
        std::mt19937 random(static_cast<uint32_t>(format));
        const int64_t bytes = CalcRowLength(37, source.GetBitCount(), 8);
        for (int32_t y = 0; y < 23; ++y)
            for (int64_t n = 0; n < bytes; ++n)
                source.GetScanline(y)[n] = static_cast<uint8_t>(n % 5 == 0 ? random() : 40 + n + y * 9);
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Filter << " to " << c.NewWidth << "x" << c.NewHeight);
        uint64_t hash = 0;
        for (const std::unique_ptr<TQkBitmap>& source : sources) {
            TQkBitmap destination(c.NewWidth, c.NewHeight, source->GetPixelFormat());
            ResampleBitmap(*source, destination, c.Filter, nullptr, TQkProgressEvent());
            // Combines the four destinations in order (24RGB, 8g, RGB48, 16g) with a factor of 31.
            // Reordering the sources changes the hash.
            hash = hash * 31 + BytesHash(destination);
        }
        EXPECT_EQ(hash, c.Hash);
    }
}

TEST(FastResampleTest, EightAndSixteenBitAreaResamplersAgree)
{
    for (TResampleFilter filter : {rfBilinear, rfBicubic})
        for (int32_t size : {5, 13}) {
            SCOPED_TRACE(::testing::Message() << filter << " to " << size);
            TQkBitmap narrow(7, 9, qk8g);
            RandomGray(narrow, 5);
            TQkBitmap wide(7, 9, qk16g);
            for (int32_t y = 0; y < 9; ++y)
                for (int32_t x = 0; x < 7; ++x)
                    wide.SetPixel16(x, y, static_cast<uint16_t>(narrow.GetPixel8(x, y) * 257));
            TQkBitmap narrowOut(size, size, qk8g);
            TQkBitmap wideOut(size, size, qk16g);
            ResampleBitmap(narrow, narrowOut, filter, nullptr, TQkProgressEvent());
            ResampleBitmap(wide, wideOut, filter, nullptr, TQkProgressEvent());
            for (int32_t y = 0; y < size; ++y)
                for (int32_t x = 0; x < size; ++x)
                    EXPECT_NEAR(wideOut.GetPixel16(x, y) / 257.0, narrowOut.GetPixel8(x, y), 1.0) << x << "," << y;
        }
}

TEST(FastResampleTest, ProgressOfTheAreaResamplerReachesEveryRow)
{
    TQkBitmap source(8, 8, qk24RGB);
    TQkBitmap destination(4, 4, qk24RGB);
    std::vector<int32_t> percents;
    // Four destination rows give one report each, in steps of 100/4. The source's contents play no
    // part in this.
    ResampleBitmap(source, destination, rfBilinear, nullptr, [&](TObject*, int32_t per) { percents.push_back(per); });
    EXPECT_EQ(percents, (std::vector<int32_t>{25, 50, 75, 100}));
}

// Runs each TEST_P of AreaResamplePathTest once per kernel path, naming each run by
// KernelPathName. The plain TEST cases run once.
INSTANTIATE_TEST_SUITE_P(EveryPath, AreaResamplePathTest, EveryKernelPath(), KernelPathName);

} // namespace
