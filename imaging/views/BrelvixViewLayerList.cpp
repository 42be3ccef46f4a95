// The view's layer list: which layer is current, adding and removing
// layers, the hit tests over them and showing a bitmap that belongs to
// someone else.

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/render/QkGeometry.h"
#include "imaging/core/transitions/QkTransitions.h"
#include "imaging/views/BrelvixView.h"

// Keeps the view's layer stack in layers_, where layer 0 is the image itself and currentLayer_
// selects the layer whose bitmap GetImageBitmap returns and on which the clearing methods act.
// Adding, removing and attaching change that stack or the current index, and most of them then go
// through MakeCurrent or SyncLayers, the bitmap change handlers and Update, so the view redraws
// the new state. The hit tests walk the stack from the top down, so an upper layer wins over the
// ones it covers. ClearImage and ResetImage fill the current bitmap with the background colour,
// ResetImage after shrinking it to one pixel.
TQkBitmap* TBrelvixView::GetImageBitmap() { return layers_[static_cast<size_t>(currentLayer_)]->Bitmap(); }

// Takes ownership of the bitmap and puts its layer on top without making it current; with three
// layers the new one is index 3.
int32_t TBrelvixView::AddLayer(std::unique_ptr<TQkBitmap> bitmap)
{
    layers_.push_back(std::make_unique<TQkLayer>(&geometry_, std::move(bitmap)));
    return GetLayerCount() - 1;
}

int32_t TBrelvixView::AddLayer()
{
    auto layer = std::make_unique<TQkLayer>(&geometry_, GetImageBitmap());
    // When the new layer's bitmap and the current image differ in being empty, the layer is
    // dropped and -1 returned, with the stack and current layer unchanged.
    if (layer->Bitmap()->IsEmpty() != GetImageBitmap()->IsEmpty())
        return -1;
    layers_.push_back(std::move(layer));
    const int32_t index = GetLayerCount() - 1;
    // Once the new layer is current, ClearImage works on its bitmap, so the new top layer starts
    // filled with the background and with no alpha.
    SetCurrentLayer(index);
    ClearImage();
    return index;
}

void TBrelvixView::SetCurrentLayer(int32_t index)
{
    // An out-of-range or already-current index does nothing, so no selection is carried and no
    // handler fires.
    if (index < 0 || index >= GetLayerCount() || index == currentLayer_)
        return;
    MakeCurrent(index);
}

// The first selectable layer from `index` down becomes current, and the
// selection moves onto it.
void TBrelvixView::MakeCurrent(int32_t index)
{
    // The selection is pushed before the current layer changes and popped after SyncLayers, so it
    // moves onto the new layer.
    const bool carrySelection = Selected();
    if (carrySelection)
        PushSelection();
    // Layer 0 ends the walk even when it is not selectable: with layers 3 and 2 both unselectable,
    // asking for 3 makes layer 1 current if it is selectable, and otherwise layer 0.
    if (SelectableCheck)
        while (index > 0 && !Layer(index).Selectable)
            --index;
    currentLayer_ = index;
    SyncLayers();
    if (carrySelection)
        PopSelection(true, 2);
    CallBitmapChangeHandlers();
    Update();
}

void TBrelvixView::RemoveLayer(int32_t index)
{
    // Layer 0 is the image itself and always stays.
    if (GetLayerCount() < 2 || index <= 0 || index >= GetLayerCount())
        return;
    int32_t removed = 1;
    // A layer just above flagged MaskOfPrevious goes with the removed one; it is erased first so
    // that `index` still names the right element.
    if (index + 1 < GetLayerCount() && Layer(index + 1).MaskOfPrevious) {
        layers_.erase(layers_.begin() + index + 1);
        removed = 2;
    }
    layers_.erase(layers_.begin() + index);
    const int32_t old = currentLayer_;
    int32_t target = old;
    // With 5 layers, removing 2 with a mask at 3 leaves 3 layers: a current 3 becomes 2 (min of 2
    // and 2), a current 4 becomes 2, and a current 1 stays.
    if (old >= index && old < index + removed)
        target = std::min(index, GetLayerCount() - 1);
    else if (old > index)
        target = old - removed;
    // The removed layers may have held the image: a valid one first.
    currentLayer_ = std::clamp(target, 0, GetLayerCount() - 1);
    // MakeCurrent runs even when the index is unchanged, since the layer under it may now be a
    // different one.
    MakeCurrent(currentLayer_);
}

void TBrelvixView::RemoveAllLayers()
{
    // Needs layer 0 to exist; everything above it is dropped.
    layers_.erase(layers_.begin() + 1, layers_.end());
    currentLayer_ = 0;
    MakeCurrent(0);
    TQkLayer& base = Layer(0);
    // Layer 0 is reset, boxless and locked, then cleared to the background.
    base.SetDefaults();
    base.ShowBox = false;
    base.Locked = true;
    ClearImage();
}

int32_t TBrelvixView::FindLayerAt(int32_t x, int32_t y, bool selectableOnly)
{
    // The scan goes from the top, so the topmost layer holding the point is returned, and -1 when
    // none does; the rectangle test includes its right and bottom edges.
    for (int32_t i = GetLayerCount() - 1; i >= 0; --i) {
        TQkLayer& layer = Layer(i);
        const TRect& r = layer.ScreenRect;
        if (!layer.IsVisible || (selectableOnly && SelectableCheck && !layer.Selectable) || x < r.Left || x > r.Right ||
            y < r.Top || y > r.Bottom)
            continue;
        TQkBitmap& bitmap = *layer.Bitmap();
        // A layer without alpha, or any layer when transparent layers are selectable, is hit
        // anywhere inside its rectangle.
        if (!bitmap.HasAlphaChannel() || SelectionOptions.Contains(qksoSelectTranspLayers))
            return i;
        // The bitmap point is clamped into the bitmap, so a point on the rectangle's edge reads
        // the last column or row; an empty bitmap never counts as hit.
        const int32_t bx = std::clamp(layer.ScreenToBitmapX(x), 0, std::max(bitmap.GetWidth() - 1, 0));
        const int32_t by = std::clamp(layer.ScreenToBitmapY(y), 0, std::max(bitmap.GetHeight() - 1, 0));
        if (!bitmap.IsEmpty() && bitmap.GetAlpha(bx, by) != 0)
            return i;
    }
    return -1;
}

bool TBrelvixView::IsPointInLayer(int32_t x, int32_t y, int32_t index)
{
    if (index < 0 || index >= GetLayerCount() || !Layer(index).IsVisible)
        return false;
    TQkLayer& layer = Layer(index);
    // A rotated layer is tested against its corner polygon, since its ScreenRect is only the
    // bounding box.
    if (layer.Angle() != 0)
        return PointInPolygon(x, y, {layer.Corners.begin(), layer.Corners.end()});
    const TRect& r = layer.ScreenRect;
    return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}

void TBrelvixView::AttachBitmap(TQkBitmap* bitmap)
{
    TQkLayer& layer = Layer(currentLayer_);
    // A given bitmap is shown by the layer and stays owned outside it; null makes the layer own a
    // new bitmap, in a TBitmap store in legacy mode and in memory otherwise.
    if (bitmap)
        layer.ShowOutsideBitmap(bitmap);
    else
        layer.OwnNewBitmap(legacyBitmap_ ? qkTBitmap : qkMemory);
    SyncLayers();
    CallBitmapChangeHandlers();
    Update();
}

void TBrelvixView::ClearImage()
{
    TQkBitmap& image = *GetImageBitmap();
    // Fill and alpha removal both use the background colour, so transparent areas become that
    // colour too.
    image.Fill(image.ColorFillValue(Background()));
    image.RemoveAlphaChannel(false, Background());
    Update();
}

void TBrelvixView::ResetImage()
{
    // A running transition would paint its frames over the cleared image.
    if (transitions_)
        transitions_->Stop();
    TQkBitmap& image = *GetImageBitmap();
    // Without room for its one pixel the image is left empty, cleared too.
    if (image.Allocate(1, 1, image.IsEmpty() ? qk24RGB : image.GetPixelFormat()))
        ClearImage();
    else
        Update();
}
