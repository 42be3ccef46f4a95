#include "imaging/formats/psd/QkPreparedLayers.h"

#include <algorithm>
#include <array>

#include "imaging/core/QkTurnedLayer.h"
#include "imaging/core/transform/QkResample.h"
#include "platform/core/Exceptions.h"

namespace {

// The value most of a mask's edge holds.
uint8_t CommonEdgeValue(TQkBitmap& mask)
{
    const int32_t width = mask.GetWidth();
    const int32_t height = mask.GetHeight();
    std::array<int64_t, 256> counts{};
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = mask.GetScanline(y);
        if (y == 0 || y == height - 1) {
            for (int32_t x = 0; x < width; ++x)
                ++counts[row[x]];
        } else {
            ++counts[row[0]];
            ++counts[row[width - 1]];
        }
    }
    return uint8_t(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// Outside its rectangle a mask holds its default colour. The view hides
// what lies outside, which 0 says; a mask that covers its layer may say
// anything, and says the colour most of its edge has, as a mask read with
// another default colour has around what was stored.
uint8_t MaskDefault(TPreparedLayer& layer)
{
    TQkBitmap& mask = *layer.Mask;
    const bool covers = layer.MaskX <= layer.Left && layer.MaskY <= layer.Top &&
        int64_t(layer.MaskX) + mask.GetWidth() >= int64_t(layer.Left) + layer.Bitmap->GetWidth() &&
        int64_t(layer.MaskY) + mask.GetHeight() >= int64_t(layer.Top) + layer.Bitmap->GetHeight();
    if (!covers || mask.IsEmpty())
        return 0;
    return CommonEdgeValue(mask);
}

// The bitmap at the size its layer is shown, sampled with `filter`, its
// alpha channel alongside.
std::unique_ptr<TQkBitmap> AtShownSize(std::unique_ptr<TQkBitmap> bitmap, IQkLayer& layer, TResampleFilter filter)
{
    const int32_t width = layer.GetWidth();
    const int32_t height = layer.GetHeight();
    if (width <= 0 || height <= 0 || bitmap->IsEmpty() ||
        (width == bitmap->GetWidth() && height == bitmap->GetHeight()))
        return bitmap;
    const TQkPixelFormat format = bitmap->GetPixelFormat();
    auto resampled = std::make_unique<TQkBitmap>(width, height, format);
    // Filters give 1-bit pictures back in colour.
    if (resampled->IsEmpty() || !ResampleBitmap(*bitmap, *resampled, filter, nullptr, nullptr) ||
        !resampled->SetPixelFormat(format))
        throw EOutOfMemory("Out of memory");
    return resampled;
}

std::unique_ptr<TQkBitmap> CopyInFormat(TQkBitmap& source, TQkPixelFormat format)
{
    auto bitmap = std::make_unique<TQkBitmap>();
    if (source.IsEmpty())
        return bitmap;
    bitmap->Assign(&source);
    if (bitmap->IsEmpty() || !bitmap->SetPixelFormat(format))
        throw EOutOfMemory("Out of memory");
    return bitmap;
}

// A turned layer's picture as the view shows it: at its shown size,
// turned into its box, its corners clear. Each of its pixels is one of the
// layer's, so it is turned in the document's format.
std::unique_ptr<TQkBitmap> TurnedInFormat(IQkLayer& layer, TQkPixelFormat format)
{
    const std::unique_ptr<TQkBitmap> copy = CopyInFormat(*layer.Bitmap(), format);
    std::unique_ptr<TQkBitmap> turned = TurnedPicture(*copy, layer.GetWidth(), layer.GetHeight(), layer.Turn().Angle);
    // Shown unfiltered, 1-bit pictures come back in colour.
    if (!turned || (!turned->IsEmpty() && !turned->SetPixelFormat(format)))
        throw EOutOfMemory("Out of memory");
    return turned;
}

std::unique_ptr<TQkBitmap> PreparedBitmap(IQkLayer& layer, TQkPixelFormat format)
{
    if (IsTurned(layer))
        return TurnedInFormat(layer, format);
    const TResampleFilter filter = layer.UseResampleFilter() ? layer.ResampleFilter() : rfNone;
    return AtShownSize(CopyInFormat(*layer.Bitmap(), format), layer, filter);
}

// The view shows a mask stretched to its layer's size, each shown pixel
// the mask's pixel under it, unfiltered.
std::unique_ptr<TQkBitmap> PreparedMask(IQkLayer& mask)
{
    return AtShownSize(CopyInFormat(*mask.Bitmap(), qk8g), mask, rfNone);
}

} // namespace

bool HoldsPreparedLayer(const TQkLayerRefs& layers, size_t index)
{
    return !layers[index]->IsMask() && layers[index]->Bitmap() != nullptr;
}

TPreparedLayer PrepareLayer(const TQkLayerRefs& layers, size_t index, TQkPixelFormat format, TPoint origin)
{
    IQkLayer& layer = *layers[index];
    TPreparedLayer entry;
    entry.OwnBitmap = PreparedBitmap(layer, format);
    entry.Bitmap = entry.OwnBitmap.get();
    const TRect box = LayerPlace(layer).Box;
    entry.Left = box.Left - origin.X;
    entry.Top = box.Top - origin.Y;
    entry.Opacity = layer.Opacity();
    entry.Visible = layer.Visible();
    entry.Name = layer.Name();
    if (index + 1 < layers.size() && layers[index + 1]->IsMask() && layers[index + 1]->Bitmap()) {
        IQkLayer& mask = *layers[index + 1];
        entry.Mask = PreparedMask(mask);
        entry.MaskX = mask.PosX() - origin.X;
        entry.MaskY = mask.PosY() - origin.Y;
        entry.MaskDefault = MaskDefault(entry);
        // The view shows a turned layer unmasked.
        entry.MaskDisabled = mask.MaskDisabled() || IsTurned(layer);
    }
    return entry;
}

std::vector<TPreparedLayer> PrepareLayers(const TQkLayerRefs& layers, TQkPixelFormat format, TPoint origin)
{
    std::vector<TPreparedLayer> prepared;
    for (size_t i = 0; i < layers.size(); ++i)
        if (HoldsPreparedLayer(layers, i))
            prepared.push_back(PrepareLayer(layers, i, format, origin));
    return prepared;
}
