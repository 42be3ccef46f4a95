// Turns the diagonal layout of Fujifilm's sensors back upright, filling
// the positions between the diagonal samples from their neighbours.
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/formats/cameraraw/RawColour.h"
#include "platform/core/ByteReader.h"

namespace {

using TTriple = std::array<uint16_t, 3>;

// Pixels are row-major; At is unchecked, while Get answers black for any position outside the
// grid, which lets the derotation read past the edges.
struct TPixelRows {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<TTriple> pixels;

    TTriple& At(int32_t row, int32_t col) { return pixels[size_t(row) * size_t(width) + size_t(col)]; }
    TTriple Get(int32_t row, int32_t col) const
    {
        if (row < 0 || col < 0 || row >= height || col >= width)
            return {};
        return pixels[size_t(row) * size_t(width) + size_t(col)];
    }
};

// Deep bitmaps hold three little-endian 16-bit channels per pixel, six bytes; the others hold
// three 8-bit channels.
TPixelRows ReadBitmap(TQkBitmap& bitmap, bool deep)
{
    TPixelRows rows{bitmap.GetWidth(), bitmap.GetHeight(), {}};
    rows.pixels.resize(size_t(rows.width) * size_t(rows.height));
    for (int32_t y = 0; y < rows.height; ++y) {
        const uint8_t* line = bitmap.GetScanline(y);
        for (int32_t x = 0; x < rows.width; ++x)
            for (size_t c = 0; c < 3; ++c)
                rows.At(y, x)[c] = deep ? LoadLe16(&line[size_t(x) * 6 + c * 2]) : line[size_t(x) * 3 + c];
    }
    return rows;
}

// Raises the shortage when the bitmap finds no room for the rows.
void WriteBitmap(TQkBitmap& bitmap, const TPixelRows& rows, TQkPixelFormat format, bool deep)
{
    RequireRoom(bitmap.Allocate(rows.width, rows.height, format));
    for (int32_t y = 0; y < rows.height; ++y) {
        uint8_t* line = bitmap.GetScanline(y);
        for (int32_t x = 0; x < rows.width; ++x) {
            const TTriple p = rows.Get(y, x);
            for (size_t c = 0; c < 3; ++c) {
                if (deep) {
                    // Low byte first, matching the little-endian reads in ReadBitmap; in 8-bit
                    // form, values above 255 keep only their low byte.
                    line[size_t(x) * 6 + c * 2] = uint8_t(p[c]);
                    line[size_t(x) * 6 + c * 2 + 1] = uint8_t(p[c] >> 8);
                } else {
                    line[size_t(x) * 3 + c] = uint8_t(p[c]);
                }
            }
        }
    }
}

bool IsBlack(const TTriple& p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

} // namespace

// Only 24-bit and 48-bit RGB bitmaps are handled; others and empty ones are left as they are. The
// top row's first and last non-black pixels fix the grid at n = last columns and c = 2 * width - 2
// * first - 4 rows, so a 100-pixel row lit from 10 to 89 gives a grid 89 wide and 176 tall.
void FujiDerotate(TQkBitmap& bitmap)
{
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    const bool deep = format == qkRGB48;
    if (bitmap.IsEmpty() || (format != qkRGB48 && format != qk24RGB))
        return;
    const TPixelRows source = ReadBitmap(bitmap, deep);
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t x = 0; x < source.width; ++x)
        if (!IsBlack(source.Get(0, x))) {
            if (first < 0)
                first = x;
            last = x;
        }
    const int32_t n = last;
    const int32_t c = 2 * source.width - 2 * first - 4;
    if (first < 0 || n <= 0 || c <= 0)
        return;
    TPixelRows grid{n, c, std::vector<TTriple>(size_t(n) * size_t(c))};
    for (int32_t s = 0; s < source.height; ++s)
        for (int32_t k = 0; k < source.width; ++k) {
            // Source pixel (s, k) goes to grid row s + k - last + 5 and column (k + n - s - 1) /
            // 2; only results inside the grid are kept.
            const auto d = uint16_t(s + k - (last + 1) + 6);
            const auto f = uint16_t((k + n - s - 1) / 2);
            if (d < c && f < n)
                grid.At(d, f) = source.Get(s, k);
        }
    // The output is 2n wide and c tall; column 0 and row c - 1 are never written and stay black.
    TPixelRows out{2 * n, c, std::vector<TTriple>(size_t(2 * n) * size_t(c))};
    for (int32_t k = 1; k < c; ++k)
        for (int32_t m = 1; m < 2 * n; ++m) {
            const TTriple q = grid.Get(k, m / 2);
            TTriple& target = out.At(k - 1, m);
            // Cells where k + m is even carry a diagonal sample; the other interior cells take the
            // mean of four grid neighbours, with the side pair chosen by the parity of k.
            if ((k + m) % 2 == 0) {
                target = q;
            } else if (k - 1 < c - 2 && m - 1 < 2 * n - 2) {
                const int32_t sCol = (k & 1) ? m / 2 - 1 : m / 2;
                const TTriple above = grid.Get(k - 1, m / 2), below = grid.Get(k + 1, m / 2);
                const TTriple s = grid.Get(k, sCol), next = grid.Get(k, sCol + 1);
                for (size_t ch = 0; ch < 3; ++ch)
                    target[ch] = uint16_t((above[ch] + s[ch] + below[ch] + next[ch]) >> 2);
            } else if (k >= 2) {
                // On the last output row or column, an odd cell copies the output two rows up,
                // which is already written because k rises.
                target = out.At(k - 2, m);
            }
        }
    // Reallocates the bitmap at the upright size, in the same pixel format.
    WriteBitmap(bitmap, out, format, deep);
}
