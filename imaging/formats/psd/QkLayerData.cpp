/*
 * Implements the layer a file reader builds: it owns its bitmap, keeps its properties in plain
 * fields, draws a random identifier once at construction, and holds a display size that overrides
 * the bitmap's size only when it is not 0. Its stream methods refuse, since such a layer is only
 * copied into the view's own layers.
 */
#include "imaging/formats/psd/QkLayerData.h"

#include <random>

#include "platform/core/Exceptions.h"

namespace {

TQkGUID NewIdentifier()
{
    // Each byte is drawn separately from the system's random source.
    std::random_device source;
    std::uniform_int_distribution<int> byte(0, 255);
    TQkGUID identifier;
    for (uint8_t& b : identifier)
        b = static_cast<uint8_t>(byte(source));
    return identifier;
}

} // namespace

TQkLayerData::TQkLayerData() : bitmap_(std::make_unique<TQkBitmap>()), identifier_(NewIdentifier()) {}

int32_t TQkLayerData::GetWidth() const { return displayWidth_ != 0 ? displayWidth_ : bitmap_->GetWidth(); }

int32_t TQkLayerData::GetHeight() const { return displayHeight_ != 0 ? displayHeight_ : bitmap_->GetHeight(); }

void TQkLayerData::SetDisplaySize(int32_t width, int32_t height)
{
    displayWidth_ = width;
    displayHeight_ = height;
}

void TQkLayerData::SaveToStream(TMemoryStream&, bool)
{
    throw Exception("A layer read from a file has no view record");
}

// A file's layer has no view record to read: refused, and nothing changes.
bool TQkLayerData::LoadFromStream(TStream&) { return false; }

void TQkLayerData::SetDefaults()
{
    // Name, filter choice, identifier and pixels are left as they are.
    posX_ = posY_ = 0;
    opacity_ = 255;
    visible_ = true;
    baseClipping_ = false;
    isMask_ = false;
    maskDisabled_ = false;
    displayWidth_ = displayHeight_ = 0;
}

void TQkLayerData::Assign(IQkLayer& source)
{
    // Copying into itself does nothing; the identifier is never copied, so each layer keeps its
    // own.
    if (&source == this)
        return;
    // A source without a bitmap leaves this layer's pixels in place.
    if (TQkBitmap* pixels = source.Bitmap())
        bitmap_->Assign(pixels);
    posX_ = source.PosX();
    posY_ = source.PosY();
    opacity_ = source.Opacity();
    name_ = source.Name();
    visible_ = source.Visible();
    baseClipping_ = source.PsdBaseClipping();
    isMask_ = source.IsMask();
    maskDisabled_ = source.MaskDisabled();
    filter_ = source.ResampleFilter();
    useFilter_ = source.UseResampleFilter();
    // A size is stored only where it differs from the copied bitmap: a 100 x 50 bitmap shown at
    // 200 x 100 stores 200 and 100, while one shown at its own size stores 0.
    displayWidth_ = source.GetWidth() == bitmap_->GetWidth() ? 0 : source.GetWidth();
    displayHeight_ = source.GetHeight() == bitmap_->GetHeight() ? 0 : source.GetHeight();
}
