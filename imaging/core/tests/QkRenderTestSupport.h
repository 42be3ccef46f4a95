#pragma once
// Fixtures of the renderer and stretch tests.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/render/QkBlendRows.h"

// A bitmap in the given storage whose every byte is 77.
inline void MakeBitmap(TQkBitmap& bitmap, int32_t width, int32_t height, TQkLocation location = qkMemory,
                       TQkPixelFormat format = qk24RGB)
{
    bitmap.SetLocation(location);
    bitmap.SetMemoryThreshold(location == qkFile ? 0 : INT64_MAX);
    ASSERT_TRUE(bitmap.Allocate(width, height, format));
    bitmap.Fill(77);
}

// A qk1g bitmap with a checker of 3x2 cells.
inline void MakeChecker(TQkBitmap& bitmap, int32_t width, int32_t height)
{
    ASSERT_TRUE(bitmap.Allocate(width, height, qk1g));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            SetBit(bitmap.GetScanline(y), x, ((x / 3 + y / 2) & 1) != 0);
}

// The qk24RGB destination rectangle at (dx, dy) holds `expected` exactly.
inline void ExpectDrawnAt(TQkBitmap& destination, TQkBitmap& expected, int32_t dx, int32_t dy)
{
    for (int32_t y = 0; y < expected.GetHeight(); ++y)
        ASSERT_EQ(std::memcmp(destination.GetScanline(dy + y) + 3 * dx, expected.GetScanline(y),
                              3 * size_t(expected.GetWidth())),
                  0)
            << "row " << y;
}

// A qk8g alpha channel shaped like a turned box, and its runs: each row is
// clear at both ends (wider toward the top and bottom, every eleventh row
// wholly), opaque in between but for a soft step inside each edge and a
// translucent pixel now and then.
inline std::vector<TQkAlphaRun> FillTurnedBoxAlpha(TQkBitmap& alpha)
{
    const int32_t width = alpha.GetWidth();
    const int32_t height = alpha.GetHeight();
    std::vector<TQkAlphaRun> runs;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = alpha.GetScanline(y);
        const int32_t begin = std::abs(2 * y - height) * width / (3 * height);
        const int32_t end = y % 11 == 0 ? begin : width - begin - y % 7;
        for (int32_t x = 0; x < width; ++x) {
            const bool edge = x < begin + 3 || x >= end - 3;
            row[x] = x < begin || x >= end ? 0
                : edge                     ? static_cast<uint8_t>(50 * (x % 4 + 1))
                : (x + y) % 29 == 0        ? 222
                                           : 255;
        }
        runs.push_back(FindAlphaRun(row, width));
    }
    alpha.SetFull(false);
    return runs;
}
