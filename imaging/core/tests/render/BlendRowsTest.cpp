#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "imaging/core/render/QkBlendRows.h"
#include "platform/core/tests/KernelPathTest.h"

namespace {

using BlendRowsPathTest = TKernelPathTest;

// Every length from none to past three vector steps, so that both the
// sixteen-pixel steps and the tail meet every weight, without an alpha row,
// with a noisy one and with an opaque one holding a clear run (the inside
// and corners of a turned layer), against the blend written out per channel:
// the nearest level to s x w / 255 + d x (255 - w) / 255, so that weight
// 255 gives the source itself; under a limit below 255 the alpha is scaled
// by it, rounded.
TEST_P(BlendRowsPathTest, EveryPixelMovesByItsWeightToTheNearestLevel)
{
    std::mt19937 noise(11);
    auto bytes = [&](size_t n) {
        std::vector<uint8_t> v(n);
        for (uint8_t& b : v)
            b = static_cast<uint8_t>(noise());
        return v;
    };
    for (const uint8_t limit : {uint8_t{0}, uint8_t{1}, uint8_t{128}, uint8_t{254}, uint8_t{255}})
        for (const int32_t alphaKind : {0, 1, 2})
            for (int32_t count = 0; count <= 50; ++count) {
                const bool withAlpha = alphaKind != 0;
                const std::vector<uint8_t> source = bytes(3 * size_t(count));
                std::vector<uint8_t> alpha = bytes(size_t(count));
                if (alphaKind == 2) {
                    std::fill(alpha.begin(), alpha.end(), 255);
                    std::fill(alpha.begin() + std::min(count, 35), alpha.end(), 0);
                }
                std::vector<uint8_t> destination = bytes(3 * size_t(count));
                std::vector<uint8_t> expected = destination;
                for (int32_t i = 0; i < 3 * count; ++i) {
                    const int32_t weight = withAlpha ? (alpha[size_t(i / 3)] * limit + 127) / 255 : limit;
                    const int32_t d = expected[size_t(i)];
                    const int32_t s = source[size_t(i)];
                    expected[size_t(i)] = static_cast<uint8_t>((s * weight + d * (255 - weight) + 127) / 255);
                }
                BlendRgbPixels(destination.data(), source.data(), withAlpha ? alpha.data() : nullptr, limit, count);
                ASSERT_EQ(destination, expected)
                    << "limit " << int(limit) << " alpha kind " << alphaKind << " count " << count;
            }
}

struct TRunCase {
    std::vector<uint8_t> Alpha;
    TQkAlphaRun Run;
};

TEST(BlendRowsTest, AnAlphaRunHasTheClearEndsAndTheLongestOpaqueRun)
{
    const TRunCase cases[] = {
        {{}, {0, 0, 0, 0}},
        {{0, 0, 0}, {3, 3, 3, 3}},
        {{255, 255}, {0, 2, 0, 2}},
        {{0, 9, 255, 255, 0, 255, 255, 255, 7, 0, 0}, {1, 9, 5, 8}},
        // Of two runs as long, the first.
        {{0, 255, 255, 100, 255, 255, 0}, {1, 6, 1, 3}},
        {{0, 40, 0, 40, 0}, {1, 4, 1, 1}},
    };
    for (const TRunCase& c : cases) {
        const TQkAlphaRun run = FindAlphaRun(c.Alpha.data(), static_cast<int32_t>(c.Alpha.size()));
        EXPECT_EQ((std::vector<int32_t>{run.Begin, run.End, run.OpaqueBegin, run.OpaqueEnd}),
                  (std::vector<int32_t>{c.Run.Begin, c.Run.End, c.Run.OpaqueBegin, c.Run.OpaqueEnd}))
            << "row of " << c.Alpha.size();
    }
}

// A row of a turned box with soft edges and a translucent dent, blended
// from every start and to every length inside it as a clipped drawing reads
// it, its run shifted to the start: the same bytes as the blend of every
// pixel, across the clear ends, the edges and the opaque inside.
TEST_P(BlendRowsPathTest, ABlendInsideTheAlphaRunGivesTheBytesOfTheWholeBlend)
{
    std::mt19937 noise(5);
    constexpr int32_t width = 90;
    std::vector<uint8_t> alpha(width, 0);
    for (int32_t x = 17; x < 80; ++x)
        alpha[size_t(x)] = x < 20 || x >= 77 ? static_cast<uint8_t>(60 * (x % 4 + 1)) : x % 23 == 0 ? 200 : 255;
    const TQkAlphaRun run = FindAlphaRun(alpha.data(), width);
    std::vector<uint8_t> source(3 * width);
    std::vector<uint8_t> destination(3 * width);
    for (uint8_t& b : source)
        b = static_cast<uint8_t>(noise());
    for (uint8_t& b : destination)
        b = static_cast<uint8_t>(noise());
    for (const uint8_t limit : {uint8_t{255}, uint8_t{131}, uint8_t{0}})
        for (int32_t start = 0; start < width; start += 3)
            for (int32_t count = 0; start + count <= width; count += 7) {
                std::vector<uint8_t> whole = destination;
                std::vector<uint8_t> inRun = destination;
                const size_t at = 3 * size_t(start);
                BlendRgbPixels(whole.data() + at, source.data() + at, alpha.data() + start, limit, count);
                BlendRgbPixelsInRun(
                    inRun.data() + at, source.data() + at, alpha.data() + start, limit, count,
                    {run.Begin - start, run.End - start, run.OpaqueBegin - start, run.OpaqueEnd - start});
                ASSERT_EQ(inRun, whole) << "limit " << int(limit) << " start " << start << " count " << count;
            }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, BlendRowsPathTest, EveryKernelPath(), KernelPathName);

} // namespace
