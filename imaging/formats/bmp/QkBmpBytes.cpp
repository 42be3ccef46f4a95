/*
 * Byte-level helpers for reading and writing BMP files. They cover stream reads that zero whatever
 * the stream did not supply, conversions between pixels per metre and dots per inch rounded half
 * to even, and reading and counting palettes. They also tell black-and-white palettes apart and
 * expand 1-, 4- or 8-bit index rows into indexes or palette colours.
 */
#include "imaging/formats/bmp/QkBmpBytes.h"

#include <algorithm>
#include <cstring>

#include "imaging/core/metadata/QkIOParams.h"
#include "platform/core/Streams.h"

int64_t ReadZeroFilled(TStream& stream, void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // A negative Read counts as nothing read; the result is the bytes actually read, though the
    // whole buffer is filled.
    const int64_t got = std::max<int64_t>(0, stream.Read(buffer, count));
    if (got < count)
        std::memset(static_cast<uint8_t*>(buffer) + got, 0, size_t(count - got));
    return got;
}

namespace {

// numerator / denominator to the nearest integer, halves to the even
// neighbour, exactly (a metre is 10000 / 254 inches).
int64_t DivideRounded(int64_t numerator, int64_t denominator)
{
    const bool negative = numerator < 0;
    const int64_t magnitude = negative ? -numerator : numerator;
    int64_t quotient = magnitude / denominator;
    const int64_t twiceRemainder = 2 * (magnitude % denominator);
    // Ties go to the even quotient: 5/2 stays 2 and 7/2 becomes 4. The magnitude is rounded before
    // the sign is restored, so -5/2 gives -2.
    if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 == 1))
        ++quotient;
    return negative ? -quotient : quotient;
}

} // namespace

int32_t DpiOfPixelsPerMetre(int32_t pixelsPerMetre, int32_t defaultDpi)
{
    // 3780 pixels a metre gives 960120 / 10000, rounded to 96 dpi; a result of 0 or less takes the
    // default.
    const int64_t dpi = DivideRounded(int64_t(pixelsPerMetre) * 254, 10000);
    return dpi > 0 ? static_cast<int32_t>(dpi) : defaultDpi;
}

// 96 dpi gives 960000 / 254, remainder 134; twice that exceeds 254, so it rounds up to 3780.
int32_t PixelsPerMetreOfDpi(int32_t dpi) { return static_cast<int32_t>(DivideRounded(int64_t(dpi) * 10000, 254)); }

void ReadPaletteEntries(TStream& stream, TIOParamsVals& params, int32_t count, int32_t entrySize)
{
    std::vector<uint8_t> bytes(size_t(count) * size_t(entrySize));
    ReadZeroFilled(stream, bytes.data(), int64_t(bytes.size()));
    params.ColorMap.resize(size_t(count));
    for (size_t i = 0; i < size_t(count); ++i) {
        const uint8_t* entry = bytes.data() + i * size_t(entrySize);
        // Only the first three bytes of each entry are used, so 3- and 4-byte entries both work; a
        // short stream leaves zeroed entries.
        params.ColorMap[i] = TRGBPixel{entry[0], entry[1], entry[2]};
    }
    params.ColorMapCount = count;
}

int32_t BmpPaletteCount(uint32_t coloursUsed, int32_t bitCount)
{
    // Counts above 256 are treated as unset; unset with 1 to 8 bits gives the full palette (4 bits
    // gives 16), otherwise 0.
    if (coloursUsed > 256)
        coloursUsed = 0;
    if (coloursUsed == 0 && bitCount >= 1 && bitCount <= 8)
        return 1 << bitCount;
    return int32_t(coloursUsed);
}

TBmpBilevelPalette BilevelPaletteOf(std::span<const TRGBPixel> palette)
{
    constexpr TRGBPixel black{0, 0, 0};
    constexpr TRGBPixel white{255, 255, 255};
    // A palette of fewer than two entries counts as black then white.
    if (palette.size() < 2 || (SameRGBPixel(palette[0], black) && SameRGBPixel(palette[1], white)))
        return TBmpBilevelPalette::BlackWhite;
    if (SameRGBPixel(palette[0], white) && SameRGBPixel(palette[1], black))
        return TBmpBilevelPalette::WhiteBlack;
    return TBmpBilevelPalette::Colours;
}

namespace {

uint8_t IndexAt(const uint8_t* row, int32_t bits, int32_t x)
{
    switch (bits) {
    // The most significant bit comes first: x = 9 reads byte 1, shifted right by 6. In 4-bit rows,
    // even x reads the high nibble.
    case 1: return uint8_t(row[x / 8] >> (7 - x % 8) & 1);
    case 4: return uint8_t(row[x / 2] >> (x % 2 ? 0 : 4) & 0xF);
    default: return row[x];
    }
}

} // namespace

void ExpandIndexRow(const uint8_t* row, int32_t bits, int32_t width, std::span<const TRGBPixel> palette, bool native,
                    uint8_t* line)
{
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t index = IndexAt(row, bits, x);
        if (native) {
            line[x] = index;
            continue;
        }
        // An index past the palette gives a default-constructed colour.
        const TRGBPixel colour = index < palette.size() ? palette[index] : TRGBPixel{};
        std::memcpy(line + 3 * x, &colour, 3);
    }
}
