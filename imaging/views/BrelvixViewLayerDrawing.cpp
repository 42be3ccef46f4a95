// Drawing one layer into the composed picture: its mask, its place on the
// screen (through the coordinate tables when it covers the image, else by
// its own rectangle, rotated when it is turned) and its overlays.

#include "imaging/core/QkTurnedLayer.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/render/QkBlendRows.h"
#include "imaging/core/render/QkRenderGeometry.h"
#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/QkViewArithmetic.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/Types.h"

namespace {

// A temporary mask that lets all of a layer through: with outside mode 1 it
// still fades the parts beyond layer 0.
std::unique_ptr<TQkLayer> FullMaskFor(TQkLayer& layer)
{
    auto bitmap = std::make_unique<TQkBitmap>();
    RequireRoom(bitmap->Allocate(layer.Bitmap()->GetWidth(), layer.Bitmap()->GetHeight(), qk8g));
    bitmap->Fill(255);
    auto mask = std::make_unique<TQkLayer>(layer.View, std::move(bitmap));
    mask->Left = layer.Left;
    mask->Top = layer.Top;
    mask->DisplayWidth = layer.DisplayWidth;
    mask->DisplayHeight = layer.DisplayHeight;
    return mask;
}

// A mask row or column, as the mouse picks it, where it lies inside the
// mask's bitmap of `size` pixels; -1 outside.
int32_t MaskIndex(int32_t index, int32_t size) { return index >= 0 && index < size ? index : -1; }

} // namespace

void TBrelvixView::DropRenderCaches()
{
    rotatedCopies_.clear();
    for (std::unique_ptr<TQkLayer>& layer : layers_)
        layer->SubstituteAlpha.reset();
}

std::unique_ptr<TQkBitmap> TBrelvixView::MaskedAlpha(TQkLayer& layer, TQkLayer& mask)
{
    TQkBitmap& bitmap = *layer.Bitmap();
    TQkBitmap& maskBitmap = *mask.Bitmap();
    if (maskBitmap.HasAlphaChannel())
        maskBitmap.RemoveAlphaChannel(false, Background());
    RequireRoom(maskBitmap.SetPixelFormat(qk8g));
    const int32_t bw = bitmap.GetWidth();
    const int32_t bh = bitmap.GetHeight();
    auto alpha = std::make_unique<TQkBitmap>();
    RequireRoom(alpha->Allocate(bw, bh, qk8g));
    const int32_t mw = maskBitmap.GetWidth();
    const int32_t mh = maskBitmap.GetHeight();
    const int32_t mdw = mask.GetWidth();
    const int32_t mdh = mask.GetHeight();
    const bool fade = LayerOutsideMode == qkloTransparent;
    const uint8_t outside = static_cast<uint8_t>(std::min<uint32_t>(LayerOutsideValue, 255));
    const int32_t w0 = layers_[0]->Bitmap()->GetWidth();
    const int32_t h0 = layers_[0]->Bitmap()->GetHeight();
    // A mask of no size lets the layer through as it is.
    const bool noMask = mw == 0 || mh == 0 || mdw == 0 || mdh == 0;
    TQkBitmap* own = bitmap.HasAlphaChannel() ? bitmap.GetAlphaChannel() : nullptr;
    for (int32_t y = 0; y < bh; ++y) {
        uint8_t* row = alpha->GetScanline(y);
        const int32_t iy = layer.BitmapToImageY(y);
        const int32_t my = noMask ? 0 : MaskIndex(mask.ImageToBitmapY(iy), mh);
        const uint8_t* ownRow = own ? own->GetScanline(y) : nullptr;
        for (int32_t x = 0; x < bw; ++x) {
            const uint8_t ownAlpha = ownRow ? ownRow[x] : 255;
            const int32_t ix = layer.BitmapToImageX(x);
            uint8_t value = 255;
            if (!noMask) {
                const int32_t mx = MaskIndex(mask.ImageToBitmapX(ix), mw);
                value = mx < 0 || my < 0 ? 0 : maskBitmap.GetScanline(my)[mx];
            }
            if (fade && (ix < 0 || ix > w0 || iy < 0 || iy > h0))
                value = outside;
            // The mask weighs the layer's alpha as its opacity does: a soft
            // edge under a soft mask fades by both.
            row[x] = AlphaProduct(ownAlpha, value);
        }
    }
    return alpha;
}

TQkRotatedLayerCopy& TBrelvixView::RotatedLayerCopy(TQkLayer& layer)
{
    for (std::unique_ptr<TQkRotatedLayerCopy>& copy : rotatedCopies_)
        if (copy->Matches(layer))
            return *copy;
    std::erase_if(rotatedCopies_,
                  [&](const std::unique_ptr<TQkRotatedLayerCopy>& copy) { return copy->Layer == &layer; });
    TQkBitmap& source = *layer.Bitmap();
    const int32_t dw = layer.GetWidth();
    const int32_t dh = layer.GetHeight();
    std::unique_ptr<TQkBitmap> rotated = TurnedPicture(source, dw, dh, layer.Angle());
    RequireRoom(rotated != nullptr);
    std::vector<TQkAlphaRun> runs;
    if (rotated->HasAlphaChannel()) {
        TQkBitmap& alpha = *rotated->GetAlphaChannel();
        for (int32_t row = 0; row < alpha.GetHeight(); ++row)
            runs.push_back(FindAlphaRun(alpha.GetScanline(row), alpha.GetWidth()));
    }
    auto copy = std::make_unique<TQkRotatedLayerCopy>();
    *copy =
        TQkRotatedLayerCopy{&layer,       &source,      source.GetWidth(),  source.GetHeight(), dw, dh, layer.Angle(),
                            layer.PivotX, layer.PivotY, std::move(rotated), std::move(runs)};
    rotatedCopies_.push_back(std::move(copy));
    return *rotatedCopies_.back();
}

void TBrelvixView::RenderLayer(TQkBitmap& dest, TQkRenderTables* destRows, const TRect* clipRect, int32_t index,
                               TLayerPass& pass)
{
    TQkLayer& layer = Layer(index);
    TQkBitmap& bitmap = *layer.Bitmap();
    if (geometry_.DisplayedWidth() == 0 || geometry_.DisplayedHeight() == 0)
        return;
    // A layer not drawn still takes its place at this layout, where the
    // overlays and the mouse look for it.
    if (!layer.IsVisible || (bitmap.GetWidth() < MinLayerSize && bitmap.GetHeight() < MinLayerSize)) {
        PlaceUndrawnLayer(layer);
        return;
    }
    std::unique_ptr<TQkLayer> temporaryMask;
    TQkLayer* mask = nullptr;
    if (index + 1 < GetLayerCount() && Layer(index + 1).MaskOfPrevious && !Layer(index + 1).MaskSwitchedOff &&
        !layer.MaskOfPrevious && layer.Angle() == 0) {
        mask = &Layer(index + 1);
    } else if (index > 0 && LayerOutsideMode == qkloTransparent) {
        temporaryMask = FullMaskFor(layer);
        mask = temporaryMask.get();
    }
    std::unique_ptr<TQkBitmap> realAlpha;
    if (mask) {
        if (!layer.SubstituteAlpha)
            layer.SubstituteAlpha = MaskedAlpha(layer, *mask);
        realAlpha = bitmap.DetachAlphaChannel();
        bitmap.AttachAlphaChannel(std::move(layer.SubstituteAlpha));
    }
    // The masked alpha is kept for the next rendering and the layer gets its
    // own back, however the drawing ends.
    const TScopeExit restoreAlpha([&] {
        if (!mask)
            return;
        layer.SubstituteAlpha = bitmap.DetachAlphaChannel();
        if (realAlpha)
            bitmap.AttachAlphaChannel(std::move(realAlpha));
    });
    if (pass.DrawBackground && pass.First)
        RenderBackgroundStep(dest, clipRect, &layer);
    TQkRenderOptions options;
    options.Clip = nullptr;
    options.UseAlpha = enableAlphaChannel_;
    options.Transparency = layer.OpacityValue;
    options.Operation = layer.BlendOperation;
    options.Filter = LayerFilter(layer);
    const TRect clip{0, 0, dest.GetWidth() - 1, dest.GetHeight() - 1};
    options.Clip = &clip;
    if (DrawnThroughTables(layer))
        RenderFastPath(dest, destRows, layer, options);
    else
        RenderGeneralPath(dest, destRows, layer, options);
    pass.Rendered.push_back(index);
    pass.First = false;
}

bool TBrelvixView::DrawnThroughTables(const TQkLayer& layer) const
{
    return SyncLayerSizes ||
        (GetLayerCount() == 1 && layer.Left == 0 && layer.Top == 0 && layer.DisplayWidth == 0 &&
         layer.DisplayHeight == 0);
}

namespace {

TQkRenderTables TablesOver(TQkRenderTables* destRows)
{
    TQkRenderTables tables;
    if (destRows)
        tables.Rows = destRows->Rows;
    return tables;
}

bool IsRunFrom(const std::vector<int32_t>& map, int32_t start)
{
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i] != start + static_cast<int32_t>(i))
            return false;
    return true;
}

// The source pixel under every view pixel that `area` draws, as the mouse
// maps it (columnOf, rowOf), limited to the source; left out when it is
// what the renderer draws without maps, a pixel for a pixel.
template <typename TColumnOf, typename TRowOf>
void MapAsTheMouse(TQkRenderTables& tables, const std::optional<TQkRenderArea>& area, TQkBitmap& source,
                   TColumnOf columnOf, TRowOf rowOf)
{
    if (!area)
        return;
    for (int32_t c = area->FirstColumn; c <= area->LastColumn; ++c)
        tables.Columns.push_back(std::clamp(columnOf(c), 0, source.GetWidth() - 1));
    for (int32_t r = area->FirstRow; r <= area->LastRow; ++r)
        tables.RowMap.push_back(std::clamp(rowOf(r), 0, source.GetHeight() - 1));
    if (area->OneToOne && IsRunFrom(tables.Columns, area->Source.X + area->FirstColumn - area->Destination.X) &&
        IsRunFrom(tables.RowMap, area->Source.Y + area->FirstRow - area->Destination.Y)) {
        tables.Columns.clear();
        tables.RowMap.clear();
    }
}

// A view coordinate whose image position rounds back to `at`.
template <typename ToScreen, typename ToBitmap>
int32_t CorrectedScreen(int32_t at, ToScreen toScreen, ToBitmap toBitmap)
{
    int32_t v = toScreen(at);
    const int32_t back = toBitmap(v);
    if (back < at)
        ++v;
    else if (back > at)
        --v;
    return v;
}

// While it lives, a turned layer stands as its turned box: the box's place
// and size are the layer's, and the layer's corners are where the view
// shows them. The layer's own placement comes back after.
class TTurnedBox {
public:
    TTurnedBox(const TBrelvixView& view, TQkLayer& layer)
        : layer_(layer), saved_{layer.DisplayWidth, layer.DisplayHeight, layer.Left, layer.Top}
    {
        const TQkLayerPlace place = LayerPlace(layer);
        layer.DisplayWidth = place.Box.Width();
        layer.DisplayHeight = place.Box.Height();
        layer.Left = place.Box.Left;
        layer.Top = place.Box.Top;
        // On the view pixels where the image pixels at the corners begin.
        for (size_t i = 0; i < place.Corners.size(); ++i)
            layer.Corners[i] = {view.BitmapToScreenX(place.Corners[i].X), view.BitmapToScreenY(place.Corners[i].Y)};
    }
    ~TTurnedBox()
    {
        layer_.DisplayWidth = saved_.DisplayWidth;
        layer_.DisplayHeight = saved_.DisplayHeight;
        layer_.Left = saved_.Left;
        layer_.Top = saved_.Top;
    }
    TTurnedBox(const TTurnedBox&) = delete;
    TTurnedBox& operator=(const TTurnedBox&) = delete;

private:
    struct TPlacement {
        int32_t DisplayWidth, DisplayHeight, Left, Top;
    };
    TQkLayer& layer_;
    const TPlacement saved_;
};

} // namespace

// The layer covers the image: it lies where the image is shown.
TBrelvixView::TLayerArea TBrelvixView::PlaceOverImage(TQkLayer& layer)
{
    const TQkViewGeometry& g = geometry_;
    const TLayerArea area{{g.OffsetX(), g.OffsetY(), g.DisplayedWidth(), g.DisplayedHeight()},
                          {g.VisibleX(), g.VisibleY(), g.VisibleWidth(), g.VisibleHeight()}};
    layer.ScreenRect =
        Rect(g.OffsetX(), g.OffsetY(), g.OffsetX() + g.DisplayedWidth(), g.OffsetY() + g.DisplayedHeight());
    layer.DrawRect = {area.Target.X, area.Target.Y, area.Target.Width, area.Target.Height};
    layer.SourceRect = {area.Source.X, area.Source.Y, area.Source.Width, area.Source.Height};
    return area;
}

// Columns and rows map through the view's own tables, so zoomed pixels
// land exactly where the hit tests find them.
void TBrelvixView::RenderFastPath(TQkBitmap& dest, TQkRenderTables* destRows, TQkLayer& layer,
                                  TQkRenderOptions& options)
{
    TQkBitmap& bitmap = *layer.Bitmap();
    const TLayerArea area = PlaceOverImage(layer);
    TQkRenderTables tables = TablesOver(destRows);
    MapAsTheMouse(
        tables,
        PlanRenderArea(dest.GetWidth(), dest.GetHeight(), bitmap.GetWidth(), bitmap.GetHeight(), area.Target,
                       area.Source, options.Clip),
        bitmap, [&](int32_t c) { return ScreenToBitmapX(c); }, [&](int32_t r) { return ScreenToBitmapY(r); });
    RenderToTQkBitmapEx(bitmap, dest, tables, area.Target, area.Source, options);
}

TBrelvixView::TLayerArea TBrelvixView::PlaceLayer(TQkLayer& layer, int32_t sourceWidth, int32_t sourceHeight)
{
    const auto toScreenX = [&](int32_t v) { return BitmapToScreenX(v); };
    const auto toBitmapX = [&](int32_t v) { return ScreenToBitmapX(v); };
    const auto toScreenY = [&](int32_t v) { return BitmapToScreenY(v); };
    const auto toBitmapY = [&](int32_t v) { return ScreenToBitmapY(v); };
    TLayerArea area;
    area.DisplayedWidth = layer.DisplayWidth != 0 ? layer.DisplayWidth : sourceWidth;
    area.DisplayedHeight = layer.DisplayHeight != 0 ? layer.DisplayHeight : sourceHeight;
    TQkRenderRect& target = area.Target;
    target.X = CorrectedScreen(layer.Left, toScreenX, toBitmapX);
    target.Y = CorrectedScreen(layer.Top, toScreenY, toBitmapY);
    target.Width = CorrectedScreen(layer.Left + area.DisplayedWidth, toScreenX, toBitmapX) - target.X;
    target.Height = CorrectedScreen(layer.Top + area.DisplayedHeight, toScreenY, toBitmapY) - target.Y;
    area.Source = {0, 0, sourceWidth, sourceHeight};
    layer.ScreenRect = Rect(target.X, target.Y, target.X + target.Width, target.Y + target.Height);
    if (layer.ClipToBackground)
        ClipLayerToBackground(layer, area);
    layer.DrawRect = {target.X, target.Y, target.Width, target.Height};
    layer.SourceRect = {area.Source.X, area.Source.Y, area.Source.Width, area.Source.Height};
    return area;
}

void TBrelvixView::PlaceUndrawnLayer(TQkLayer& layer)
{
    if (DrawnThroughTables(layer)) {
        PlaceOverImage(layer);
        return;
    }
    TQkBitmap& bitmap = *layer.Bitmap();
    if (layer.Angle() == 0) {
        PlaceLayer(layer, bitmap.GetWidth(), bitmap.GetHeight());
        return;
    }
    // The turned box, without turning the picture no one sees.
    const TTurnedBox turned(*this, layer);
    PlaceLayer(layer, layer.DisplayWidth, layer.DisplayHeight);
}

void TBrelvixView::RenderGeneralPath(TQkBitmap& dest, TQkRenderTables* destRows, TQkLayer& layer,
                                     TQkRenderOptions& options)
{
    TQkBitmap* bitmap = layer.Bitmap();
    // A turned layer is drawn as its turned box.
    std::optional<TTurnedBox> turned;
    if (layer.Angle() != 0) {
        TQkRotatedLayerCopy& copy = RotatedLayerCopy(layer);
        if (copy.Bitmap->IsEmpty()) {
            PlaceUndrawnLayer(layer);
            return;
        }
        bitmap = copy.Bitmap.get();
        options.AlphaRuns = &copy.AlphaRuns;
        turned.emplace(*this, layer);
    }
    if (layer.LensEnabled)
        PrepareLens(dest, layer, options.Filter);
    const TLayerArea area = PlaceLayer(layer, bitmap->GetWidth(), bitmap->GetHeight());
    TQkRenderTables tables = TablesOver(destRows);
    // Through the view's mapping and the layer's own scale, the layer's
    // place as it stands while drawn (a turned layer's is its turned box).
    MapAsTheMouse(
        tables,
        PlanRenderArea(dest.GetWidth(), dest.GetHeight(), bitmap->GetWidth(), bitmap->GetHeight(), area.Target,
                       area.Source, options.Clip),
        *bitmap,
        [&](int32_t c) {
            return TQkLayer::ShownPixel(ScreenToBitmapX(c), layer.Left, area.DisplayedWidth, bitmap->GetWidth());
        },
        [&](int32_t r) {
            return TQkLayer::ShownPixel(ScreenToBitmapY(r), layer.Top, area.DisplayedHeight, bitmap->GetHeight());
        });
    RenderToTQkBitmapEx(*bitmap, dest, tables, area.Target, area.Source, options);
}

// A layer that may not leave layer 0 is cut to it, its source with it.
void TBrelvixView::ClipLayerToBackground(TQkLayer& layer, TLayerArea& area)
{
    TQkRenderRect& target = area.Target;
    TQkRenderRect& source = area.Source;
    const int32_t sourceWidth = source.Width;
    const int32_t sourceHeight = source.Height;
    if (ScreenToBitmapX(target.X) < 0 && area.DisplayedWidth > 0) {
        source.X = SaturateToInt32(ScaleAlongAxis(-int64_t{layer.Left}, area.DisplayedWidth, sourceWidth));
        source.Width = sourceWidth - source.X;
        target.X = BitmapToScreenX(0);
        target.Width = BitmapToScreenX(layer.Left + area.DisplayedWidth) - target.X;
    }
    if (ScreenToBitmapY(target.Y) < 0 && area.DisplayedHeight > 0) {
        source.Y = SaturateToInt32(ScaleAlongAxis(-int64_t{layer.Top}, area.DisplayedHeight, sourceHeight));
        source.Height = sourceHeight - source.Y;
        target.Y = BitmapToScreenY(0);
        target.Height = BitmapToScreenY(layer.Top + area.DisplayedHeight) - target.Y;
    }
    const int32_t layer0Width = layers_[0]->Bitmap()->GetWidth();
    const int32_t layer0Height = layers_[0]->Bitmap()->GetHeight();
    const int32_t screenWidth = layer.ScreenRect.Right - layer.ScreenRect.Left;
    const int32_t screenHeight = layer.ScreenRect.Bottom - layer.ScreenRect.Top;
    if (layer0Width < ScreenToBitmapX(target.X + target.Width) && screenWidth > 0) {
        target.Width = BitmapToScreenX(layer0Width) - target.X;
        source.Width = SaturateToInt32(int64_t{sourceWidth} * target.Width / screenWidth);
    }
    if (layer0Height < ScreenToBitmapY(target.Y + target.Height) && screenHeight > 0) {
        target.Height = BitmapToScreenY(layer0Height) - target.Y;
        source.Height = SaturateToInt32(int64_t{sourceHeight} * target.Height / screenHeight);
    }
}
