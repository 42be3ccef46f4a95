#pragma once
// Helpers of the bitmap tests: pixels in and out of bitmaps, and running
// the peer tools on PPM files.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/tests/QkPpmFiles.h"
#include "testing/Commands.h"
#include "testing/RunningTest.h"

// The bytes of every row (without padding) from the top.
inline std::vector<uint8_t> RowBytes(TQkBitmap& bitmap)
{
    const int64_t used = CalcRowLength(bitmap.GetWidth(), bitmap.GetBitCount(), 8);
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* row = bitmap.GetScanline(y);
        bytes.insert(bytes.end(), row, row + used);
    }
    return bytes;
}

// FNV-1a of the rows' bytes: pins an image in a test's table.
inline uint64_t BytesHash(TQkBitmap& bitmap)
{
    uint64_t hash = 14695981039346656037ull;
    for (const uint8_t byte : RowBytes(bitmap)) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Peak signal-to-noise ratio of two images of one size and format, in dB;
// 99 for equal images.
inline double Psnr(TQkBitmap& a, TQkBitmap& b)
{
    const std::vector<uint8_t> x = RowBytes(a);
    const std::vector<uint8_t> y = RowBytes(b);
    double squares = 0;
    for (size_t i = 0; i < x.size(); ++i)
        squares += (x[i] - y[i]) * (x[i] - y[i]);
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * x.size() / squares);
}

// A qk24RGB image whose pixel (x, y) is blue x * 7 + y, green x + y * 5,
// red x * y (all mod 256): no two neighbours alike.
inline void FillPattern(TQkBitmap& bitmap)
{
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        uint8_t* row = bitmap.GetScanline(y);
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
            row[3 * x] = static_cast<uint8_t>(x * 7 + y);
            row[3 * x + 1] = static_cast<uint8_t>(x + y * 5);
            row[3 * x + 2] = static_cast<uint8_t>(x * y);
        }
    }
}

inline std::string ScratchFile(const std::string& name)
{
    return std::string(TEST_BINARY_DIR) + "/" + RunningTestName() + "." + name;
}
