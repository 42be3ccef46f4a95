#pragma once
// Decoding of a TIFF page's strips or tiles, chunky or in separate planes,
// into the bitmap the reader has allocated, row by row.

#include <cstdint>

#include "imaging/core/bitmap/QkBaseBitmap.h"
#include "imaging/core/support/QkLzwHooks.h"

struct TTiffPage;
class TTiffDirectory;
class TQkBitmap;
class TIOParamsVals;
struct TQkFilterProgress;

struct TTiffDecodeTarget {
    TQkBitmap& Bitmap;
    // The format the bitmap was allocated with (a TBitmap-held bitmap reports
    // qk8p as qk8g while its palette is the gray ramp).
    TQkPixelFormat Format;
    // The alpha channel's bitmap, or null.
    TQkBitmap* Alpha;
    TIOParamsVals& Params;
    TQkFilterProgress& Progress;
    TTiffLzwDecoder Lzw;
    // Holds an aborting flag (the reader supplies one when the caller did not).
    // -1 for the whole page, else the one tile that is the page.
    int32_t TileIndex = -1;
};

// Sets the aborting flag when the page cannot be decoded: a layout the
// converter does not know, a block index outside the offset arrays, or a
// codec failure.
void DecodeTiffPixels(const TTiffDirectory& directory, const TTiffPage& page, TTiffDecodeTarget& target);

// Whether the page's layout decodes into `format` and the first row of its
// first block (of the one tile when `tileIndex` is not -1) decodes in every
// plane: data that cannot give even that is refused before the page's image
// is allocated. JPEG blocks, which decode whole and apart from the image,
// are not tried.
bool TiffFirstRowDecodes(const TTiffDirectory& directory, const TTiffPage& page, TQkPixelFormat format,
                         const TTiffLzwDecoder& lzw, int32_t tileIndex);
