/*
 * Implements a view layer: both constructors give it a fresh random identity and point bitmap_ at
 * a bitmap it owns, so the coordinate mappings can always dereference it. Placement follows the
 * chain screen → image → bitmap. The view's geometry converts screen and image pixels, and
 * ShownPixel scales between the layer's displayed size and its bitmap's size. GetWidth and
 * GetHeight fall back to the bitmap's size while DisplayWidth or DisplayHeight is 0.
 * AssignProperties is shared by Assign and by CopyRecordFields.
 */
#include "imaging/views/layers/QkLayer.h"

#include <cmath>
#include <sys/random.h>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/views/QkViewArithmetic.h"
#include "imaging/views/QkViewGeometry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

TQkGUID NewLayerIdentity()
{
    TQkGUID identity{};
    size_t filled = 0;
    // getrandom may fill fewer bytes than asked or be interrupted by EINTR, so it is called until
    // every byte is filled; any other error throws, and a return of 0 simply retries.
    while (filled < identity.size()) {
        const ssize_t got = getrandom(identity.data() + filled, identity.size() - filled, 0);
        if (got < 0 && errno != EINTR)
            throw Exception("The system's random source is not available");
        if (got > 0)
            filled += static_cast<size_t>(got);
    }
    // The version sits in the high nibble of the third group, which the
    // identity's memory layout stores little-endian; the variant follows.
    identity[7] = static_cast<uint8_t>((identity[7] & 0x0F) | 0x40);
    // Keeps the low six bits and sets the top two to binary 10; for example 0xFF becomes (0xFF &
    // 0x3F) | 0x80 = 0xBF.
    identity[8] = static_cast<uint8_t>((identity[8] & 0x3F) | 0x80);
    return identity;
}

// A null bitmap is replaced by an empty one, so bitmap_ is never null.
TQkLayer::TQkLayer(const TQkViewGeometry* view, std::unique_ptr<TQkBitmap> bitmap)
    : Identity(NewLayerIdentity()), View(view), ownBitmap_(std::move(bitmap))
{
    if (!ownBitmap_)
        ownBitmap_ = std::make_unique<TQkBitmap>();
    bitmap_ = ownBitmap_.get();
    SetDefaults();
}

// bitmap_ is initialised from ownBitmap_, which works because ownBitmap_ is declared first in the
// class and so is built first.
TQkLayer::TQkLayer(const TQkViewGeometry* view, TQkBitmap* pixelTemplate)
    : Identity(NewLayerIdentity()), View(view), ownBitmap_(std::make_unique<TQkBitmap>()), bitmap_(ownBitmap_.get())
{
    if (pixelTemplate) {
        // Only location, size and pixel format come from the template; the result of Allocate is
        // dropped.
        bitmap_->SetLocation(pixelTemplate->Location());
        // A constructor cannot answer: pixels that find no room leave the
        // bitmap empty.
        static_cast<void>(
            bitmap_->Allocate(pixelTemplate->GetWidth(), pixelTemplate->GetHeight(), pixelTemplate->GetPixelFormat()));
    }
    SetDefaults();
}

TQkLayer::~TQkLayer() = default;

void TQkLayer::SetDefaults()
{
    DisplayWidth = DisplayHeight = 0;
    // Goes through SetAngle rather than writing angle_. ZoomFilter, OwnZoomFilter, LayerName,
    // Identity and SubstituteAlpha are left unchanged.
    SetAngle(0);
    IsVisible = true;
    ShowBox = true;
    OpacityValue = 255;
    Left = Top = 0;
    ScreenRect = TRect{0, 0, 0, 0};
    ClipToBackground = false;
    Locked = false;
    Selectable = true;
    LensEnabled = false;
    LensRate = 2.0;
    LensShape = 0;
    LensSource = 1;
    BlendOperation = 0;
    AppData.clear();
    MaskOfPrevious = false;
    MaskSwitchedOff = false;
    DrawRect = {};
    SourceRect = {};
    Corners = {};
    ShadeOutside = false;
    PivotX = PivotY = 0.5;
}

void TQkLayer::Assign(IQkLayer& source)
{
    // Copying a layer onto itself would assign its bitmap to itself, so it returns early.
    if (&source == this)
        return;
    // A source without a bitmap leaves this layer's pixels as they are.
    if (TQkBitmap* sourceBitmap = source.Bitmap())
        bitmap_->Assign(sourceBitmap);
    AssignProperties(source);
}

void TQkLayer::AssignProperties(IQkLayer& source)
{
    IsVisible = source.Visible();
    OpacityValue = source.Opacity();
    Left = source.PosX();
    Top = source.PosY();
    ClipToBackground = source.PsdBaseClipping();
    ZoomFilter = source.ResampleFilter();
    OwnZoomFilter = source.UseResampleFilter();
    LayerName = source.Name();
    MaskOfPrevious = source.IsMask();
    MaskSwitchedOff = source.MaskDisabled();
    // The rest exists only on the view's own layers.
    const auto* layer = dynamic_cast<const TQkLayer*>(&source);
    if (!layer)
        return;
    DisplayWidth = layer->DisplayWidth;
    DisplayHeight = layer->DisplayHeight;
    ShowBox = layer->ShowBox;
    Selectable = layer->Selectable;
    // Read again from the int field, so a TQkLayer source gives its full value instead of the
    // uint8_t cast that Opacity() returns.
    OpacityValue = layer->OpacityValue;
    ScreenRect = layer->ScreenRect;
    Locked = layer->Locked;
    LensEnabled = layer->LensEnabled;
    LensRate = layer->LensRate;
    LensShape = layer->LensShape;
    LensSource = layer->LensSource;
    BlendOperation = layer->BlendOperation;
    AppData = layer->AppData;
    ShadeOutside = layer->ShadeOutside;
}

void TQkLayer::CopyRecordFields(TQkLayer& loaded)
{
    // AssignProperties would overwrite AppData, so the current data is moved out around the call
    // and then restored.
    std::vector<uint8_t> appData = std::move(AppData);
    AssignProperties(loaded);
    AppData = std::move(appData);
    Identity = loaded.Identity;
    angle_ = loaded.angle_;
    PivotX = loaded.PivotX;
    PivotY = loaded.PivotY;
}

void TQkLayer::SetAngle(double angle)
{
    // 720.0 becomes 0 and -360.0 becomes 0 (fmod gives -0.0, which equals 0). 370.0 and 360.5 are
    // kept unchanged, not reduced.
    const bool whole = std::trunc(angle) == angle;
    angle_ = whole && std::fmod(angle, 360.0) == 0 ? 0 : angle;
}

int32_t TQkLayer::GetWidth() const { return DisplayWidth != 0 ? DisplayWidth : bitmap_->GetWidth(); }

int32_t TQkLayer::GetHeight() const { return DisplayHeight != 0 ? DisplayHeight : bitmap_->GetHeight(); }

// The view's image pixels and the layer's bitmap meet at the layer's
// corner; a layer shown at another size than its bitmap's scales between
// the two exactly, the same way in both directions.
int32_t TQkLayer::ShownPixel(int32_t image, int32_t origin, int32_t displayed, int32_t size)
{
    if (displayed <= 0 || size <= 0)
        return 0;
    // The offset is taken in 64 bits, so image - origin cannot overflow. The scale goes from
    // displayed pixels to bitmap pixels; BitmapToImageX passes the same two sizes in swapped
    // order.
    return SaturateToInt32(ScaleAlongAxis(int64_t{image} - origin, displayed, size));
}

int32_t TQkLayer::ImageToBitmapX(int32_t x) const { return ShownPixel(x, Left, GetWidth(), bitmap_->GetWidth()); }

int32_t TQkLayer::ImageToBitmapY(int32_t y) const { return ShownPixel(y, Top, GetHeight(), bitmap_->GetHeight()); }

// The view turns the screen pixel into an image pixel, and the layer's placement then turns that
// into a bitmap pixel.
int32_t TQkLayer::ScreenToBitmapX(int32_t x) const { return ImageToBitmapX(View->ScreenToBitmapX(x)); }

int32_t TQkLayer::ScreenToBitmapY(int32_t y) const { return ImageToBitmapY(View->ScreenToBitmapY(y)); }

int32_t TQkLayer::BitmapToImageX(int32_t x) const
{
    const int32_t size = bitmap_->GetWidth();
    // An empty bitmap maps every column to Left.
    return SaturateToInt32((size > 0 ? ScaleAlongAxis(x, size, GetWidth()) : 0) + Left);
}

int32_t TQkLayer::BitmapToImageY(int32_t y) const
{
    const int32_t size = bitmap_->GetHeight();
    return SaturateToInt32((size > 0 ? ScaleAlongAxis(y, size, GetHeight()) : 0) + Top);
}

TRect TQkLayer::ShownDrawRect(const TRect& bounds) const
{
    const auto& [x, y, w, h] = DrawRect;
    // DrawRect holds x, y, width and height; right and bottom are summed in 64 bits before the
    // clip to bounds.
    return IntersectRect(bounds, Rect(x, y, SaturateToInt32(int64_t{x} + w), SaturateToInt32(int64_t{y} + h)));
}

// Reverses ScreenToBitmapX: bitmap → image through the layer, then image → screen through the
// view.
int32_t TQkLayer::BitmapToScreenX(int32_t x) const { return View->BitmapToScreenX(BitmapToImageX(x)); }

int32_t TQkLayer::BitmapToScreenY(int32_t y) const { return View->BitmapToScreenY(BitmapToImageY(y)); }
