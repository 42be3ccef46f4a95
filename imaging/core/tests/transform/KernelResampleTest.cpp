/*
 * Tests the kernel resampler three ways: against the bytes printed by an external Python reference
 * script, against two external tools on a smooth image, and against its own one-worker output.
 * TCoreCount swaps the cached processor core count for a scope and restores it afterwards, so
 * tests can force a worker split. The reference cases run once for each kernel path the suite is
 * instantiated with. Other tests cover float quotients that must truncate like integer division,
 * row splitting, progress reported from the calling thread, which resampler each format is routed
 * to, alpha handling and extreme sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "imaging/core/QkSystem.h"
#include "imaging/core/bitmap/QkPixels.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "imaging/core/transform/QkContributors.h"
#include "imaging/core/transform/QkKernelResample.h"
#include "imaging/core/transform/QkResample.h"
#include "platform/core/tests/KernelPathTest.h"
#include "testing/Commands.h"
#include "testing/TestFolders.h"

namespace {

// Injects a processor count for one test.
class TCoreCount {
public:
    // Saves the global cached core count before overwriting it, so the destructor can put it back.
    // Nested guards must end in reverse order for the first saved value to win.
    explicit TCoreCount(int32_t count) : FSaved(ProcessorCoreCountCache) { ProcessorCoreCountCache = count; }
    ~TCoreCount() { ProcessorCoreCountCache = FSaved; }

private:
    // The core count in force before construction, written back on destruction.
    int32_t FSaved;
};

// The reference script's source image.
void FillReferencePattern(TQkBitmap& bitmap)
{
    // Each channel byte mixes x, y and the channel index modulo 256, so neighbouring pixels and
    // channels differ. For example, pixel (1, 0) channel 0 is 37, and pixel (0, 1) channel 2 is 91
    // + 106 = 197.
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
            for (int32_t c = 0; c < 3; ++c)
                bitmap.GetScanline(y)[3 * x + c] = static_cast<uint8_t>((x * 37 + y * 91 + c * 53) % 256);
}

// Resamples into a fresh destination in the source's format, with no sender and an empty progress
// event. It returns the destination's row bytes so results can be compared byte for byte.
std::vector<uint8_t> Resampled(TQkBitmap& source, int32_t width, int32_t height, TResampleFilter filter)
{
    TQkBitmap destination(width, height, source.GetPixelFormat());
    ResampleBitmap(source, destination, filter, nullptr, TQkProgressEvent());
    return RowBytes(destination);
}

// One request to the reference script: the filter and the destination size.
struct TReferenceCase {
    TResampleFilter Filter;
    int32_t Width;
    int32_t Height;
};

// The reference script's output for a source of the given size, one byte
// vector per case.
std::vector<std::vector<uint8_t>> ReferenceBytes(int32_t width, int32_t height,
                                                 const std::vector<TReferenceCase>& cases)
{
    // The command is the script path, then the source size, then one filter:width:height token per
    // case, with the filter as its enum's integer. For example, case {filter, 5, 9} becomes
    // "<filter>:5:9".
    std::ostringstream command;
    command << "python3 '" << TEST_SOURCE_DIR << "/resample_reference.py' " << width << ' ' << height;
    for (const TReferenceCase& c : cases)
        command << ' ' << int(c.Filter) << ':' << c.Width << ':' << c.Height;
    // Each output line is one case's bytes as whitespace-separated integers, in case order.
    // Results match cases only by position, so the caller checks that the counts agree.
    std::istringstream lines(CommandOutput(command.str()));
    std::vector<std::vector<uint8_t>> results;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream values(line);
        // A vector is started for every line, even an empty one, so every line counts as one case.
        results.emplace_back();
        // Each value is narrowed to uint8_t, so anything outside 0..255 would wrap rather than
        // fail.
        for (int value; values >> value;)
            results.back().push_back(static_cast<uint8_t>(value));
    }
    return results;
}

// Each case resampled from a reference-patterned source of the given size
// on three workers against the reference script.
void ExpectReferenceBytes(int32_t width, int32_t height, const std::vector<TReferenceCase>& cases)
{
    // 24-bit RGB matches the three channels FillReferencePattern writes.
    TQkBitmap source(width, height, qk24RGB);
    FillReferencePattern(source);
    const std::vector<std::vector<uint8_t>> expected = ReferenceBytes(width, height, cases);
    // Stops before indexing expected when the script printed a different number of lines than
    // there are cases, for example none at all after it failed.
    ASSERT_EQ(expected.size(), cases.size());
    // Three workers, so that rows are divided among several workers rather than done in one pass.
    // The guard restores the count when the function returns.
    const TCoreCount cores(3);
    for (size_t i = 0; i < cases.size(); ++i) {
        const TReferenceCase& c = cases[i];
        // Labels any mismatch with the filter and the destination size.
        SCOPED_TRACE(::testing::Message() << "filter " << c.Filter << " to " << c.Width << "x" << c.Height);
        EXPECT_EQ(Resampled(source, c.Width, c.Height, c.Filter), expected[i]);
    }
}

using KernelResamplePathTest = TKernelPathTest;

TEST_P(KernelResamplePathTest, EveryKernelMatchesTheReference)
{
    // Takes every filter from rfTriangle to rfLinear in enum order, each both enlarging the 7x5
    // source to 11x9 and reducing it to 3x2.
    std::vector<TReferenceCase> cases;
    for (int filter = rfTriangle; filter <= rfLinear; ++filter)
        for (const auto& [width, height] : {std::pair{11, 9}, std::pair{3, 2}})
            cases.push_back({static_cast<TResampleFilter>(filter), width, height});
    ExpectReferenceBytes(7, 5, cases);
}

// A source taller than the spans, so that each worker keeps only some of
// the resampled rows, while the spans reach past the top and bottom edges
// and fold back onto rows it already holds.
TEST_P(KernelResamplePathTest, TallSourceMatchesTheReference)
{
    // Destination heights run from 6 up to 83 against the 40-row source, so some cases shrink the
    // rows and some enlarge them, each with a different filter.
    ExpectReferenceBytes(
        9, 40, {{rfLanczos3, 5, 9}, {rfMitchell, 4, 13}, {rfBSpline, 7, 6}, {rfBell, 6, 57}, {rfHermite, 11, 83}});
}

// The peers sample pixel centres, the resampler corner-aligned positions:
// on a smooth image they still agree closely.
TEST(KernelResampleTest, LanczosAgreesWithThePeersOnASmoothImage)
{
    // Gentle sine and cosine waves in red and green and a diagonal ramp in blue keep fine detail
    // out, so the different sample positions change little. Red spans 28..228 and blue reaches at
    // most (299 + 199) / 2 = 249, so every value fits a byte.
    TQkBitmap source(300, 200, qk24RGB);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 300; ++x)
            source.SetPixel24(x, y,
                              MakeRGBPixel(static_cast<uint8_t>(128 + 100 * std::sin(x / 40.0)),
                                           static_cast<uint8_t>(128 + 90 * std::cos(y / 30.0)),
                                           static_cast<uint8_t>((x + y) / 2)));
    TQkBitmap ours(96, 64, qk24RGB);
    ResampleBitmap(source, ours, rfLanczos3, nullptr, TQkProgressEvent());
    // The source is written as PPM for the external tools. In convert, the "!" forces exactly
    // 96x64 without keeping the aspect ratio.
    const std::string input = ScratchFile("in.ppm");
    WritePpm(source, input);
    const std::string vips = ScratchFile("vips.png");
    const std::string magick = ScratchFile("magick.ppm");
    ASSERT_TRUE(RunTool("convert " + input + " -filter Lanczos -resize 96x64! " + magick));
    // vips scales by 0.32 (300 × 0.32 = 96, 200 × 0.32 = 64). convert then turns its PNG into PPM
    // so that ReadPpm can load both results.
    ASSERT_TRUE(RunTool("vips resize " + input + " " + vips + " 0.32 --kernel lanczos3 && convert " + vips + " " +
                        vips + ".ppm"));
    for (const std::string& peer : {magick, vips + ".ppm"}) {
        TQkBitmap theirs;
        ASSERT_TRUE(ReadPpm(peer, theirs));
        // The size is asserted first so that Psnr always compares images of equal size.
        ASSERT_EQ(theirs.GetWidth(), 96);
        ASSERT_EQ(theirs.GetHeight(), 64);
        // 35 dB is the agreement threshold, and the failure message names the file of the tool
        // that differed.
        EXPECT_GE(Psnr(ours, theirs), 35) << peer;
    }
}

// The float quotient must truncate exactly as the integer division it
// stands for, most of all where a sum is a whole multiple of its total.
TEST(KernelResampleTest, FloatQuotientsTruncateAsIntegerDivision)
{
    // Every total from 1 to 400, plus totals around 1024 and just below 2048, the first total that
    // QuotientFactor must reject.
    std::vector<int32_t> totals;
    for (int32_t total = 1; total <= 400; ++total)
        totals.push_back(total);
    for (const int32_t total : {1023, 1024, 1025, 2039, 2046, 2047})
        totals.push_back(total);
    for (const int32_t total : totals) {
        const float factor = QuotientFactor(total);
        // Zero is the rejection value, as the last loop checks, so every accepted total must give
        // a nonzero factor.
        ASSERT_NE(factor, 0) << total;
        // Quotients from -2 to 258 cross both ends of the byte range. Exact multiples such as sum
        // 6 over total 3 are where a float product could fall just below 2. C++ integer division
        // truncates toward zero, so -1 / 3 gives 0, not -1.
        for (int32_t sum = -2 * total; sum <= 258 * total; ++sum)
            ASSERT_EQ(ScaledByte(sum, factor), ByteClamp(sum / total)) << sum << " / " << total;
        // Sums at the int32 limits and just past 2^24, where a float no longer holds every integer
        // exactly.
        for (const int32_t sum : {INT32_MIN, -(1 << 24) - 1, (1 << 24) + 1, INT32_MAX})
            ASSERT_EQ(ScaledByte(sum, factor), ByteClamp(sum / total)) << sum << " / " << total;
    }
    // Totals that must be refused with zero: negative ones, zero, and 2048 and above.
    for (const int32_t total : {INT32_MIN, -256, 0, 2048, 65536})
        EXPECT_EQ(QuotientFactor(total), 0) << total;
}

TEST(KernelResampleTest, RowsSplitInOrderWithTheRestOnTheLastWorker)
{
    // Collects each span's row count while checking that the spans start at 0 and follow one
    // another, so no row is skipped or done twice.
    const auto counts = [](int32_t rows, int32_t workers) {
        std::vector<int32_t> result;
        int32_t next = 0;
        for (const TRowSpan& span : SplitRows(rows, workers)) {
            EXPECT_EQ(span.First, next);
            next += span.Count;
            result.push_back(span.Count);
        }
        return result;
    };
    // 10 rows over 4 workers is 10 / 4 = 2 rows each, and the 2 left over go to the last worker,
    // which gets 4.
    EXPECT_EQ(counts(10, 4), (std::vector<int32_t>{2, 2, 2, 4}));
    // With fewer rows than workers, the first three get none and the last takes both.
    EXPECT_EQ(counts(2, 4), (std::vector<int32_t>{0, 0, 0, 2}));
    EXPECT_EQ(counts(7, 1), (std::vector<int32_t>{7}));
}

TEST(KernelResampleTest, OutputIsTheSameForEveryWorkerCount)
{
    // 37 rows split unevenly for 2, 3 and 8 workers.
    TQkBitmap source(61, 37, qk24RGB);
    FillPattern(source);
    std::vector<uint8_t> enlarged;
    std::vector<uint8_t> reduced;
    // 1 comes first, so its output is recorded as the baseline before the other counts are
    // compared with it.
    for (const int32_t cores : {1, 2, 3, 8}) {
        const TCoreCount injected(cores);
        // Confirms that the injected count reaches the resampler for an in-memory source.
        ASSERT_EQ(ResampleWorkerCount(source), cores);
        const std::vector<uint8_t> up = Resampled(source, 90, 53, rfLanczos3);
        const std::vector<uint8_t> down = Resampled(source, 20, 5, rfMitchell);
        if (cores == 1) {
            enlarged = up;
            reduced = down;
        }
        EXPECT_EQ(up, enlarged) << cores;
        EXPECT_EQ(down, reduced) << cores;
    }
}

TEST(KernelResampleTest, FileStoredSourceUsesOneWorker)
{
    // A zero memory threshold plus a temporary directory makes the next bitmap file-stored. Both
    // settings are reset right away so that inMemory is allocated in memory, as the assertions
    // check.
    TestFolder folder;
    TemporaryDirectory = folder.Path();
    MemoryThresholdOverride = 0;
    TQkBitmap source(30, 20, qk24RGB);
    MemoryThresholdOverride = -1;
    TemporaryDirectory.clear();
    ASSERT_EQ(source.Location(), qkFile);
    FillPattern(source);
    TQkBitmap inMemory(30, 20, qk24RGB);
    ASSERT_EQ(inMemory.Location(), qkMemory);
    FillPattern(inMemory);
    // Four cores are offered, yet a file-stored source must get one worker and give the same bytes
    // as the in-memory copy.
    const TCoreCount cores(4);
    EXPECT_EQ(ResampleWorkerCount(source), 1);
    EXPECT_EQ(Resampled(source, 13, 31, rfBSpline), Resampled(inMemory, 13, 31, rfBSpline));
}

TEST(KernelResampleTest, ProgressRisesToItsLastValueOnTheCallingThread)
{
    TQkBitmap source(40, 30, qk24RGB);
    FillPattern(source);
    TQkBitmap destination(25, 45, qk24RGB);
    // The lock and the thread set let the test record calls from any thread and then assert that
    // only one thread made them.
    std::mutex lock;
    std::vector<int32_t> values;
    std::set<std::thread::id> threads;
    const TQkProgressEvent onProgress = [&](TObject*, int32_t per) {
        const std::lock_guard<std::mutex> guard(lock);
        values.push_back(per);
        threads.insert(std::this_thread::get_id());
    };
    const TCoreCount cores(4);
    ResampleBitmap(source, destination, rfHermite, nullptr, onProgress);
    ASSERT_FALSE(values.empty());
    // Sorted with no equal neighbours means the values rise strictly.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end());
    // The last value is (30 + 45) × 100 / (30 + 45 + 0.5), truncated. 7500 / 75.5 is about 99.3,
    // which truncates to 99, so the final report stays below 100. The numbers are the source and
    // destination heights.
    EXPECT_EQ(values.back(), static_cast<int32_t>((30 + 45) * 100 / (30 + 45 + 0.5)));
    EXPECT_EQ(values.back(), 99);
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()}) << "worker 0 is the calling thread";
}

TEST(KernelResampleTest, FormatsRouteToTheirResampler)
{
    // Only the first byte of each row is set, with its high four bits on. Column 0 therefore comes
    // out white and column 12 black, with greys between them.
    TQkBitmap mono(9, 7, qk1g);
    for (int32_t y = 0; y < 7; ++y)
        mono.GetScanline(y)[0] = 0xF0;
    TQkBitmap gray(13, 11, qk24RGB);
    // A 1-bit source under rfTriangle is expected to give a 24-bit result with three equal
    // channels.
    ResampleBitmap(mono, gray, rfTriangle, nullptr, TQkProgressEvent());
    EXPECT_EQ(gray.GetPixelFormat(), qk24RGB);
    bool sawMiddle = false;
    for (int32_t x = 0; x < 13; ++x) {
        const TRGBPixel pixel = gray.GetPixel24(x, 5);
        EXPECT_TRUE(pixel.r == pixel.g && pixel.g == pixel.b) << x;
        sawMiddle = sawMiddle || (pixel.g > 0 && pixel.g < 255);
    }
    EXPECT_TRUE(sawMiddle);
    EXPECT_EQ(gray.GetPixel24(0, 0).g, 255);
    EXPECT_EQ(gray.GetPixel24(12, 0).g, 0);
    TQkBitmap projected(5, 4, qk24RGB);
    // rfProjectBW turns the 24-bit destination into qk1g.
    ResampleBitmap(mono, projected, rfProjectBW, nullptr, TQkProgressEvent());
    EXPECT_EQ(projected.GetPixelFormat(), qk1g);

    // The palette source uses only index 1. Lanczos on it must give 24-bit output that keeps that
    // colour in the middle.
    TQkBitmap palette(6, 6, qk8p);
    palette.SetPaletteColor(1, MakeRGBPixel(200, 100, 50));
    for (int32_t y = 0; y < 6; ++y)
        std::memset(palette.GetScanline(y), 1, 6);
    TQkBitmap fromPalette(9, 9, qk8p);
    ResampleBitmap(palette, fromPalette, rfLanczos3, nullptr, TQkProgressEvent());
    ASSERT_EQ(fromPalette.GetPixelFormat(), qk24RGB);
    EXPECT_TRUE(SameRGBPixel(fromPalette.GetPixel24(4, 4), MakeRGBPixel(200, 100, 50)));
}

TEST(KernelResampleTest, AlphaFollowsWithTheSameFilter)
{
    TQkBitmap source(12, 8, qk24RGB);
    FillPattern(source);
    TQkBitmap alphaAlone(12, 8, qk8g);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            // Alpha rises by 20 per column, up to 220 at x = 11. The same values go into a
            // separate grey bitmap.
            source.SetAlpha(x, y, static_cast<uint8_t>(x * 20));
            alphaAlone.SetPixel8(x, y, static_cast<uint8_t>(x * 20));
        }
    TQkBitmap destination(7, 15, qk24RGB);
    ResampleBitmap(source, destination, rfBell, nullptr, TQkProgressEvent());
    ASSERT_TRUE(destination.HasAlphaChannel());
    // The resampled alpha must equal those grey values resampled alone with the same filter and
    // size.
    EXPECT_EQ(RowBytes(*destination.GetAlphaChannel()), Resampled(alphaAlone, 7, 15, rfBell));
}

TEST(KernelResampleTest, ExtremeReductionKeepsTheColour)
{
    // A uniform colour shrunk from 2000 columns to 2 must come through unchanged, so the weights
    // must sum to the whole.
    TQkBitmap source(2000, 3, qk24RGB);
    source.Fill(RGBPixelToColor(MakeRGBPixel(100, 150, 200)));
    TQkBitmap destination(2, 1, qk24RGB);
    ResampleBitmap(source, destination, rfLanczos3, nullptr, TQkProgressEvent());
    EXPECT_TRUE(SameRGBPixel(destination.GetPixel24(0, 0), MakeRGBPixel(100, 150, 200)));
    EXPECT_TRUE(SameRGBPixel(destination.GetPixel24(1, 0), MakeRGBPixel(100, 150, 200)));
}

TEST(KernelResampleTest, SinglePixelFillsTheDestination)
{
    // One pixel enlarged to 4x3 must give that colour everywhere, for Lanczos and both linear
    // filters.
    for (const TResampleFilter filter : {rfLanczos3, rfBilinear, rfFastLinear}) {
        TQkBitmap source(1, 1, qk24RGB);
        source.SetPixel24(0, 0, MakeRGBPixel(10, 20, 30));
        TQkBitmap destination(4, 3, qk24RGB);
        ResampleBitmap(source, destination, filter, nullptr, TQkProgressEvent());
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_TRUE(SameRGBPixel(destination.GetPixel24(x, y), MakeRGBPixel(10, 20, 30))) << filter;
    }
    TQkBitmap gray(1, 1, qk8g);
    gray.SetPixel8(0, 0, 77);
    EXPECT_EQ(Resampled(gray, 3, 2, rfMitchell), std::vector<uint8_t>(6, 77));
    TQkBitmap mono(1, 1, qk1g);
    // The single 1-bit pixel is on. The 2x2 RGB result must be 12 bytes, all 255.
    mono.GetScanline(0)[0] = 0x80;
    TQkBitmap fromMono(2, 2, qk24RGB);
    ResampleBitmap(mono, fromMono, rfTriangle, nullptr, TQkProgressEvent());
    EXPECT_EQ(RowBytes(fromMono), std::vector<uint8_t>(12, 255));
}

// Runs the path tests once per kernel path, each named by KernelPathName.
INSTANTIATE_TEST_SUITE_P(EveryPath, KernelResamplePathTest, EveryKernelPath(), KernelPathName);

} // namespace
