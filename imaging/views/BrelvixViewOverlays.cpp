// What the view draws over its layers: the layer box and its grips, the
// shading around a layer, the selection's fill or outer tint, the pixel grid
// and the version banner.

#include <algorithm>
#include <cstring>

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/render/QkCanvas.h"
#include "imaging/views/BrelvixView.h"
#include "platform/core/Types.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

namespace {

// Any non-zero angle counts as rotated, so the box is drawn from the layer's corner points rather
// than its axis-aligned screen rectangle.
bool IsRotated(const TQkLayer& layer) { return layer.Angle() != 0; }

} // namespace

std::string TBrelvixView::BrelvixVersion() const { return LibraryVersion; }

void TBrelvixView::DrawLayerOverlays(TQkBitmap& dest, int32_t index)
{
    // Only the current layer gets its box, grips and rotation grip. Its box shows only while
    // layers can be moved or resized. Any other layer's box shows only with ShowAllLayerBoxes.
    TQkLayer& layer = Layer(index);
    if (layer.ShowBox) {
        if (index == currentLayer_) {
            if (mouseInteract_.Contains(miMoveLayers) || mouseInteract_.Contains(miResizeLayers))
                DrawLayerBox(dest, index);
            if (mouseInteract_.Contains(miResizeLayers) && !layer.Locked)
                DrawLayerGrips(dest, index);
            if (mouseInteract_.Contains(miRotateLayers))
                DrawRotationCenterGrip(dest, index);
        } else if (ShowAllLayerBoxes) {
            DrawLayerBox(dest, index);
        }
    }
    // Shading is keyed to the current layer alone, whatever its ShowBox setting.
    if (index == currentLayer_ && layer.ShadeOutside)
        ShadeOutsideLayer(dest, index);
}

void TBrelvixView::DrawLayerBox(TQkBitmap& bitmap, int32_t index)
{
    TBitmap& target = *bitmap.GetVclBitmap();
    // A handler takes over the box entirely; the pen and shape below are then not used.
    if (OnDrawLayerBox) {
        OnDrawLayerBox(this, &target, index);
        return;
    }
    TQkLayer& layer = Layer(index);
    TCanvas& canvas = *target.Canvas();
    canvas.Pen()->Assign(layerBoxPen_.get());
    // A clear brush makes Rectangle and Polygon draw only the outline, leaving the layer's pixels
    // visible.
    canvas.Brush()->SetStyle(bsClear);
    if (IsRotated(layer))
        canvas.Polygon({layer.Corners.begin(), layer.Corners.end()});
    else
        canvas.Rectangle(layer.ScreenRect.Left, layer.ScreenRect.Top, layer.ScreenRect.Right, layer.ScreenRect.Bottom);
}

std::array<TRect, 9> TBrelvixView::GetLayerGripRects(int32_t index)
{
    // Nine rectangles come back. DrawRotationCenterGrip draws index 8 as the rotation centre.
    return TQkViewLayerDrag::GripRects(Layer(index), LayerGripHalfSize);
}

TQkGrip TBrelvixView::FindLayerGripAt(int32_t x, int32_t y)
{
    // With no valid current layer there is nothing to hit.
    if (currentLayer_ < 0 || currentLayer_ >= GetLayerCount())
        return TQkGrip::qkNone;
    // The rotation grip can be hit only while rotating layers is enabled.
    return TQkViewLayerDrag::GripAt(Layer(currentLayer_), LayerGripHalfSize, x, y,
                                    mouseInteract_.Contains(miRotateLayers));
}

namespace {

// The grips' pen and brush on an anti-aliased canvas.
void StyleGripCanvas(TQkCanvas& canvas, TColor outline, TColor fill, TBrushStyle fillStyle)
{
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetMode(pmCopy);
    canvas.Pen().SetColor(outline);
    canvas.Pen().SetWidth(1);
    canvas.Brush().SetColor(fill);
    canvas.Brush().SetStyle(fillStyle);
}

} // namespace

void TBrelvixView::DrawLayerGrips(TQkBitmap& bitmap, int32_t index)
{
    TBitmap& target = *bitmap.GetVclBitmap();
    const std::array<TRect, 9> rects = GetLayerGripRects(index);
    if (OnDrawLayerGrip) {
        // The handler is called once per rectangle, all nine included, with each one's index.
        for (size_t i = 0; i < rects.size(); ++i)
            OnDrawLayerGrip(this, &target, index, static_cast<int32_t>(i), rects[i]);
        return;
    }
    TQkCanvas canvas(*target.Canvas(), true, true);
    StyleGripCanvas(canvas, LayerGripOutlineColor, LayerGripFillColor, LayerGripFillStyle);
    // Only the first eight are drawn here; the ninth belongs to DrawRotationCenterGrip.
    for (size_t i = 0; i < 8; ++i) {
        // Shape 0 gives square grips; any other value gives round ones.
        if (LayerGripShape == 0)
            canvas.RectangleRect(rects[i]);
        else
            canvas.EllipseRect(rects[i]);
    }
}

void TBrelvixView::DrawRotationCenterGrip(TQkBitmap& bitmap, int32_t index)
{
    TQkCanvas canvas(*bitmap.GetVclBitmap()->Canvas(), true, true);
    StyleGripCanvas(canvas, LayerGripOutlineColor, LayerGripFillColor, LayerGripFillStyle);
    canvas.EllipseRect(GetLayerGripRects(index)[8]);
}

void TBrelvixView::ShadeOutsideLayer(TQkBitmap& bitmap, int32_t index)
{
    const TRect& s = Layer(index).ScreenRect;
    // Pixels are three bytes each. Only every other pixel, where row plus column is even, is
    // shaded, which gives a checker pattern. The comparisons are strict, so with Left 10 and Right
    // 20, columns 10 through 20 stay untouched.
    for (int32_t r = 0; r < bitmap.GetHeight(); ++r) {
        uint8_t* row = bitmap.GetScanline(r);
        for (int32_t c = 0; c < bitmap.GetWidth(); ++c)
            if ((c < s.Left || c > s.Right || r < s.Top || r > s.Bottom) && (r + c) % 2 == 0)
                std::memset(row + 3 * c, 97, 3);
    }
}

void TBrelvixView::DrawSelectionOverlay(TQkBitmap& bitmap)
{
    // The overlay needs buffer drawing on, an existing selection and the selection shown.
    if (!DrawSelectionOnBuffer || !selection_.Selected() || !SelectionVisible())
        return;
    TPoint at;
    // The sampling maps the selection mask onto this bitmap, and `at` receives the mask's
    // placement.
    const TQkMaskSampling sampling = SelectionSampling(Rect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), at);
    // Fill and outer tint are independent options, so both may be applied.
    if (SelectionOptions.Contains(qksoFilled))
        selection_.Mask().DrawInverted(bitmap, at, sampling);
    if (SelectionOptions.Contains(qksoMarkOuter))
        selection_.Mask().ShadeOutside(bitmap, at, OuterTintColor, OuterTintOpacity, sampling);
}

// The lines fall where the mouse passes from one of the current layer's
// pixels to the next.
void TBrelvixView::DrawPixelGrid(TQkBitmap& bitmap)
{
    TQkLayer& layer = Layer(currentLayer_);
    TQkBitmap& image = *GetImageBitmap();
    // The grid appears once either zoom reaches GridMinZoom. A one-pixel image gets none.
    if (!ShowPixelGrid || !layer.IsVisible || (ZoomX() < GridMinZoom && ZoomY() < GridMinZoom) ||
        (image.GetWidth() == 1 && image.GetHeight() == 1))
        return;
    const int32_t x = layer.DrawRect[0], y = layer.DrawRect[1], w = layer.DrawRect[2], h = layer.DrawRect[3];
    const TRect shown = layer.ShownDrawRect(Rect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
    // An empty drawn or source area, or none of it on screen, leaves nothing to grid.
    if (w <= 0 || h <= 0 || layer.SourceRect[2] <= 0 || layer.SourceRect[3] <= 0 || shown.Right <= shown.Left ||
        shown.Bottom <= shown.Top)
        return;
    TCanvas& canvas = *bitmap.GetVclBitmap()->Canvas();
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetWidth(1);
    // The not mode inverts what lies under each line, so the grid stays visible over any colours.
    canvas.Pen()->SetMode(pmNot);
    // Each boundary of the pixels drawn from `start` over `length` screen
    // pixels, the area's edges included, of those shown from `first` to
    // `last`.
    const auto boundaries = [](int32_t start, int32_t length, int32_t first, int32_t last, auto toBitmap, auto toScreen,
                               auto drawLine) {
        // The loop runs one column past the last shown one so the far edge of the last pixel gets
        // its line. For example, if screen 0..99 maps to columns 0..24, c runs 0..25.
        for (int32_t c = toBitmap(first); c <= toBitmap(last) + 1; ++c)
            drawLine(std::clamp(toScreen(c), start, start + length));
    };
    boundaries(
        x, w, shown.Left, shown.Right - 1, [&](int32_t v) { return layer.ScreenToBitmapX(v); },
        [&](int32_t c) { return layer.BitmapToScreenX(c); },
        [&](int32_t at) {
            canvas.MoveTo(at, shown.Top);
            canvas.LineTo(at, shown.Bottom);
        });
    boundaries(
        y, h, shown.Top, shown.Bottom - 1, [&](int32_t v) { return layer.ScreenToBitmapY(v); },
        [&](int32_t r) { return layer.BitmapToScreenY(r); },
        [&](int32_t at) {
            canvas.MoveTo(shown.Left, at);
            canvas.LineTo(shown.Right, at);
        });
    // A negative cell coordinate means no cell is highlighted.
    if (HighlightedCellX < 0 || HighlightedCellY < 0)
        return;
    TQkCanvas smooth(canvas, true, true);
    smooth.Pen().SetStyle(psSolid);
    smooth.Pen().SetMode(pmCopy);
    smooth.Pen().SetColor(clRed);
    smooth.Pen().SetWidth(2);
    smooth.Brush().SetStyle(bsClear);
    // The box runs from the cell's screen edge to the next cell's, so it frames exactly one image
    // pixel at the current zoom.
    smooth.RoundRect(layer.BitmapToScreenX(HighlightedCellX), layer.BitmapToScreenY(HighlightedCellY),
                     layer.BitmapToScreenX(HighlightedCellX + 1), layer.BitmapToScreenY(HighlightedCellY + 1), 5, 5);
}

void TBrelvixView::DrawVersionBanner()
{
    TCanvas& canvas = *Canvas();
    canvas.Font()->SetName("Arial");
    canvas.Font()->SetHeight(13);
    canvas.Font()->SetColor(clBlack);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(clWhite);
    const std::string text = "Brelvix Version " + BrelvixVersion();
    // Subtracting the text's size aligns the banner with the client area's bottom-right corner.
    canvas.TextOut(ClientWidth() - canvas.TextWidth(text), ClientHeight() - canvas.TextHeight(text), text);
}
