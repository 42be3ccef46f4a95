/*
 * Pixel routines that work row by row on bitmaps: mirroring and flipping, bit-run copies,
 * comparison, TBitmap copying, histogram matching, channel reordering and cubic interpolation.
 * FlipBitmap opens read-write row tables for the image and any alpha channel inside
 * FinishesWithinMemory. FlipRows then spreads the rows over workers and mirrors each one through
 * MirrorRow, which picks a routine by bytes per pixel. MatchHistogram counts each channel of a
 * 24-bit reference and hands each count to SpecifyChannelHistogram, which makes three passes
 * through MapChannel: counting, equalising, then mapping to the nearest specified level.
 * BitExpansionTable stays all zero until BuildBitExpansionTable has run.
 */
#include "imaging/core/bitmap/QkBitmapRoutines.h"

#include "imaging/core/bitmap/QkRowTable.h"
#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/core/transform/QkThreadPool.h"
#include "platform/core/ByteReader.h"
#include "platform/core/InstructionSets.h"
#include "platform/gfx/Bitmap.h"

#include <tmmintrin.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

// Twenty-four bytes per source byte, three per bit, filled by BuildBitExpansionTable.
TBitExpansionTable BitExpansionTable{};

namespace {

// 1-bit pixels: the source's bytes backwards, each with its bits reversed,
// hold the mirrored row shifted by the unused bits of the source's last byte.
void MirrorMonoRow(const uint8_t* from, uint8_t* to, int32_t width)
{
    const int32_t bytes = (width + 7) / 8;
    // Example: width 10 gives 2 bytes and 6 unused bits, so the reversed last byte, holding its 2
    // used pixels in its low bits, is shifted up 6, and the top 6 bits of the next reversed byte
    // fill in below. When width is a multiple of 8, unused is 0; then next >> 8 on the
    // int-promoted byte is 0, and each byte is just its mirror's reversed byte.
    const int32_t unused = (8 - width % 8) % 8;
    uint8_t next = from[bytes - 1];
    ReverseByteBits(next);
    for (int32_t i = 0; i < bytes; ++i) {
        const uint8_t current = next;
        // After the last source byte, next stays 0, so the output's padding bits come out clear.
        next = 0;
        if (i + 1 < bytes) {
            next = from[bytes - 2 - i];
            ReverseByteBits(next);
        }
        to[i] = static_cast<uint8_t>(current << unused | next >> (8 - unused));
    }
}

// Pixels of 1, 2 or 4 bytes as whole words, a loop GCC vectorises.
template <class TWord>
void MirrorWords(const uint8_t* from, uint8_t* to, int32_t width)
{
    const size_t count = static_cast<size_t>(width);
    for (size_t x = 0; x < count; ++x) {
        TWord pixel;
        // Output pixel x is source pixel count - 1 - x; memcpy lets the rows be unaligned.
        std::memcpy(&pixel, from + (count - 1 - x) * sizeof(TWord), sizeof(TWord));
        std::memcpy(to + x * sizeof(TWord), &pixel, sizeof(TWord));
    }
}

// Shuffle masks reversing sixteen three-byte pixels held in three registers:
// entry 3 k + r puts the bytes of source register r where result register k
// wants them (bytes of other registers read as 0, from a mask byte 0x80).
using TMirrorMasks = std::array<std::array<uint8_t, 16>, 9>;
constexpr TMirrorMasks MirrorRGBMasks = [] {
    TMirrorMasks masks{};
    for (int32_t at = 0; at < 48; ++at) {
        // Result byte at belongs to pixel at / 3 of the block, which comes from pixel 15 - at / 3,
        // and at % 3 keeps the channel; e.g. at 0 takes source byte 45, byte 13 of register 2, so
        // masks[2][0] is 13 and masks[0][0] and masks[1][0] are 0x80.
        const int32_t from = 3 * (15 - at / 3) + at % 3;
        for (int32_t r = 0; r < 3; ++r)
            masks[3 * (at / 16) + r][at % 16] = static_cast<uint8_t>(from / 16 == r ? from % 16 : 0x80);
    }
    return masks;
}();

// Blocks of sixteen pixels from the row's end by byte shuffles; returns the
// pixels done.
__attribute__((target("ssse3"))) int32_t MirrorRGBBlocks(const uint8_t* from, uint8_t* to, int32_t width)
{
    __m128i masks[9];
    for (size_t i = 0; i < 9; ++i)
        masks[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(MirrorRGBMasks[i].data()));
    int32_t x = 0;
    // Stops once fewer than 16 pixels remain; the caller mirrors the rest.
    for (; x + 16 <= width; x += 16) {
        // The 48 bytes of source pixels width - 16 - x up to width - 1 - x become output pixels x
        // to x + 15.
        const auto* block = reinterpret_cast<const __m128i*>(from + static_cast<size_t>(width - 16 - x) * 3);
        const __m128i source[3] = {_mm_loadu_si128(block), _mm_loadu_si128(block + 1), _mm_loadu_si128(block + 2)};
        auto* target = reinterpret_cast<__m128i*>(to + static_cast<size_t>(x) * 3);
        for (int32_t k = 0; k < 3; ++k)
            _mm_storeu_si128(target + k,
                             _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(source[0], masks[3 * k]),
                                                       _mm_shuffle_epi8(source[1], masks[3 * k + 1])),
                                          _mm_shuffle_epi8(source[2], masks[3 * k + 2])));
    }
    return x;
}

// Three-byte pixels four at a time where the processor has no byte shuffle
// and at the row's end: twelve bytes read as two words are cut into their
// pixels and put together again in reverse order.
static_assert(std::endian::native == std::endian::little, "pixels are cut out of little-endian words");
void MirrorRGBRow(const uint8_t* from, uint8_t* to, int32_t width)
{
    constexpr uint64_t pixelMask = 0xFFFFFF;
    // The shuffle blocks run only when KernelsMayUse allows SSSE3, and the four-pixel loop carries
    // on from the pixel they stopped at.
    int32_t x = KernelsMayUse(TInstructionSet::Ssse3) ? MirrorRGBBlocks(from, to, width) : 0;
    for (; x + 4 <= width; x += 4) {
        const uint8_t* block = from + static_cast<size_t>(width - 4 - x) * 3;
        uint64_t low;
        uint32_t high;
        std::memcpy(&low, block, 8);
        std::memcpy(&high, block + 8, 4);
        const uint64_t pixel0 = low & pixelMask;
        const uint64_t pixel1 = low >> 24 & pixelMask;
        // Pixel 2 straddles the words: bytes 6 and 7 of low and byte 0 of high.
        const uint64_t pixel2 = (low >> 48 | static_cast<uint64_t>(high) << 16) & pixelMask;
        const uint64_t pixel3 = high >> 8;
        // The output's first eight bytes are pixel 3, pixel 2 and the low two bytes of pixel 1;
        // its last four are pixel 1's top byte and pixel 0.
        const uint64_t mirroredLow = pixel3 | pixel2 << 24 | pixel1 << 48;
        const auto mirroredHigh = static_cast<uint32_t>(pixel1 >> 16 | pixel0 << 8);
        uint8_t* target = to + static_cast<size_t>(x) * 3;
        std::memcpy(target, &mirroredLow, 8);
        std::memcpy(target + 8, &mirroredHigh, 4);
    }
    // The last width % 4 pixels are copied one at a time.
    for (; x < width; ++x)
        std::memcpy(to + static_cast<size_t>(x) * 3, from + static_cast<size_t>(width - 1 - x) * 3, 3);
}

void MirrorPixels(const uint8_t* from, uint8_t* to, int32_t width, int32_t pixelBytes)
{
    // Works for any pixel size, writing each source pixel to its mirrored place.
    for (int32_t x = 0; x < width; ++x)
        std::memcpy(to + static_cast<size_t>(width - 1 - x) * pixelBytes, from + static_cast<size_t>(x) * pixelBytes,
                    pixelBytes);
}

void CopyBitsWithin(uint8_t* destination, const uint8_t* source, int32_t destinationBit, int32_t sourceBit,
                    int32_t count, int64_t sourceBits)
{
    // Copies one bit at a time; a source bit at or past sourceBits is written as 0 rather than
    // read.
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
    // A 48-bit pixel holds channel c in word 2 - c, and the sample is that word's second byte,
    // e.g. channel 0 reads byte 5.
    uint8_t Read(const uint8_t* pixel) const { return Format == qk24RGB ? pixel[Channel] : pixel[4 - 2 * Channel + 1]; }
    void Write(uint8_t* pixel, int32_t value) const
    {
        if (Format == qk24RGB) {
            pixel[Channel] = static_cast<uint8_t>(value);
            return;
        }
        // Multiplying by 257 spreads the byte over both halves of the word: 255 gives 65535 and
        // 128 gives 32896. On 48-bit pixels, even an identity map thus rewrites each word from its
        // high byte.
        StoreLe16(pixel + 4 - 2 * Channel, static_cast<uint16_t>(value * 257));
    }
};

// Reads each pixel's channel sample and writes back what map returns, row by row; an identity map
// serves as a counting pass.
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
    // Past the string's end, or for any letter other than B, G, R or 0 (in either case), a channel
    // keeps its own source: "RGB" gives 2, 1, 0 and swaps red and blue, while "" changes nothing.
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
        // All three old values are taken first, so a channel read after another has been
        // overwritten still sees the original.
        const T old[3] = {pixel[at(0)], pixel[at(1)], pixel[at(2)]};
        for (int32_t c = 0; c < 3; ++c)
            pixel[at(c)] = sources[c] < 0 ? T(0) : old[sources[c]];
    }
}

// CubicNear serves distances below 1 and CubicFar distances from 1 to 2 of the cubic convolution
// kernel with a = -1; CubicNear(0) is 1, and both are 0 at 1, while CubicFar is 0 at 2.
double CubicNear(double x) { return x * x * x - 2 * x * x + 1; }

double CubicFar(double x) { return -x * x * x + 5 * x * x - 8 * x + 4; }

} // namespace

void MirrorRow(const uint8_t* from, uint8_t* to, int32_t width, int32_t bytes)
{
    // bytes is bytes per pixel; 0 marks 1-bit pixels.
    switch (bytes) {
    case 0: MirrorMonoRow(from, to, width); break;
    case 1: MirrorWords<uint8_t>(from, to, width); break;
    case 2: MirrorWords<uint16_t>(from, to, width); break;
    case 3: MirrorRGBRow(from, to, width); break;
    case 4: MirrorWords<uint32_t>(from, to, width); break;
    default: MirrorPixels(from, to, width, bytes); break;
    }
}

namespace {

void FlipRows(TQkBitmap& bitmap, const TQkRowTable& rows, TQkFlipDirection direction)
{
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    const int32_t bytes = QkBytesPerPixel(format);
    const int32_t rowLength = bitmap.GetRowLen();
    // Example: width 10 uses 2 bytes at 1 bit per pixel and 30 bytes at 24 bits.
    const int32_t used = bytes == 0 ? (width + 7) / 8 : width * bytes;
    // The rows are mirrored where they are: a new image's fresh pages cost
    // more than the mirroring. A mirrored row's padding is cleared, and a
    // 24-bit row's padding too when rows change places; other rows change
    // places whole.
    const int32_t swapped = format == qk24RGB ? used : rowLength;
    const bool vertical = direction == qkFlipVertical;
    // A vertical flip swaps pairs of rows; the middle row of an odd height
    // stays, its padding cleared all the same.
    const int32_t tasks = vertical ? (height + 1) / 2 : height;
    const int32_t workers = WorkersForMovedBytes(static_cast<int64_t>(rowLength) * height);
    // Each worker's row is had before any row changes.
    std::vector<std::vector<uint8_t>> held(static_cast<size_t>(workers), std::vector<uint8_t>(rowLength));
    // index picks the worker's own scratch row, so no two workers write the same one.
    RunOnRowSpans(tasks, workers, [&](const TRowSpan& span, int32_t index) {
        uint8_t* row = held[static_cast<size_t>(index)].data();
        for (int32_t y = span.First; y < span.First + span.Count; ++y) {
            uint8_t* here = rows[y];
            if (!vertical) {
                // The row is copied out first, since MirrorRow writes to a buffer apart from the
                // one it reads.
                std::memcpy(row, here, used);
                MirrorRow(row, here, width, bytes);
                std::memset(here + used, 0, rowLength - used);
                continue;
            }
            uint8_t* there = rows[height - 1 - y];
            if (there != here) {
                std::memcpy(row, here, swapped);
                std::memcpy(here, there, swapped);
                std::memcpy(there, row, swapped);
                std::memset(there + swapped, 0, rowLength - swapped);
            }
            // For formats other than 24-bit, swapped equals the row length, so these clears write
            // nothing.
            std::memset(here + swapped, 0, rowLength - swapped);
        }
    });
}

} // namespace

bool FlipBitmap(TQkBitmap& bitmap, TQkFlipDirection direction)
{
    // An empty bitmap counts as flipped at once; otherwise the result is what FinishesWithinMemory
    // returns.
    if (bitmap.IsEmpty())
        return true;
    TQkBitmap* alpha = bitmap.HasAlphaChannel() ? bitmap.GetAlphaChannel() : nullptr;
    // Every row of the image and of its alpha channel is had before any
    // changes, so that a flip that runs out of memory or temporary file
    // space leaves both as they were.
    return FinishesWithinMemory([&] {
        // Both row tables are built before the first FlipRows, the image's and then the alpha
        // channel's.
        const TQkRowTable rows(bitmap, qkaRead | qkaWrite);
        std::optional<TQkRowTable> alphaRows;
        if (alpha && !alpha->IsEmpty())
            alphaRows.emplace(*alpha, qkaRead | qkaWrite);
        FlipRows(bitmap, rows, direction);
        if (alphaRows)
            FlipRows(*alpha, *alphaRows, direction);
    });
}

void CopyBitRun(uint8_t* destination, const uint8_t* source, int32_t destinationBit, int32_t sourceBit, int32_t count,
                int32_t sourceLength)
{
    // A count below 1 or a negative start copies nothing.
    if (count < 1 || destinationBit < 0 || sourceBit < 0)
        return;
    // sourceLength is in bytes: with 2, bits from 16 on are written as 0.
    CopyBitsWithin(destination, source, destinationBit, sourceBit, count, static_cast<int64_t>(sourceLength) * 8);
}

void CopyBits(uint8_t* destination, const uint8_t* source, int32_t destinationBit, int32_t sourceBit, int32_t count)
{
    // With no limit, every bit is read from source.
    CopyBitsWithin(destination, source, destinationBit, sourceBit, count, INT64_MAX);
}

bool SameBitmaps(TQkBitmap& a, TQkBitmap& b)
{
    // Pixel formats are not compared as such; only sizes, alpha presence, row lengths and then
    // every byte of each row, padding included.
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
    // Alpha channels are compared by the same rules, recursively.
    return !a.HasAlphaChannel() || SameBitmaps(*a.GetAlphaChannel(), *b.GetAlphaChannel());
}

void ReshapeTBitmap(TBitmap& bitmap, int32_t width, int32_t height, TPixelFormat format)
{
    // Dropping to 0 by 0 first means the format is set on an empty bitmap before the new size is
    // made.
    bitmap.SetSize(0, 0);
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(width, height);
}

void CopyTBitmap(const TBitmap& source, TBitmap& destination)
{
    if (&source == &destination)
        return;
    // An empty source gives a 1 by 1 destination in the source's format, not an empty one.
    if (source.Empty()) {
        ReshapeTBitmap(destination, 1, 1, source.PixelFormat());
        return;
    }
    destination.Assign(&source);
}

std::unique_ptr<TBitmap> CloneTBitmap(const TBitmap& source)
{
    // Goes through CopyTBitmap, so an empty source also yields a 1 by 1 clone.
    auto clone = std::make_unique<TBitmap>();
    CopyTBitmap(source, *clone);
    return clone;
}

void SpecifyChannelHistogram(TQkBitmap& bitmap, int32_t channel, const std::array<int64_t, 256>& target, int64_t total)
{
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    // Only blue, green and red (0 to 2) of 24-bit or 48-bit bitmaps are handled, and only with a
    // positive total.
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
        // equalised is the cumulative share of pixels scaled to 255: with 4 pixels of which 2 hold
        // 0, equalised[0] is 127.5.
        equalised[i] = static_cast<double>(sum) * 255 / pixels;
        // specified is the target's cumulative count scaled by the caller's total, reaching 255
        // only when target sums to total.
        specified[i] = (255.0 / static_cast<double>(total)) * static_cast<double>(targetSum);
    }
    // Trunc drops the fraction, so 127.5 becomes 127.
    MapChannel(bitmap, access, [&](uint8_t v) { return static_cast<int32_t>(Trunc(equalised[v])); });
    std::array<int32_t, 256> closest{};
    for (int32_t i = 0; i < 256; ++i) {
        // closest[i] starts at 0 and moves only on a strictly smaller distance, so ties go to the
        // lowest level.
        double best = std::fabs(i - specified[0]);
        for (int32_t j = 1; j < 256; ++j) {
            const double distance = std::fabs(i - specified[j]);
            if (distance < best) {
                best = distance;
                closest[i] = j;
            }
        }
    }
    // Each equalised level is replaced by the level whose specified value lies nearest to it.
    MapChannel(bitmap, access, [&](uint8_t v) { return closest[v]; });
}

void MatchHistogram(TQkBitmap& reference, TQkBitmap& bitmap)
{
    if (reference.GetPixelFormat() != qk24RGB || reference.IsEmpty() || bitmap.IsEmpty())
        return;
    std::array<std::array<int64_t, 256>, 3> histograms{};
    for (int32_t y = 0; y < reference.GetHeight(); ++y) {
        const uint8_t* row = reference.GetScanline(y);
        for (int32_t x = 0; x < reference.GetWidth(); ++x)
            for (int32_t c = 0; c < 3; ++c)
                ++histograms[c][row[3 * x + c]];
    }
    // Using the reference's pixel count as the total makes each specified curve end at 255.
    const int64_t total = static_cast<int64_t>(reference.GetWidth()) * reference.GetHeight();
    for (int32_t c = 0; c < 3; ++c)
        SpecifyChannelHistogram(bitmap, c, histograms[c], total);
}

void ReorderChannels(TQkBitmap& bitmap, const std::string& order, TObject* sender, const TQkProgressEvent& onProgress)
{
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    if (format != qk24RGB && format != qkRGB48)
        return;
    const int32_t sources[3] = {ChannelSource(order, 0), ChannelSource(order, 1), ChannelSource(order, 2)};
    const int32_t height = bitmap.GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap.GetScanline(y);
        if (format == qk24RGB)
            ReorderPixels(row, bitmap.GetWidth(), sources, false);
        else
            ReorderPixels(reinterpret_cast<uint16_t*>(row), bitmap.GetWidth(), sources, true);
        if (onProgress)
            onProgress(sender, static_cast<int32_t>(100LL * y / height));
    }
}

std::array<double, 4> CubicInterpolationWeights(double t)
{
    // t is the position past s0 toward s1, and the weights of s0, s1, s2 and previous are at
    // distances t, t - 1, t - 2 and t + 1. At t = 0.5 they are 0.625, 0.625, -0.125 and -0.125,
    // summing to 1; at t = 0 only s0 counts.
    return {CubicNear(std::fabs(t)), CubicNear(std::fabs(t - 1)), CubicFar(std::fabs(t - 2)),
            CubicFar(std::fabs(t + 1))};
}

double CubicInterpolate4(double previous, double s0, double s1, double s2, double t, double low, double high)
{
    const std::array<double, 4> weights = CubicInterpolationWeights(t);
    const double result = s0 * weights[0] + s1 * weights[1] + s2 * weights[2] + previous * weights[3];
    // The result is clamped to the range from low to high.
    if (result < low)
        return low;
    return result > high ? high : result;
}

void BuildBitExpansionTable()
{
    for (int32_t b = 0; b < 256; ++b)
        for (int32_t j = 0; j < 8; ++j) {
            // Bit j counts from the most significant bit: 0xA0 gives 255 in entries 0 to 2 and 6
            // to 8, and 0 elsewhere.
            const uint8_t value = (b & (0x80 >> j)) ? 255 : 0;
            std::fill_n(BitExpansionTable[b].begin() + 3 * j, 3, value);
        }
}
