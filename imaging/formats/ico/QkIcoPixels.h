#pragma once
// The part of an icon or cursor image after the directory: the 40-byte
// header, the palette, the colour rows and the AND rows.

#include <cstdint>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/formats/QkFormatRows.h"

struct TQkIcoInfoHeader {
    int32_t Width = 0;
    // Twice the image's height: colour rows and AND rows.
    int32_t Height = 0;
    int32_t BitCount = 0;
    int32_t PixelsPerMetreX = 0;
    int32_t PixelsPerMetreY = 0;
    // The colour table's entries as the header counts them (0: all).
    uint32_t ColoursUsed = 0;
    // The image is a PNG stream, whose start the stream is back at.
    bool Png = false;
};
TQkIcoInfoHeader ReadIcoInfoHeader(TStream& stream);
// The entries of the colour table before the rows: the header's count, as
// in a bitmap file, whatever the directory entry says; none above 8 bits.
int32_t IcoPaletteCount(const TQkIcoInfoHeader& header, int32_t bits);
// An image stored as PNG, through the PNG filter; a parameters-only read
// reads the PNG's header and the chunks before its data.
void ReadIcoPngImage(TQkReadRequest& request);

// What the reader decided from the directory and the header.
struct TQkIcoLayout {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bits = 0;
    // Palette entries to read; 0 frees the palette.
    int32_t PaletteCount = 0;
    TQkPixelFormat Format = qk24RGB;
    // The format of a one-bit image whose palette is not black and white,
    // which is read through it as a deeper indexed image is.
    TQkPixelFormat IndexedFormat = qk24RGB;
    TRGBPixel Background;
    // An opaque mask is dropped (icons) or kept (cursors).
    bool DropOpaqueMask = true;
};
// Reads the palette and sets the size parameters; then, unless ParamsOnly,
// the pixels and the AND mask. A one-bit image of white then black keeps
// the bilevel format with its bits inverted. Sets Aborting for a size
// beyond the decode limit, a bit count without pixels, or colour rows too
// short to fill a real part of the image.
void ReadIcoBody(TQkReadRequest& request, const TQkIcoLayout& layout);
// The file holds `count` images, an entry each, as ImageMagick counts them.
void SetIcoImageCount(TQkReadRequest& request, int32_t count);
// The header's resolution, or the default one.
void SetIcoDpi(TIOParamsVals& params, const TQkIcoInfoHeader& header);
