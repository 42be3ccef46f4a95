#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "imaging/core/BrelvixProc.h"
#include "imaging/core/QkSettings.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "imaging/core/transform/QkResample.h"

// Under the sanitizers resident memory is the allocator's shadow and
// quarantine as well as the bitmaps.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RESAMPLE_MEMORY_SANITIZED 1
#endif
#endif

namespace {

struct TSizeCase {
    int32_t NewWidth;
    int32_t NewHeight;
    int32_t Width;
    int32_t Height;
};

TEST(ResampleTest, SizeRulesOfA400By300Image)
{
    const TSizeCase cases[] = {
        {-1, 200, 266, 200}, {300, -1, 300, 225}, {0, 100, 400, 100}, {-1, 0, 1, 300}, {-20, 7, 20, 7},
    };
    for (const TSizeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.NewWidth << ", " << c.NewHeight);
        TQkResampleSize size;
        ASSERT_TRUE(ResampleTargetSize(400, 300, c.NewWidth, c.NewHeight, size));
        EXPECT_EQ(size.Width, c.Width);
        EXPECT_EQ(size.Height, c.Height);
    }
    TQkResampleSize none;
    EXPECT_FALSE(ResampleTargetSize(400, 300, -50, -60, none));

    TBrelvixProc proc(nullptr);
    TQkBitmap bitmap(400, 300, qk24RGB);
    proc.AttachBitmap(&bitmap);
    proc.Resample(-50, -60, rfNone);
    EXPECT_EQ(bitmap.GetWidth(), 400);
    proc.Resample(300, -1, rfNone);
    EXPECT_EQ(bitmap.GetWidth(), 300);
    EXPECT_EQ(bitmap.GetHeight(), 225);
    TQkBitmap target;
    proc.ResampleTo(target, -1, 0, rfNone);
    EXPECT_EQ(target.GetWidth(), 1);
    EXPECT_EQ(target.GetHeight(), 225);
}

// Columns of a one-row image whose pixel x is (x, x + 100, x + 200); the
// pixels must arrive whole and the row padding stay zero.
std::vector<int32_t> SampledColumns(int32_t from, int32_t to)
{
    TQkBitmap source(from, 1, qk24RGB);
    for (int32_t x = 0; x < from; ++x)
        for (int32_t c = 0; c < 3; ++c)
            source.GetScanline(0)[3 * x + c] = static_cast<uint8_t>(x + 100 * c);
    TQkBitmap destination(to, 1, qk24RGB);
    ResampleBitmap(source, destination, rfNone, nullptr, TQkProgressEvent());
    const uint8_t* row = destination.GetScanline(0);
    std::vector<int32_t> columns;
    for (int32_t x = 0; x < to; ++x) {
        columns.push_back(row[3 * x]);
        EXPECT_EQ(row[3 * x + 1], row[3 * x] + 100) << "pixel " << x;
        EXPECT_EQ(row[3 * x + 2], row[3 * x] + 200) << "pixel " << x;
    }
    for (int32_t i = 3 * to; i < destination.GetRowLen(); ++i)
        EXPECT_EQ(row[i], 0) << "padding byte " << i;
    return columns;
}

TEST(ResampleTest, PointSamplingTakesTruncatedColumns)
{
    EXPECT_EQ(SampledColumns(4, 3), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(SampledColumns(3, 4), (std::vector<int32_t>{0, 0, 1, 2}));
    EXPECT_EQ(SampledColumns(10, 4), (std::vector<int32_t>{0, 2, 5, 7}));
    // The last column taken more than once, and a single pixel.
    EXPECT_EQ(SampledColumns(2, 5), (std::vector<int32_t>{0, 0, 0, 1, 1}));
    EXPECT_EQ(SampledColumns(5, 1), (std::vector<int32_t>{0}));
}

TEST(ResampleTest, PointSamplingKeepsPaletteAlphaAndBits)
{
    TQkBitmap palette(4, 4, qk8p);
    TRGBPixel colour{};
    colour.g = 77;
    palette.SetPaletteColor(5, colour);
    palette.GetScanline(2)[2] = 5;
    palette.SetAlpha(2, 2, 66);
    TQkBitmap half(2, 2, qk8p);
    ResampleBitmap(palette, half, rfNone, nullptr, TQkProgressEvent());
    EXPECT_EQ(half.GetPixelFormat(), qk8p);
    EXPECT_EQ(half.GetPixel8(1, 1), 5);
    TRGBPixel entry{};
    half.GetPaletteColor(5, entry);
    EXPECT_EQ(entry.g, 77);
    ASSERT_TRUE(half.HasAlphaChannel());
    EXPECT_EQ(half.GetAlpha(1, 1), 66);
    EXPECT_EQ(half.GetAlpha(0, 0), 255);

    TQkBitmap mono(16, 2, qk1g);
    mono.GetScanline(0)[0] = 0xAA;
    mono.GetScanline(0)[1] = 0x0F;
    TQkBitmap narrow(8, 1, qk1g);
    ResampleBitmap(mono, narrow, rfNone, nullptr, TQkProgressEvent());
    EXPECT_EQ(narrow.GetScanline(0)[0], 0xF3); // the even columns
}

// The alpha channel goes through the geometry its colour takes, whether
// that is the area resamplers' (24-bit) or rfTriangle's (palette): resampled
// with an image, it equals the same values resampled as the colour of an
// opaque one.
TEST(ResampleTest, TheAlphaChannelKeepsInRegisterWithTheColour)
{
    for (const TQkPixelFormat format : {qk24RGB, qk8p})
        for (const TResampleFilter filter : {rfBilinear, rfBicubic})
            for (const auto& [width, height] : {std::pair{23, 17}, std::pair{97, 71}}) {
                SCOPED_TRACE(::testing::Message()
                             << int(format) << " " << int(filter) << " " << width << "x" << height);
                TQkBitmap mask(48, 36, format);
                TQkBitmap values(48, 36, format);
                if (format == qk8p)
                    for (int32_t i = 0; i < 256; ++i)
                        for (TQkBitmap* bitmap : {&mask, &values})
                            bitmap->SetPaletteColor(i, MakeRGBPixel(uint8_t(i), uint8_t(i), uint8_t(i)));
                for (int32_t y = 0; y < 36; ++y)
                    for (int32_t x = 0; x < 48; ++x) {
                        const bool inside = (x - 20) * (x - 20) + (y - 15) * (y - 15) < 150;
                        const uint8_t value = inside ? 255 : static_cast<uint8_t>(x * 3);
                        if (format == qk8p)
                            values.SetPixel8(x, y, value);
                        else
                            values.SetPixel24(x, y, MakeRGBPixel(value, value, value));
                        mask.SetAlpha(x, y, value);
                    }
                for (TQkBitmap* bitmap : {&mask, &values}) {
                    TBrelvixProc proc(nullptr);
                    proc.AttachBitmap(bitmap);
                    ASSERT_TRUE(proc.Resample(width, height, filter));
                }
                ASSERT_EQ(mask.GetAlphaChannel()->GetWidth(), width);
                int32_t apart = 0;
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x)
                        apart += values.GetPixel24(x, y).r != mask.GetAlpha(x, y);
                EXPECT_EQ(apart, 0);
            }
}

// The process's resident memory now, in KB.
int64_t ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string field;
    int64_t value = 0;
    while (status >> field)
        if (field == "VmRSS:" && status >> value)
            return value;
    return 0;
}

// How far `work` raised the resident memory, in KB: run in a child of its
// own, whose peak is the work's alone, on the calling thread (the child
// has none of the workers' threads).
int64_t PeakGrowthKilobytes(const std::function<void()>& work)
{
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        ProcessorCoreCountCache = 1;
        const int64_t start = ResidentKilobytes();
        work();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const int64_t growth = usage.ru_maxrss - start;
        _exit(write(channel[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
    }
    close(channel[1]);
    int64_t growth = -1;
    if (read(channel[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return growth;
}

// A tall destination costs its rows (4 bytes each here) and little beside
// them: no table of weights, pieces or row addresses with a few dozen bytes
// for every row, which took a resample to 1 x 2^28 past 11 GB and minutes.
TEST(ResampleTest, ATallDestinationCostsLittleBeyondItsRows)
{
    constexpr int32_t height = 1 << 21;
    for (const TResampleFilter filter : {rfNone, rfTriangle, rfLanczos3, rfFastLinear, rfBilinear, rfProjectBW}) {
        SCOPED_TRACE(filter);
        const int64_t growth = PeakGrowthKilobytes([&] {
            TQkBitmap source(4, 4, qk24RGB);
            FillPattern(source);
            TQkBitmap destination(1, height, qk24RGB);
            if (!ResampleBitmap(source, destination, filter, nullptr, TQkProgressEvent()))
                _exit(1);
        });
        ASSERT_GE(growth, 0);
#ifndef RESAMPLE_MEMORY_SANITIZED
        EXPECT_LT(growth, (int64_t(4) * height + (int64_t(8) << 20)) / 1024);
#endif
    }
}

TEST(ResampleTest, ProgressEndsWithTwoFinishes)
{
    TBrelvixProc proc(nullptr);
    TQkBitmap bitmap(40, 30, qk24RGB);
    proc.AttachBitmap(&bitmap);
    std::vector<int32_t> percents;
    int32_t finishes = 0;
    proc.OnProgress = [&](TObject* sender, int32_t per) {
        EXPECT_EQ(sender, &proc);
        percents.push_back(per);
    };
    proc.OnFinishWork = [&](TObject*) { ++finishes; };
    proc.Resample(20, 10, rfNone);
    EXPECT_EQ(finishes, 2);
    ASSERT_GE(percents.size(), 3u);
    EXPECT_EQ(percents[0], 0);
    EXPECT_EQ(std::count(percents.begin(), percents.end(), 100), 2);
    EXPECT_EQ(percents.back(), 100);
    // Point sampling raises a percentage only when it moves.
    EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end() - 2), percents.end() - 2);
}

} // namespace
