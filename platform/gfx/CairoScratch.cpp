/*
 * Lets Cairo draw on part of a TBitmap. ScratchTiles splits an area into tiles no larger than
 * CairoSurfaceSide on either side and roughly bandPixels in size; when only the height fits, the
 * tiles are full-height columns marked Transposed. TCairoScratch either wraps the rows of a 32-bit
 * target in place or creates its own ARGB32 surface and copies the area in. In that copy mode
 * drawing reaches the bitmap only when Commit() writes it back. The destructor frees the context
 * and the surface.
 */
#include "platform/gfx/CairoScratch.h"

#include <algorithm>

#include "platform/core/Exceptions.h"

namespace {

// Bands across `from`..`to`, each up to `step` long, as `band` makes them.
template <typename MakeBand>
void AddBands(std::vector<TRect>& tiles, int32_t from, int32_t to, int32_t step, MakeBand band)
{
    for (int32_t start = from; start < to; start += step)
        tiles.push_back(band(start, std::min(to, start + step)));
}

} // namespace

TScratchTiling ScratchTiles(const TRect& area, int64_t bandPixels)
{
    TScratchTiling tiling;
    if (IsRectEmpty(area))
        return tiling;
    const auto bandStep = [bandPixels](int32_t across) {
        // The band length is bandPixels divided by the side across, clamped to
        // 1..CairoSurfaceSide; for example 1,000,000 pixels across 500 gives bands 2000 long,
        // unless the side limit is smaller.
        return static_cast<int32_t>(std::clamp<int64_t>(bandPixels / across, 1, CairoSurfaceSide));
    };
    const int32_t width = area.Width(), height = area.Height();
    if (width <= CairoSurfaceSide) {
        AddBands(tiling.Tiles, area.Top, area.Bottom, bandStep(width), [&](int32_t top, int32_t bottom) {
            return TRect{area.Left, top, area.Right, bottom};
        });
    } else if (height <= CairoSurfaceSide) {
        // Each column's height, at most CairoSurfaceSide, becomes the surface width in a
        // transposed scratch.
        tiling.Transposed = true;
        AddBands(tiling.Tiles, area.Left, area.Right, bandStep(height), [&](int32_t left, int32_t right) {
            return TRect{left, area.Top, right, area.Bottom};
        });
    } else {
        // When both sides are too large, the area is cut into columns CairoSurfaceSide wide and
        // each column into bands.
        const int32_t step = bandStep(CairoSurfaceSide);
        for (int32_t left = area.Left; left < area.Right; left += CairoSurfaceSide) {
            const int32_t right = std::min(area.Right, left + CairoSurfaceSide);
            AddBands(tiling.Tiles, area.Top, area.Bottom, step, [&](int32_t top, int32_t bottom) {
                return TRect{left, top, right, bottom};
            });
        }
    }
    return tiling;
}

TCairoScratch::TCairoScratch(TBitmap& target, const TRect& area, TScratchAlpha alpha, bool transposed)
    : target_(target), area_(IntersectRect(area, Rect(0, 0, target.Width(), target.Height()))), alpha_(alpha),
      transposed_(transposed),
      inPlace_(alpha == saUnused && target.PixelFormat() == pf32bit && !transposed && !IsRectEmpty(area_))
{
    // An empty area still gets a 1 × 1 surface, so later Cairo calls have something to work on.
    const int32_t width = std::max(1, area_.Width()), height = std::max(1, area_.Height());
    if (inPlace_) {
        // Rows are stored bottom-up: the next row lies a stride lower.
        const TRasterSurface s = target_.Surface();
        // The start is the area's top row plus 4 bytes for each pixel to the left.
        surface_ = cairo_image_surface_create_for_data(s.Row(area_.Top) + 4 * static_cast<size_t>(area_.Left),
                                                       CAIRO_FORMAT_RGB24, width, height, -s.Stride);
    } else {
        // A transposed surface swaps width and height.
        surface_ = transposed_ ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, height, width)
                               : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    if (const cairo_status_t status = cairo_surface_status(surface_); status != CAIRO_STATUS_SUCCESS) {
        // The surface is destroyed here because a throwing constructor never runs the destructor.
        cairo_surface_destroy(surface_);
        if (status == CAIRO_STATUS_NO_MEMORY)
            throw EOutOfMemory("Out of memory for a drawing surface");
        throw EInvalidGraphicOperation("Cannot create a drawing surface");
    }
    if (!inPlace_)
        CopyIn();
    context_ = cairo_create(surface_);
    if (transposed_) {
        cairo_matrix_t swap;
        // This matrix swaps x and y, so drawing lands on the transposed surface.
        cairo_matrix_init(&swap, 0, 1, 1, 0, 0, 0);
        cairo_transform(context_, &swap);
    }
}

void TCairoScratch::CopyIn()
{
    pixels_ = cairo_image_surface_get_data(surface_);
    stride_ = cairo_image_surface_get_stride(surface_);
    const TRasterSurface s = target_.Surface();
    // Premultiplied alpha on a 32-bit target is copied raw; everything else becomes an opaque
    // colour.
    const bool keepAlpha = alpha_ == saPremultiplied && s.Bpp == 32;
    // The surface is flushed before its data is written directly and marked dirty afterwards, so
    // Cairo sees the new pixels.
    cairo_surface_flush(surface_);
    for (int32_t y = 0; y < area_.Height(); ++y) {
        const uint8_t* row = s.Row(area_.Top + y);
        for (int32_t x = 0; x < area_.Width(); ++x) {
            const uint32_t raw = ReadRaw(row, area_.Left + x, s.Bpp);
            if (keepAlpha) {
                SurfacePixel(x, y) = raw;
                continue;
            }
            const TColor c = RawToRgb(raw, s.Bpp, s.Palette);
            SurfacePixel(x, y) =
                0xFF000000u | (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
        }
    }
    cairo_surface_mark_dirty(surface_);
}

uint32_t& TCairoScratch::SurfacePixel(int32_t x, int32_t y) const
{
    const int32_t row = transposed_ ? x : y, column = transposed_ ? y : x;
    // In a transposed scratch, area pixel (x, y) is stored at row x, column y.
    return reinterpret_cast<uint32_t*>(pixels_ + row * stride_)[column];
}

TCairoScratch::~TCairoScratch()
{
    cairo_destroy(context_);
    cairo_surface_destroy(surface_);
}

void TCairoScratch::Commit()
{
    // An empty area has nothing to write back.
    if (IsRectEmpty(area_))
        return;
    cairo_surface_flush(surface_);
    // Drawing in place already changed the bitmap, so it is only marked modified.
    if (inPlace_) {
        target_.SetModified(true);
        return;
    }
    const TRasterSurface s = target_.Surface();
    const bool keepAlpha = alpha_ == saPremultiplied && s.Bpp == 32;
    for (int32_t y = 0; y < area_.Height(); ++y) {
        uint8_t* row = s.Row(area_.Top + y);
        for (int32_t x = 0; x < area_.Width(); ++x) {
            const uint32_t p = SurfacePixel(x, y);
            if (keepAlpha) {
                WriteRaw(row, area_.Left + x, 32, p);
                continue;
            }
            const TColor c = RGB(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p));
            uint32_t raw = RgbToRaw(c, s.Bpp, s.Palette);
            // The target's existing alpha byte is kept.
            if (s.Bpp == 32)
                raw |= ReadRaw(row, area_.Left + x, 32) & 0xFF000000u;
            WriteRaw(row, area_.Left + x, s.Bpp, raw);
        }
    }
    target_.SetModified(true);
}
