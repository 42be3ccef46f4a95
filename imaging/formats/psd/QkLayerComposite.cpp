#include "imaging/formats/psd/QkLayerComposite.h"

#include <algorithm>

#include "imaging/core/render/QkBlendRows.h"
#include "imaging/formats/psd/QkPreparedLayers.h"
#include "platform/core/Exceptions.h"
#include "platform/gfx/Geometry.h"

namespace {

// The canvas in the document's coordinates.
TRect Canvas(const TQkLayerRefs& layers)
{
    TRect canvas;
    for (size_t i = 0; i < layers.size(); ++i) {
        const IQkLayer& layer = *layers[i];
        if (i > 0 && layer.PsdBaseClipping())
            continue;
        canvas.Left = std::min(canvas.Left, layer.PosX());
        canvas.Top = std::min(canvas.Top, layer.PosY());
        canvas.Right = std::max(canvas.Right, layer.PosX() + layer.GetWidth());
        canvas.Bottom = std::max(canvas.Bottom, layer.PosY() + layer.GetHeight());
    }
    return canvas;
}

// A pixel of weight `weight` laid over the one below, both unmultiplied:
// the colour below counts as much as its own alpha lets through what lies
// over it.
void LayPixelOver(uint8_t* below, uint8_t& belowAlpha, const uint8_t* colour, uint8_t weight)
{
    if (weight == 0)
        return;
    const uint32_t own = uint32_t(weight) * 255;
    const uint32_t under = uint32_t(belowAlpha) * (255 - weight);
    const uint32_t total = own + under;
    for (int32_t c = 0; c < 3; ++c)
        below[c] = uint8_t((2 * (colour[c] * own + below[c] * under) + total) / (2 * total));
    belowAlpha = uint8_t((2 * total + 255) / 510);
}

class TComposer {
public:
    TComposer(const TQkLayerRefs& layers, TQkBitmap& dest) : layers_(layers), dest_(dest), canvas_(Canvas(layers))
    {
        if (!layers.empty())
            layerZero_ = {0, 0, layers.front()->GetWidth(), layers.front()->GetHeight()};
    }

    void Compose()
    {
        if (canvas_.Width() <= 0 || canvas_.Height() <= 0)
            return;
        if (!dest_.Allocate(canvas_.Width(), canvas_.Height(), qk24RGB) || !dest_.GetAlphaChannel())
            throw EOutOfMemory("Out of memory");
        dest_.Fill(0);
        dest_.GetAlphaChannel()->Fill(0);
        for (size_t i = 0; i < layers_.size(); ++i)
            if (HoldsPreparedLayer(layers_, i) && layers_[i]->Visible())
                LayOver(PrepareLayer(layers_, i, qk24RGB), i > 0 && layers_[i]->PsdBaseClipping());
        dest_.GetAlphaChannel()->UpdateFullAlphaFlag();
    }

private:
    void LayOver(const TPreparedLayer& layer, bool heldToLayerZero)
    {
        TQkBitmap& bitmap = *layer.Bitmap;
        TRect area = IntersectRect(
            canvas_, {layer.Left, layer.Top, layer.Left + bitmap.GetWidth(), layer.Top + bitmap.GetHeight()});
        if (heldToLayerZero)
            area = IntersectRect(area, layerZero_);
        const bool masked = layer.Mask && !layer.MaskDisabled;
        TQkBitmap* alpha = bitmap.HasAlphaChannel() ? bitmap.GetAlphaChannel() : nullptr;
        TQkBitmap& destAlpha = *dest_.GetAlphaChannel();
        for (int32_t y = area.Top; y < area.Bottom; ++y) {
            const uint8_t* colours = bitmap.GetScanline(y - layer.Top);
            const uint8_t* alphas = alpha ? alpha->GetScanline(y - layer.Top) : nullptr;
            uint8_t* below = dest_.GetScanline(y - canvas_.Top);
            uint8_t* belowAlphas = destAlpha.GetScanline(y - canvas_.Top);
            for (int32_t x = area.Left; x < area.Right; ++x) {
                uint8_t weight = alphas ? AlphaProduct(alphas[x - layer.Left], layer.Opacity) : layer.Opacity;
                if (masked)
                    weight = AlphaProduct(weight, MaskAt(layer, x, y));
                const int32_t at = x - canvas_.Left;
                LayPixelOver(below + 3 * at, belowAlphas[at], colours + 3 * (x - layer.Left), weight);
            }
        }
    }

    static uint8_t MaskAt(const TPreparedLayer& layer, int32_t x, int32_t y)
    {
        TQkBitmap& mask = *layer.Mask;
        const int32_t mx = x - layer.MaskX;
        const int32_t my = y - layer.MaskY;
        if (mx < 0 || my < 0 || mx >= mask.GetWidth() || my >= mask.GetHeight())
            return layer.MaskDefault;
        return mask.GetScanline(my)[mx];
    }

    const TQkLayerRefs& layers_;
    TQkBitmap& dest_;
    TRect canvas_;
    TRect layerZero_;
};

} // namespace

void ComposeLayers(const TQkLayerRefs& layers, TQkBitmap& dest) { TComposer(layers, dest).Compose(); }
