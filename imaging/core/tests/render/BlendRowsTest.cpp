#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "imaging/core/render/QkBlendRows.h"

namespace {

// Every length from none to past three vector steps, so that both the
// sixteen-pixel steps and the tail meet every weight, without an alpha row,
// with a noisy one and with an opaque one holding a clear run (the inside
// and corners of a turned layer), against the blend written out per channel.
TEST(BlendRowsTest, EveryPixelMovesByItsWeightRoundedDown)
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
                    const int32_t weight = withAlpha ? std::min(alpha[size_t(i / 3)], limit) : limit;
                    const int32_t d = expected[size_t(i)];
                    expected[size_t(i)] = static_cast<uint8_t>(d + (((source[size_t(i)] - d) * weight) >> 8));
                }
                BlendRgbPixels(destination.data(), source.data(), withAlpha ? alpha.data() : nullptr, limit, count);
                ASSERT_EQ(destination, expected)
                    << "limit " << int(limit) << " alpha kind " << alphaKind << " count " << count;
            }
}

} // namespace
