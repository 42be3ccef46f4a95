/*
 * Checks that each kernel that divides work among workers (resampling, rotation, quarter turns,
 * flips and render blending) gives, with five workers on the parameter's instruction path, the
 * same bytes as one worker on the baseline set. Each TKernelCase holds a Run lambda that builds a
 * result from a freshly filled source. Computed scopes a TWorkerCount around the source fill and
 * the run, so the swapped core count covers both. The result's colour bytes, alpha bytes and size
 * bytes are joined into one vector, so a change in shape or content fails the comparison.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "imaging/core/BrelvixProc.h"
#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/render/QkRender.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "imaging/core/tests/QkRenderTestSupport.h"
#include "imaging/core/transform/QkResample.h"
#include "imaging/core/transform/QkRotate.h"
#include "imaging/core/transform/QkThreadPool.h"
#include "platform/core/tests/KernelPathTest.h"

// Every kernel that spreads rows over workers must give the bytes one worker
// gives on the baseline rows, on each path the processor has: neither the
// split nor the instruction set decides what a row becomes.
namespace {

using KernelThreadsTest = TKernelPathTest;

// Big enough that the resamplers and rotations take several workers, odd so
// that no split comes out even. Turns and flips move too few bytes here to
// start a second worker: RotateTest turns a larger image for theirs.
constexpr int32_t SourceWidth = 701;
constexpr int32_t SourceHeight = 467;

// Saves the cached core count and restores it on destruction. Copying is deleted so that a copy's
// destructor cannot write the value back early.
class TWorkerCount {
public:
    explicit TWorkerCount(int32_t count) : saved_(ProcessorCoreCountCache) { ProcessorCoreCountCache = count; }
    ~TWorkerCount() { ProcessorCoreCountCache = saved_; }
    TWorkerCount(const TWorkerCount&) = delete;
    TWorkerCount& operator=(const TWorkerCount&) = delete;

private:
    int32_t saved_;
};

// Every byte of every row, whatever the pixel's size.
void FillRowBytes(TQkBitmap& bitmap)
{
    // Counts only the pixel bytes of a row, leaving out padding. The value x × 3 + y × y (mod 256)
    // varies both along and across rows. It fills formats other than 24-bit RGB and every alpha
    // channel.
    const int32_t bytes = bitmap.GetWidth() * QkBytesPerPixel(bitmap.GetPixelFormat());
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        uint8_t* row = bitmap.GetScanline(y);
        for (int32_t x = 0; x < bytes; ++x)
            row[x] = static_cast<uint8_t>(x * 3 + y * y);
    }
}

std::string FormatName(TQkPixelFormat format)
{
    // Only a label: any format other than the two named prints as " gray".
    return format == qk24RGB ? " rgb" : format == qkRGB48 ? " rgb48" : " gray";
}

std::unique_ptr<TQkBitmap> Source(TQkPixelFormat format, bool withAlpha)
{
    auto bitmap = std::make_unique<TQkBitmap>(SourceWidth, SourceHeight, format);
    if (format == qk24RGB)
        FillPattern(*bitmap);
    else
        FillRowBytes(*bitmap);
    if (withAlpha) {
        // The alpha channel gets the same byte pattern as the non-RGB formats.
        TQkBitmap* alpha = bitmap->GetAlphaChannel();
        FillRowBytes(*alpha);
    }
    return bitmap;
}

std::vector<uint8_t> BytesWithAlpha(TQkBitmap& bitmap)
{
    std::vector<uint8_t> bytes = RowBytes(bitmap);
    if (bitmap.HasAlphaChannel()) {
        const std::vector<uint8_t> alpha = RowBytes(*bitmap.GetAlphaChannel());
        bytes.insert(bytes.end(), alpha.begin(), alpha.end());
    }
    // Width and height are appended, low byte only, so that equal bytes in a different shape still
    // differ. For example, 263 is stored as 7.
    bytes.push_back(static_cast<uint8_t>(bitmap.GetWidth()));
    bytes.push_back(static_cast<uint8_t>(bitmap.GetHeight()));
    return bytes;
}

// One named kernel run: the source format, whether the source's alpha is filled, and a Run that
// writes result from source.
struct TKernelCase {
    std::string Name;
    TQkPixelFormat Format;
    bool WithAlpha;
    std::function<void(TQkBitmap& source, TQkBitmap& result)> Run;
};

// With alpha the colours are weighted by it.
TKernelCase Resampling(TResampleFilter filter, TQkPixelFormat format, int32_t width, int32_t height,
                       bool withAlpha = false)
{
    // The name carries filter, size, format and alpha, for SCOPED_TRACE to report.
    return {"resample filter " + std::to_string(filter) + " to " + std::to_string(width) + "x" +
                std::to_string(height) + FormatName(format) + (withAlpha ? " with alpha" : ""),
            format, withAlpha, [=](TQkBitmap& source, TQkBitmap& result) {
                // The result is allocated at the target size and format before resampling into it.
                result.Allocate(width, height, format);
                ResampleBitmap(source, result, filter, nullptr, TQkProgressEvent());
            }};
}

TKernelCase Rotation(double angle, bool antialias, uint8_t mode, TQkPixelFormat format)
{
    return {"rotate " + std::to_string(angle) + (antialias ? " antialiased" : "") + " mode " + std::to_string(mode) +
                FormatName(format),
            format, true, [=](TQkBitmap& source, TQkBitmap& result) {
                // Rotates a copy of the source in place, through a TBrelvixProc attached to it.
                result.Assign(&source);
                TBrelvixProc proc(nullptr);
                proc.AttachBitmap(&result);
                ASSERT_TRUE(proc.Rotate(angle, antialias, mode, TColor(0x336699)));
            }};
}

TKernelCase Turn(double angle)
{
    // Turns write into result straight from the source.
    return {"turn " + std::to_string(angle), qk24RGB, false, [=](TQkBitmap& source, TQkBitmap& result) {
                ASSERT_TRUE(RotateBitmapInto(source, result, 0, nullptr, TQkProgressEvent(), angle));
            }};
}

TKernelCase Flip(TQkFlipDirection direction, TQkPixelFormat format)
{
    return {std::string("flip ") + (direction == qkFlipHorizontal ? "horizontal" : "vertical") + FormatName(format),
            format, false, [=](TQkBitmap& source, TQkBitmap& result) {
                // Flips a copy of the source in place.
                result.Assign(&source);
                ASSERT_TRUE(FlipBitmap(result, direction));
            }};
}

std::vector<TKernelCase> ResamplingKernels()
{
    std::vector<TKernelCase> kernels;
    // Every filter from rfNone to rfBicubic, both shrinking 701x467 to 263x151 and enlarging it to
    // 757x491.
    for (int32_t filter = rfNone; filter <= rfBicubic; ++filter) {
        kernels.push_back(Resampling(static_cast<TResampleFilter>(filter), qk24RGB, 263, 151));
        kernels.push_back(Resampling(static_cast<TResampleFilter>(filter), qk24RGB, 757, 491));
    }
    for (const TResampleFilter filter : {rfLanczos3, rfBilinear, rfBicubic})
        kernels.push_back(Resampling(filter, qk8g, 263, 151));
    for (const TResampleFilter filter : {rfBilinear, rfBicubic})
        kernels.push_back(Resampling(filter, qkRGB48, 263, 151));
    // The alpha cases pair an RGB enlargement with a grey reduction for each filter.
    for (const TResampleFilter filter : {rfLanczos3, rfFastLinear, rfBilinear, rfBicubic}) {
        kernels.push_back(Resampling(filter, qk24RGB, 757, 491, true));
        kernels.push_back(Resampling(filter, qk8g, 263, 151, true));
    }
    kernels.push_back(Resampling(rfBicubic, qkRGB48, 263, 151, true));
    return kernels;
}

std::vector<TKernelCase> RotationKernels()
{
    std::vector<TKernelCase> kernels;
    // Each mode rotates two angles in RGB and one in grey, all antialiased. One unantialiased RGB
    // case follows.
    for (const uint8_t mode : {0, 1, 2}) {
        kernels.push_back(Rotation(17.5, true, mode, qk24RGB));
        kernels.push_back(Rotation(-131.25, true, mode, qk24RGB));
        kernels.push_back(Rotation(17.5, true, mode, qk8g));
    }
    kernels.push_back(Rotation(17.5, false, 0, qk24RGB));
    return kernels;
}

std::vector<TKernelCase> TurnAndFlipKernels()
{
    std::vector<TKernelCase> kernels;
    for (const double angle : {90.0, 180.0, 270.0})
        kernels.push_back(Turn(angle));
    for (const TQkFlipDirection direction : {qkFlipHorizontal, qkFlipVertical}) {
        kernels.push_back(Flip(direction, qk24RGB));
        kernels.push_back(Flip(direction, qk8g));
    }
    return kernels;
}

std::vector<uint8_t> Computed(const TKernelCase& kernel, int32_t workers)
{
    // The guard lives for the whole computation, so the source fill and the run both see the same
    // worker count.
    const TWorkerCount count(workers);
    const std::unique_ptr<TQkBitmap> source = Source(kernel.Format, kernel.WithAlpha);
    TQkBitmap result;
    kernel.Run(*source, result);
    return BytesWithAlpha(result);
}

std::vector<uint8_t> ComputedOnTheBaseline(const TKernelCase& kernel)
{
    // The ceiling holds kernels to the baseline instruction set while the guard exists, which
    // makes this the reference result.
    const TInstructionSetCeiling baseline(TInstructionSet::Baseline);
    return Computed(kernel, 1);
}

void ExpectTheSameBytesForAnyWorkerCountAndPath(const std::vector<TKernelCase>& kernels)
{
    for (const TKernelCase& kernel : kernels) {
        SCOPED_TRACE(kernel.Name);
        const std::vector<uint8_t> alone = ComputedOnTheBaseline(kernel);
        // Must be longer than the two size bytes, so two empty results cannot pass as equal.
        ASSERT_GT(alone.size(), 2u);
        // Five workers on whatever path the test parameter selected.
        EXPECT_TRUE(Computed(kernel, 5) == alone);
    }
}

TEST_P(KernelThreadsTest, ResamplingGivesTheSameBytesForAnyWorkerCountAndPath)
{
    ExpectTheSameBytesForAnyWorkerCountAndPath(ResamplingKernels());
}

TEST_P(KernelThreadsTest, RotationGivesTheSameBytesForAnyWorkerCountAndPath)
{
    ExpectTheSameBytesForAnyWorkerCountAndPath(RotationKernels());
}

TEST_P(KernelThreadsTest, TurnsAndFlipsGiveTheSameBytesForAnyWorkerCountAndPath)
{
    ExpectTheSameBytesForAnyWorkerCountAndPath(TurnAndFlipKernels());
}

// A blend moves too few bytes at the kernels' size to start a second worker:
// it draws a larger picture, a turned box with its alpha's runs, shifted so
// that no pixel meets its own copy, opaque and translucent.
TEST_P(KernelThreadsTest, BlendGivesTheSameBytesForAnyWorkerCountAndPath)
{
    // The size is chosen so the blend moves enough bytes to use more than one worker, as the check
    // below confirms.
    constexpr int32_t width = 2001;
    constexpr int32_t height = 1601;
    TQkBitmap source(width, height, qk24RGB);
    FillPattern(source);
    // FillTurnedBoxAlpha writes the alpha and returns its runs, which the render receives through
    // AlphaRuns.
    const std::vector<TQkAlphaRun> runs = FillTurnedBoxAlpha(*source.GetAlphaChannel());
    // 255 draws opaque and 97 translucent.
    for (const int32_t transparency : {255, 97}) {
        auto blended = [&](int32_t workers) {
            const TWorkerCount count(workers);
            TQkBitmap destination(width, height, qk24RGB);
            FillPattern(destination);
            TQkRenderOptions options;
            options.Transparency = transparency;
            options.AlphaRuns = &runs;
            TQkRenderTables tables;
            EXPECT_TRUE(RenderToTQkBitmapEx(source, destination, tables, {-7, -5, width, height}, {0, 0, width, height},
                                            options));
            return RowBytes(destination);
        };
        // The baseline ceiling applies only to the one-worker run. The five-worker run below uses
        // the parameter's path.
        const std::vector<uint8_t> alone = [&] {
            const TInstructionSetCeiling baseline(TInstructionSet::Baseline);
            return blended(1);
        }();
        {
            const TWorkerCount count(5);
            // With five cores, 3 bytes per pixel over 1994 × 1596 pixels (9,547,272 bytes) must
            // call for more than one worker. Otherwise the test would only compare one worker with
            // itself.
            EXPECT_GT(WorkersForMovedBytes(3 * int64_t(width - 7) * (height - 5)), 1);
        }
        EXPECT_TRUE(blended(5) == alone) << "transparency " << transparency;
    }
}

// Runs the path tests once per kernel path, each named by KernelPathName.
INSTANTIATE_TEST_SUITE_P(EveryPath, KernelThreadsTest, EveryKernelPath(), KernelPathName);

} // namespace
