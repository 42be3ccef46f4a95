// Lens layers: a layer whose bitmap shows, magnified, what lies beneath its
// centre, either the picture composed so far or layer 0's own pixels.

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/views/BrelvixView.h"
#include "platform/core/Types.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

namespace {

// The lens's outline: opaque inside the ellipse that fills the bitmap.
void ShapeLens(TQkBitmap& bitmap, uint8_t shape)
{
    // A shape of 1 gives an ellipse; any other value makes the whole lens opaque.
    TQkBitmap& alpha = *bitmap.GetAlphaChannel();
    if (shape != 1) {
        alpha.Fill(255);
        return;
    }
    // The alpha moves to a TBitmap store so its canvas can draw a white ellipse on the cleared
    // channel.
    alpha.SetLocation(qkTBitmap);
    alpha.Fill(0);
    alpha.SetFull(false);
    TCanvas& canvas = *alpha.GetCanvas();
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(clWhite);
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetColor(clWhite);
    canvas.Ellipse(0, 0, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1);
}

} // namespace

void TBrelvixView::PrepareLens(TQkBitmap& dest, TQkLayer& layer, TResampleFilter filter)
{
    // Layer 0, and a layer whose LensRate is below 1, are never used as a lens.
    if (&layer == layers_[0].get() || layer.LensRate < 1)
        return;
    TQkBitmap& bitmap = *layer.Bitmap();
    // Unless MagnifierResizing is set, the lens bitmap takes the layer's display size, filled with
    // the background.
    if (!MagnifierResizing && layer.DisplayWidth > 0 && layer.DisplayHeight > 0 &&
        (bitmap.GetWidth() != layer.DisplayWidth || bitmap.GetHeight() != layer.DisplayHeight))
        bitmap.Resize(layer.DisplayWidth, layer.DisplayHeight, bitmap.ColorFillValue(Background()), -1, 0, 0);
    const int32_t bw = bitmap.GetWidth();
    const int32_t bh = bitmap.GetHeight();
    // The screen area grows with the zoom and shrinks with the rate: a 200-pixel-wide lens at rate
    // 4 covers 50 screen pixels at 100 % zoom and 100 at 200 %.
    const int32_t sw = static_cast<int32_t>(Trunc(bw / (layer.LensRate / (ZoomX() / 100))));
    const int32_t sh = static_cast<int32_t>(Trunc(bh / (layer.LensRate / (ZoomY() / 100))));
    // cx and cy are the screen point under the lens's centre.
    const int32_t cx = BitmapToScreenX(layer.Left) + static_cast<int32_t>(Trunc(bw * ZoomX() / 100 / 2));
    const int32_t cy = BitmapToScreenY(layer.Top) + static_cast<int32_t>(Trunc(bh * ZoomY() / 100 / 2));
    // An odd size puts the extra pixel on the right and bottom: with sw 51 the area runs from
    // cx−25 to cx+26.
    const TRect area{cx - sw / 2, cy - sh / 2, cx + sw - sw / 2, cy + sh - sh / 2};
    // The lens shows the screen or the image in 24 bits, whatever the layer
    // held; a TBitmap store holds those.
    RequireRoom(bitmap.SetPixelFormat(qk24RGB));
    // Source 1 copies the screen picture from `dest`; any other source resamples layer 0's pixels.
    if (layer.LensSource == 1) {
        if (TCanvas* canvas = bitmap.GetCanvas())
            canvas->StretchBlt(0, 0, bw, bh, dest.GetVclBitmap()->Canvas(), area.Left, area.Top, area.Right - area.Left,
                               area.Bottom - area.Top, SRCCOPY);
    } else {
        TQkBitmap& base = *layers_[0]->Bitmap();
        const int32_t left = ScreenToBitmapX(area.Left);
        const int32_t top = ScreenToBitmapY(area.Top);
        const int32_t w = ScreenToBitmapX(area.Right) - left + 1;
        const int32_t h = ScreenToBitmapY(area.Bottom) - top + 1;
        // Only an area lying fully inside layer 0 is rendered; otherwise the lens keeps what it
        // showed before.
        if (top >= 0 && left >= 0 && left < base.GetWidth() - w && top < base.GetHeight() - h && w < base.GetWidth() &&
            h < base.GetHeight()) {
            bitmap.Fill(0);
            RenderToTQkBitmap(base, bitmap, {0, 0, bw, bh}, {left, top, w, h}, 255, filter, 0);
        }
    }
    // The outline is applied last, after the pixels, so it covers whatever was copied.
    ShapeLens(bitmap, layer.LensShape);
}
