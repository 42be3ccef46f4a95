#pragma once
// Anti-aliased drawing through Cairo: a 32-bit scratch copy of part of a
// bitmap that Cairo draws on, copied back into the bitmap's rows on Commit,
// or, on a 32-bit bitmap whose fourth byte holds nothing, the bitmap's own
// rows.

#include "platform/gfx/Bitmap.h"

#include <vector>

#include <cairo.h>

enum TScratchAlpha {
    saOpaque, // the bitmap's pixels count as opaque; only colour returns
    saPremultiplied, // a 32-bit bitmap's alpha is premultiplied and returns too
    // A 32-bit bitmap's fourth byte holds nothing: Cairo draws on its rows in
    // place, with no copy to make or write back, and leaves the byte
    // undefined. Other bitmaps count as saOpaque.
    saUnused
};

// Cairo holds no surface wider or taller than this.
constexpr int32_t CairoSurfaceSide = 32767;
// Pixels of one scratch surface (16 MB): a scratch copy of a whole
// panorama would take gigabytes.
constexpr int64_t ScratchBandPixels = int64_t{1} << 22;

// The tiles a large area is drawn in, from the top or the left. Cairo
// rasterises a shape cut off at a surface's top or bottom exactly as on a
// taller surface, but not one cut off at its sides: the tiles are bands as
// wide as the area, as many rows as `bandPixels` allows, so that joins are
// exact. An area wider than a surface is drawn transposed, in bands as tall
// as the area, when its height fits; past both, bands are a surface wide.
struct TScratchTiling {
    bool Transposed = false;
    std::vector<TRect> Tiles;
};
TScratchTiling ScratchTiles(const TRect& area, int64_t bandPixels = ScratchBandPixels);

class TCairoScratch {
public:
    // The area is clipped to the bitmap; an empty area gives a 1 x 1
    // surface that Commit leaves alone. A surface Cairo finds no memory for
    // raises EOutOfMemory; one it cannot make at all (a side past its
    // limit), EInvalidGraphicOperation. A transposed surface holds the
    // area's columns as its rows, and is never drawn in place.
    TCairoScratch(TBitmap& target, const TRect& area, TScratchAlpha alpha = saOpaque, bool transposed = false);
    ~TCairoScratch();
    TCairoScratch(const TCairoScratch&) = delete;
    TCairoScratch& operator=(const TCairoScratch&) = delete;

    // (0, 0) is the area's top-left pixel corner; a transposed surface
    // swaps x and y beneath, in the context's matrix.
    cairo_t* Context() const { return context_; }
    // Writes the drawn pixels back (converted to the bitmap's format). What
    // is drawn in place is in the bitmap already; an uncommitted copy is
    // dropped.
    void Commit();

private:
    // Fills the scratch surface from the bitmap's area.
    void CopyIn();
    // The surface's pixel for the area's pixel (x, y), from its top-left.
    uint32_t& SurfacePixel(int32_t x, int32_t y) const;

    TBitmap& target_;
    TRect area_;
    TScratchAlpha alpha_;
    bool transposed_;
    bool inPlace_;
    cairo_surface_t* surface_ = nullptr;
    uint8_t* pixels_ = nullptr;
    ptrdiff_t stride_ = 0;
    cairo_t* context_ = nullptr;
};
