#pragma once
// What the Windows bitmap and icon headers share: little-endian fields,
// reads that zero what the stream could not supply, resolutions and
// palettes.

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/core/bitmap/QkPixels.h"
#include "imaging/formats/QkByteOrder.h"

class TStream;
class TIOParamsVals;

// Reads `count` bytes; those past the stream's end become 0. Returns the
// number of bytes the stream supplied.
int64_t ReadZeroFilled(TStream& stream, void* buffer, int64_t count);

// Pixels per metre of a header as dots per inch (halves to even); the
// default resolution when that is not above 0.
int32_t DpiOfPixelsPerMetre(int32_t pixelsPerMetre, int32_t defaultDpi);
int32_t PixelsPerMetreOfDpi(int32_t dpi);

// The entries of a bitmap's colour table: the header's colours-used count,
// where 0 (or a count past 256) means every colour of 8 bits or fewer.
int32_t BmpPaletteCount(uint32_t coloursUsed, int32_t bitCount);
// `count` entries of `entrySize` bytes (blue, green, red first) become the
// parameters' ColorMap.
void ReadPaletteEntries(TStream& stream, TIOParamsVals& params, int32_t count, int32_t entrySize);
// How a one-bit image's palette reads: black then white as its bits are,
// white then black with its bits inverted, any two other colours through
// the palette. A palette of fewer than two entries reads black then white.
enum class TBmpBilevelPalette { BlackWhite, WhiteBlack, Colours };
TBmpBilevelPalette BilevelPaletteOf(std::span<const TRGBPixel> palette);
// A row of 1-bit (most significant bit first), 4-bit (high nibble first)
// or 8-bit indexes: as they are into a qk8p row, else through the palette
// into blue, green, red, an index beyond the palette giving black.
void ExpandIndexRow(const uint8_t* row, int32_t bits, int32_t width, std::span<const TRGBPixel> palette, bool native,
                    uint8_t* line);
