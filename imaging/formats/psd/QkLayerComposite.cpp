/*
 * Merges a document's visible layers into one bitmap with an alpha channel, and picks the pixel
 * format a document saved from those layers has. ComposeLayers builds a TComposer, which moves
 * every place so the layers' canvas starts at (0, 0), allocates and clears the destination, and
 * then, in list order, takes each layer PrepareLayer can give and lays every pixel of it over what
 * lies beneath with LayPixelOver. Samples are 16-bit when the document is 16-bit and 8-bit
 * otherwise, while alpha stays 8-bit throughout. A layer flagged for base clipping is cut to layer
 * 0's rectangle.
 */
#include "imaging/formats/psd/QkLayerComposite.h"

#include <algorithm>
#include <type_traits>

#include "imaging/core/render/QkBlendRows.h"
#include "imaging/formats/psd/QkPreparedLayers.h"
#include "platform/core/Exceptions.h"
#include "platform/gfx/Geometry.h"

namespace {

// A pixel of weight `weight` laid over the one below, both unmultiplied:
// the colour below counts as much as its own alpha lets through what lies
// over it. The weights are 8-bit, as alpha channels are, for samples of 8
// or 16 bits.
template <typename TSample>
void LayPixelOver(TSample* below, uint8_t& belowAlpha, const TSample* colour, uint8_t weight)
{
    // A 16-bit sample times 255 x 255, doubled, outgrows 32 bits.
    using TWide = std::conditional_t<sizeof(TSample) == 1, uint32_t, uint64_t>;
    // A zero weight leaves the pixel as it was; returning here also keeps total above zero for the
    // divisions below, since over a transparent pixel total would otherwise be 0.
    if (weight == 0)
        return;
    // own and under are the two shares scaled by 255 x 255, so total / 65025 is the new alpha.
    // Example: weight 128 over alpha 255 gives own 32640, under 32385, total 65025 and alpha 255;
    // over alpha 0 the colour becomes the layer's and alpha (65280 + 255) / 510 = 128.
    const TWide own = TWide(weight) * 255;
    const TWide under = TWide(belowAlpha) * (255 - weight);
    const TWide total = own + under;
    for (int32_t c = 0; c < 3; ++c)
        below[c] = TSample((2 * (colour[c] * own + below[c] * under) + total) / (2 * total));
    belowAlpha = uint8_t((2 * total + 255) / 510);
}

// Masks and layers without a bitmap never count as 16-bit.
bool HoldsSixteenBits(IQkLayer* layer)
{
    if (layer->IsMask() || layer->Bitmap() == nullptr)
        return false;
    const TQkPixelFormat format = layer->Bitmap()->GetPixelFormat();
    return format == qk16g || format == qkRGB48;
}

bool IsGrayLayer(IQkLayer* layer)
{
    // Masks and bitmapless layers count as gray, so they never push a gray document into colour.
    return layer->IsMask() || layer->Bitmap() == nullptr || layer->Bitmap()->IsGrayScale();
}

// The format composed in: the document's, at 16 bits a sample where it has
// them, else 8.
TQkPixelFormat ComposedFormat(const TQkLayerRefs& layers)
{
    const TQkPixelFormat document = LayeredDocumentFormat(layers);
    // A 16-bit gray document is composed in qkRGB48 too, since the composer works on three samples
    // a pixel.
    return document == qkRGB48 || document == qk16g ? qkRGB48 : qk24RGB;
}

} // namespace

TQkPixelFormat LayeredDocumentFormat(const TQkLayerRefs& layers)
{
    if (layers.empty() || layers.front()->Bitmap() == nullptr)
        return qk24RGB;
    const TQkPixelFormat first = layers.front()->Bitmap()->GetPixelFormat();
    if (!std::any_of(layers.begin(), layers.end(), HoldsSixteenBits))
        return first;
    // Some layer is 16-bit: a gray layer 0 becomes qk16g or qkRGB48, any 8-bit colour or palette
    // layer 0 becomes qkRGB48, and other formats of layer 0 are kept.
    switch (first) {
    case qk1g:
    case qk8g: return std::all_of(layers.begin(), layers.end(), IsGrayLayer) ? qk16g : qkRGB48;
    case qk8p:
    case qk24RGB:
    case qk32RGB: return qkRGB48;
    default: return first;
    }
}

namespace {

// Works in the document's coordinates: the canvas from (0, 0).
class TComposer {
public:
    TComposer(const TQkLayerRefs& layers, TQkBitmap& dest) : layers_(layers), dest_(dest)
    {
        // The canvas may start at a negative place; subtracting origin_ moves it to (0, 0), so a
        // layer at (0, 0) under a canvas from (-10, -5) lands at (10, 5).
        const TRect canvas = LayersCanvas(layers);
        origin_ = {canvas.Left, canvas.Top};
        canvas_ = {0, 0, canvas.Width(), canvas.Height()};
        // Layer 0's rectangle, taken from (0, 0) among the layers' places and shifted by the same
        // origin.
        if (!layers.empty())
            layerZero_ = {-origin_.X, -origin_.Y, layers.front()->GetWidth() - origin_.X,
                          layers.front()->GetHeight() - origin_.Y};
    }

    void Compose()
    {
        // An empty canvas leaves dest untouched, not even allocated.
        if (canvas_.Width() <= 0 || canvas_.Height() <= 0)
            return;
        const TQkPixelFormat format = ComposedFormat(layers_);
        if (!dest_.Allocate(canvas_.Width(), canvas_.Height(), format) || !dest_.GetAlphaChannel())
            throw EOutOfMemory("Out of memory");
        // Colour and alpha start at 0, so what no layer covers stays transparent.
        dest_.Fill(0);
        dest_.GetAlphaChannel()->Fill(0);
        for (size_t i = 0; i < layers_.size(); ++i) {
            // Masks are skipped here; PrepareLayer attaches each one to the layer before it.
            if (!HoldsPreparedLayer(layers_, i) || !layers_[i]->Visible())
                continue;
            const TPreparedLayer layer = PrepareLayer(layers_, i, format, origin_);
            // Layer 0 is never clipped, whatever its flag.
            const bool heldToLayerZero = i > 0 && layers_[i]->PsdBaseClipping();
            if (format == qkRGB48)
                LayOver<uint16_t>(layer, heldToLayerZero);
            else
                LayOver<uint8_t>(layer, heldToLayerZero);
        }
        // Alpha was written byte by byte, so its all-opaque flag is refreshed once at the end.
        dest_.GetAlphaChannel()->UpdateFullAlphaFlag();
    }

private:
    // Samples of 8 bits (qk24RGB) or 16 (qkRGB48), three a pixel.
    template <typename TSample>
    void LayOver(const TPreparedLayer& layer, bool heldToLayerZero)
    {
        TQkBitmap& bitmap = *layer.Bitmap;
        // area is in canvas coordinates; the bitmap is read at (x - Left, y - Top), which the
        // intersection keeps inside it.
        TRect area = IntersectRect(
            canvas_, {layer.Left, layer.Top, layer.Left + bitmap.GetWidth(), layer.Top + bitmap.GetHeight()});
        if (heldToLayerZero)
            area = IntersectRect(area, layerZero_);
        const bool masked = layer.Mask && !layer.MaskDisabled;
        TQkBitmap* alpha = bitmap.HasAlphaChannel() ? bitmap.GetAlphaChannel() : nullptr;
        TQkBitmap& destAlpha = *dest_.GetAlphaChannel();
        for (int32_t y = area.Top; y < area.Bottom; ++y) {
            const auto* colours = reinterpret_cast<const TSample*>(bitmap.GetScanline(y - layer.Top));
            const uint8_t* alphas = alpha ? alpha->GetScanline(y - layer.Top) : nullptr;
            auto* below = reinterpret_cast<TSample*>(dest_.GetScanline(y));
            uint8_t* belowAlphas = destAlpha.GetScanline(y);
            for (int32_t x = area.Left; x < area.Right; ++x) {
                // The pixel's alpha times the layer's opacity, or the opacity alone without an
                // alpha channel, then times the mask value.
                uint8_t weight = alphas ? AlphaProduct(alphas[x - layer.Left], layer.Opacity) : layer.Opacity;
                if (masked)
                    weight = AlphaProduct(weight, MaskAt(layer, x, y));
                LayPixelOver(below + 3 * x, belowAlphas[x], colours + 3 * (x - layer.Left), weight);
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

    // Held by reference, so the layers and dest must outlive the composer; ComposeLayers uses a
    // temporary.
    const TQkLayerRefs& layers_;
    TQkBitmap& dest_;
    // The canvas's corner among the layers' places.
    TPoint origin_;
    TRect canvas_;
    TRect layerZero_;
};

} // namespace

void ComposeLayers(const TQkLayerRefs& layers, TQkBitmap& dest) { TComposer(layers, dest).Compose(); }
