/*
 * Whole-bitmap routines on TQkBitmap and the class-library TBitmap: flipping, bit-run copies,
 * comparison, per-channel histogram matching, channel reordering, a cubic interpolation step and a
 * table that expands mono bytes into 24-bit pixels. Flipping builds a mirrored copy row by row,
 * alpha channel first, then assigns the copy back. Histogram work reads and rewrites one channel
 * at a time through TChannelAccess, which hides whether a pixel is 24-bit bytes or 48-bit words.
 * BitExpansionTable stays zero until BuildBitExpansionTable fills it.
 */
#include "imaging/core/QkBitmapRoutines.h"

#include "platform/gfx/Bitmap.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

// Zero-initialised; only BuildBitExpansionTable fills it, so that has to run before the table is
// read.
TBitExpansionTable BitExpansionTable{};

namespace {

// Copies source row height-1-y into row y. For qk24RGB only width*3 bytes are copied, leaving the
// row padding out; other formats copy the whole row length.
void FlipRowsVertically(TQkBitmap& bitmap, TQkBitmap& flipped)
{
    const int32_t height = bitmap.GetHeight();
    const int32_t length = bitmap.GetPixelFormat() == qk24RGB ? bitmap.GetWidth() * 3 : bitmap.GetRowLen();
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(flipped.GetScanline(y), bitmap.GetScanline(height - 1 - y), length);
}

// Reverses the byte order and the bits within each byte, so the last pixel comes first. When the
// width is not a multiple of 8, the padding bits of the last byte end up at the front, so the copy
// starts past them: width 10 gives 2 bytes, the reversed data begins with 6 padding bits, and 10
// bits are copied from bit 6. `reversed` is scratch space reused across rows.
void MirrorMonoRow(const uint8_t* from, uint8_t* to, int32_t width, std::vector<uint8_t>& reversed)
{
    const int32_t bytes = (width + 7) / 8;
    reversed.resize(bytes);
    for (int32_t i = 0; i < bytes; ++i) {
        reversed[i] = from[bytes - 1 - i];
        ReverseByteBits(reversed[i]);
    }
    if (width % 8 == 0)
        std::memcpy(to, reversed.data(), bytes);
    else
        CopyBitRun(to, reversed.data(), 0, 8 - width % 8, width, bytes);
}

// Pixel x lands at width-1-x as a whole block of pixelBytes bytes, so the byte order within a
// pixel is kept.
void MirrorPixels(const uint8_t* from, uint8_t* to, int32_t width, int32_t pixelBytes)
{
    for (int32_t x = 0; x < width; ++x)
        std::memcpy(to + static_cast<size_t>(width - 1 - x) * pixelBytes, from + static_cast<size_t>(x) * pixelBytes,
                    pixelBytes);
}

void FlipRowsHorizontally(TQkBitmap& bitmap, TQkBitmap& flipped)
{
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    std::vector<uint8_t> reversed;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = bitmap.GetScanline(y);
        uint8_t* to = flipped.GetScanline(y);
        // qk1g is the one format mirrored bit by bit; every other format is mirrored in whole
        // bytes per pixel.
        if (format == qk1g)
            MirrorMonoRow(from, to, width, reversed);
        else
            MirrorPixels(from, to, width, QkBytesPerPixel(format));
    }
}

// Copies one bit at a time; a source bit at index sourceBits or beyond is not read and is written
// as 0, which is how CopyBitRun bounds its source.
void CopyBitsWithin(uint8_t* destination, const uint8_t* source, int32_t destinationBit, int32_t sourceBit,
                    int32_t count, int64_t sourceBits)
{
    for (int32_t k = 0; k < count; ++k) {
        const int64_t from = static_cast<int64_t>(sourceBit) + k;
        SetBit(destination, destinationBit + k, from < sourceBits && GetBit(source, static_cast<int32_t>(from)));
    }
}

// The sample of a channel: a byte of a 24-bit pixel, the high byte of a
// 48-bit word (channel 0 blue is the last word).
struct TChannelAccess {
    TQkPixelFormat Format;
    int32_t Channel;

    int32_t PixelBytes() const { return Format == qk24RGB ? 3 : 6; }
    // For 48-bit pixels, channel c's word starts at byte 4-2c (channel 0 at bytes 4-5, channel 2
    // at bytes 0-1) and only its second, high byte is read, so both formats yield 0..255.
    uint8_t Read(const uint8_t* pixel) const { return Format == qk24RGB ? pixel[Channel] : pixel[4 - 2 * Channel + 1]; }
    void Write(uint8_t* pixel, int32_t value) const
    {
        if (Format == qk24RGB) {
            pixel[Channel] = static_cast<uint8_t>(value);
            return;
        }
        // Scales 0..255 to the full 16-bit range, low byte first: 255*257 = 65535, 128*257 =
        // 32896.
        const uint16_t word = static_cast<uint16_t>(value * 257);
        pixel[4 - 2 * Channel] = static_cast<uint8_t>(word & 0xFF);
        pixel[4 - 2 * Channel + 1] = static_cast<uint8_t>(word >> 8);
    }
};

// Passes each pixel's channel value to `map` and writes the result back through Write, row by row;
// every pixel is written, even when map returns its argument.
template <class Map>
void MapChannel(TQkBitmap& bitmap, const TChannelAccess& access, Map map)
{
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap.GetScanline(y);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = row + static_cast<size_t>(x) * access.PixelBytes();
            access.Write(pixel, map(access.Read(pixel)));
        }
    }
}

// Which old channel feeds a new one: 0 blue, 1 green, 2 red, -1 zero.
int32_t ChannelSource(const std::string& order, size_t position)
{
    // Past the end of `order`, or on any other letter, a position keeps its own channel; letters
    // match in either case. Example: "RGB" gives sources {2, 1, 0}, swapping red and blue; "B0R"
    // gives {0, -1, 2}.
    if (position >= order.size())
        return static_cast<int32_t>(position);
    switch (std::toupper(static_cast<unsigned char>(order[position]))) {
    case 'B': return 0;
    case 'G': return 1;
    case 'R': return 2;
    case '0': return -1;
    default: return static_cast<int32_t>(position);
    }
}

template <class T>
void ReorderPixels(T* pixels, int32_t width, const int32_t (&sources)[3], bool wordsReversed)
{
    // 48-bit pixels hold red first: map the blue-green-red indexes onto them.
    auto at = [wordsReversed](int32_t channel) { return wordsReversed ? 2 - channel : channel; };
    for (int32_t x = 0; x < width; ++x) {
        T* pixel = pixels + static_cast<size_t>(x) * 3;
        // The old values are saved first, so a swap reads every channel before any of them is
        // overwritten.
        const T old[3] = {pixel[at(0)], pixel[at(1)], pixel[at(2)]};
        for (int32_t c = 0; c < 3; ++c)
            pixel[at(c)] = sources[c] < 0 ? T(0) : old[sources[c]];
    }
}

// Together with CubicFar, the cubic convolution kernel with a = -1: this piece covers distances
// 0..1 and CubicFar covers 1..2. At whole distances CubicNear(0) = 1 and CubicNear(1) =
// CubicFar(1) = CubicFar(2) = 0.
double CubicNear(double x) { return x * x * x - 2 * x * x + 1; }

double CubicFar(double x) { return -x * x * x + 5 * x * x - 8 * x + 4; }

} // namespace

// An empty bitmap counts as done. Returns false, before anything is assigned, when the copy cannot
// be allocated or the alpha channel cannot be flipped.
bool FlipBitmap(TQkBitmap& bitmap, TQkFlipDirection direction)
{
    if (bitmap.IsEmpty())
        return true;
    TQkBitmap flipped;
    flipped.SetMemoryThreshold(bitmap.MemoryThreshold());
    if (!flipped.Allocate(bitmap.GetWidth(), bitmap.GetHeight(), bitmap.GetPixelFormat()))
        return false;
    // The alpha channel first: when it cannot be mirrored, neither is the image.
    if (bitmap.HasAlphaChannel() && !FlipBitmap(*bitmap.GetAlphaChannel(), direction))
        return false;
    bitmap.CopyPaletteTo(&flipped);
    // Two bitmaps' rows are used at once: each hands out one mapped row.
    if (direction == qkFlipVertical)
        FlipRowsVertically(bitmap, flipped);
    else
        FlipRowsHorizontally(bitmap, flipped);
    bitmap.AssignImage(flipped);
    return true;
}

// sourceLength is in bytes, and source bits past its end are written as 0. Nothing happens for a
// count below 1 or a negative start bit.
void CopyBitRun(uint8_t* destination, const uint8_t* source, int32_t destinationBit, int32_t sourceBit, int32_t count,
                int32_t sourceLength)
{
    if (count < 1 || destinationBit < 0 || sourceBit < 0)
        return;
    CopyBitsWithin(destination, source, destinationBit, sourceBit, count, static_cast<int64_t>(sourceLength) * 8);
}

// Unbounded: every source bit of the run is read.
void CopyBits(uint8_t* destination, const uint8_t* source, int32_t destinationBit, int32_t sourceBit, int32_t count)
{
    CopyBitsWithin(destination, source, destinationBit, sourceBit, count, INT64_MAX);
}

bool SameBitmaps(TQkBitmap& a, TQkBitmap& b)
{
    // Equal only when size, alpha presence and row length match and every row, padding bytes
    // included, compares equal; the alpha channels are then compared the same way.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.HasAlphaChannel() != b.HasAlphaChannel() ||
        a.GetRowLen() != b.GetRowLen())
        return false;
    const int32_t length = a.GetRowLen();
    std::vector<uint8_t> row(length);
    for (int32_t y = 0; y < a.GetHeight(); ++y) {
        // Copied first: a file-stored bitmap may share nothing but one row.
        std::memcpy(row.data(), a.GetScanline(y), length);
        if (std::memcmp(row.data(), b.GetScanline(y), length) != 0)
            return false;
    }
    return !a.HasAlphaChannel() || SameBitmaps(*a.GetAlphaChannel(), *b.GetAlphaChannel());
}

void ReshapeTBitmap(TBitmap& bitmap, int32_t width, int32_t height, TPixelFormat format)
{
    // Emptied first, so the format is set on a bitmap with no pixels before SetSize makes new ones
    // at the given size.
    bitmap.SetSize(0, 0);
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(width, height);
}

void CopyTBitmap(const TBitmap& source, TBitmap& destination)
{
    if (&source == &destination)
        return;
    // An empty source gives a 1x1 destination in the source's format instead of an Assign.
    if (source.Empty()) {
        ReshapeTBitmap(destination, 1, 1, source.PixelFormat());
        return;
    }
    destination.Assign(&source);
}

std::unique_ptr<TBitmap> CloneTBitmap(const TBitmap& source)
{
    auto clone = std::make_unique<TBitmap>();
    CopyTBitmap(source, *clone);
    return clone;
}

// Histogram specification for one channel: each value is sent through the channel's own cumulative
// histogram scaled to 0..255, then to the index whose target cumulative value, scaled the same
// way, lies closest. Only qk24RGB or qkRGB48, a non-empty bitmap, a channel of 0..2 and a positive
// total are handled; otherwise nothing changes.
void SpecifyChannelHistogram(TQkBitmap& bitmap, int32_t channel, const std::array<int64_t, 256>& target, int64_t total)
{
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    if ((format != qk24RGB && format != qkRGB48) || bitmap.IsEmpty() || channel < 0 || channel > 2 || total <= 0)
        return;
    const TChannelAccess access{format, channel};
    std::array<int64_t, 256> histogram{};
    MapChannel(bitmap, access, [&](uint8_t v) {
        ++histogram[v];
        return v;
    });
    const double pixels = static_cast<double>(bitmap.GetWidth()) * bitmap.GetHeight();
    std::array<double, 256> equalised{};
    std::array<double, 256> specified{};
    int64_t sum = 0;
    int64_t targetSum = 0;
    for (int32_t i = 0; i < 256; ++i) {
        sum += histogram[i];
        targetSum += target[i];
        // Example: 4 pixels, two of value 0 and two of 255, give equalised[0] = 2*255/4 = 127.5
        // and equalised[255] = 255.
        equalised[i] = static_cast<double>(sum) * 255 / pixels;
        specified[i] = (255.0 / static_cast<double>(total)) * static_cast<double>(targetSum);
    }
    // Truncated, so 127.5 becomes 127.
    MapChannel(bitmap, access, [&](uint8_t v) { return static_cast<int32_t>(Trunc(equalised[v])); });
    std::array<int32_t, 256> closest{};
    for (int32_t i = 0; i < 256; ++i) {
        // Strict less-than keeps the lowest index among equal distances; closest[i] stays 0 when
        // specified[0] is nearest.
        double best = std::fabs(i - specified[0]);
        for (int32_t j = 1; j < 256; ++j) {
            const double distance = std::fabs(i - specified[j]);
            if (distance < best) {
                best = distance;
                closest[i] = j;
            }
        }
    }
    MapChannel(bitmap, access, [&](uint8_t v) { return closest[v]; });
}

void MatchHistogram(TQkBitmap& reference, TQkBitmap& bitmap)
{
    // Only the reference's format is checked here; SpecifyChannelHistogram checks the bitmap's.
    // Byte c of each reference pixel is counted as channel c, and total is the reference's pixel
    // count, which is what the target sums add up to.
    if (reference.GetPixelFormat() != qk24RGB || reference.IsEmpty() || bitmap.IsEmpty())
        return;
    std::array<std::array<int64_t, 256>, 3> histograms{};
    for (int32_t y = 0; y < reference.GetHeight(); ++y) {
        const uint8_t* row = reference.GetScanline(y);
        for (int32_t x = 0; x < reference.GetWidth(); ++x)
            for (int32_t c = 0; c < 3; ++c)
                ++histograms[c][row[3 * x + c]];
    }
    const int64_t total = static_cast<int64_t>(reference.GetWidth()) * reference.GetHeight();
    for (int32_t c = 0; c < 3; ++c)
        SpecifyChannelHistogram(bitmap, c, histograms[c], total);
}

void ReorderChannels(TQkBitmap& bitmap, const std::string& order, TObject* sender, const TQkProgressEvent& onProgress)
{
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    if (format != qk24RGB && format != qkRGB48)
        return;
    // New channel c takes old channel sources[c], or 0 where the source is -1.
    const int32_t sources[3] = {ChannelSource(order, 0), ChannelSource(order, 1), ChannelSource(order, 2)};
    const int32_t height = bitmap.GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap.GetScanline(y);
        if (format == qk24RGB)
            ReorderPixels(row, bitmap.GetWidth(), sources, false);
        else
            ReorderPixels(reinterpret_cast<uint16_t*>(row), bitmap.GetWidth(), sources, true);
        // Reported after each row as 100*y/height, so a 4-row bitmap reports 0, 25, 50 and 75, and
        // never 100.
        if (onProgress)
            onProgress(sender, static_cast<int32_t>(100LL * y / height));
    }
}

// previous, s0, s1 and s2 sit at positions -1, 0, 1 and 2, and t is measured from s0 within 0..1.
// At t = 0 the weights are 0, 1, 0, 0, giving s0. The result is clamped to low..high.
double CubicInterpolate4(double previous, double s0, double s1, double s2, double t, double low, double high)
{
    const double result = s0 * CubicNear(std::fabs(t)) + s1 * CubicNear(std::fabs(t - 1)) +
        s2 * CubicFar(std::fabs(t - 2)) + previous * CubicFar(std::fabs(t + 1));
    if (result < low)
        return low;
    return result > high ? high : result;
}

void BuildBitExpansionTable()
{
    // Entry b holds 8 pixels of 3 bytes: pixel j is three 255s when bit 0x80 >> j of b is set,
    // else three 0s, so 0x80 gives one pixel of 255s followed by seven of 0s.
    for (int32_t b = 0; b < 256; ++b)
        for (int32_t j = 0; j < 8; ++j) {
            const uint8_t value = (b & (0x80 >> j)) ? 255 : 0;
            std::fill_n(BitExpansionTable[b].begin() + 3 * j, 3, value);
        }
}
