// Clearing, colour reduction and cropping of the whole image.

#include "imaging/core/BrelvixProc.h"

#include "imaging/core/colour/QkColorReduction.h"
#include "imaging/core/selection/QkOpaqueBounds.h"

#include "platform/core/Strings.h"

#include <algorithm>
#include <vector>

namespace {

// The inclusive rectangle of `source` as a new bitmap of its format; what
// lies beyond the source takes the fill value `outside` on every side: the
// copy starts where the source does, and a rectangle beside the source
// copies nothing. nullptr when it cannot be allocated at `location`. The
// rectangle is within the bitmap size limit.
std::unique_ptr<TQkBitmap> CroppedCopy(TQkBitmap& source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                       double outside, TQkLocation location)
{
    const int64_t width = int64_t(x2) - x1 + 1;
    const int64_t height = int64_t(y2) - y1 + 1;
    auto cropped = std::make_unique<TQkBitmap>();
    cropped->SetLocation(location);
    if (!cropped->Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), source.GetPixelFormat()))
        return nullptr;
    source.CopyPaletteTo(cropped.get());
    if (x1 < 0 || y1 < 0 || x2 >= source.GetWidth() || y2 >= source.GetHeight())
        cropped->Fill(outside);
    const int64_t dx = std::max<int64_t>(-int64_t(x1), 0);
    const int64_t dy = std::max<int64_t>(-int64_t(y1), 0);
    const bool overlaps = x1 < source.GetWidth() && y1 < source.GetHeight() && dx < width && dy < height;
    if (overlaps)
        source.CopyRectTo(*cropped, std::max(x1, 0), std::max(y1, 0), static_cast<int32_t>(dx),
                          static_cast<int32_t>(dy), static_cast<int32_t>(width - dx),
                          static_cast<int32_t>(height - dy));
    return cropped;
}

} // namespace

bool TBrelvixProc::Clear()
{
    if (!PrepareOperation() || !SaveOperationUndo("Clear"))
        return false;
    Bitmap()->Fill(Bitmap()->ColorFillValue(Background()));
    NotifyImageChanged();
    DoFinishWork();
    return true;
}

bool TBrelvixProc::ConvertTo(int32_t colours, bool useThreshold)
{
    return ReduceColours(colours, {}, useThreshold, Format("ConvertTo %d", colours));
}

bool TBrelvixProc::ConvertToPalette(int32_t colours, std::span<TRGBPixel> palette, bool useThreshold)
{
    if (colours == 0)
        return true;
    return ReduceColours(colours, palette, useThreshold, "ConvertToPalette");
}

// A palette shorter than the colours asked for gets the first entries only:
// the quantizer never writes beyond the caller's span. The colours are
// reduced in a copy (the one converted to 24 bits, when the image was not),
// which replaces the image once it is complete and the undo entry holds the
// image as it was.
bool TBrelvixProc::ReduceColours(int32_t colours, std::span<TRGBPixel> palette, bool useThreshold,
                                 const std::string& caption)
{
    std::unique_ptr<TQkBitmap> reduced;
    if (!PrepareOperation() || !ConvertedCopy({qk24RGB}, reduced))
        return false;
    const bool made = MakeResult([&] {
        if (colours > 1024)
            return true;
        if (!reduced) {
            reduced = std::make_unique<TQkBitmap>();
            reduced->SetLocation(Bitmap()->TakeOverLocation());
            if (!reduced->AssignImage(*Bitmap()))
                return false;
        }
        if (reduced->IsEmpty())
            return Bitmap()->IsEmpty();
        TQkFilterProgress progress;
        progress.OnProgress = OnProgress;
        progress.Sender = this;
        if (colours < 3)
            return useThreshold ? ThresholdTo1Bit(*reduced, -1, &progress) : DitherTo1Bit(*reduced, &progress);
        std::vector<TRGBPixel> own;
        if (palette.size() < static_cast<size_t>(colours)) {
            own.resize(static_cast<size_t>(colours));
            QuantizeInPlace(*reduced, colours, own, &progress);
            std::copy_n(own.begin(), palette.size(), palette.begin());
        } else {
            QuantizeInPlace(*reduced, colours, palette.first(static_cast<size_t>(colours)), &progress);
        }
        return true;
    });
    // Above 1024 colours only a conversion to 24 bits is put in place.
    const bool replaced = reduced && !reduced->IsEmpty();
    if (!made || !(replaced ? SaveUndoAndTakeResult(caption, *reduced, false) : SaveOperationUndo(caption)))
        return false;
    if (colours < 3 && palette.size() >= 2) {
        palette[0] = MakeRGBPixel(0, 0, 0);
        palette[1] = MakeRGBPixel(255, 255, 255);
    }
    NotifyImageChanged();
    DoFinishWork();
    return true;
}

// The rectangle's sides are reckoned in 64 bits: its corners may lie
// anywhere in the 32-bit range.
bool TBrelvixProc::Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!PrepareOperation())
        return false;
    const int64_t width = int64_t(x2) - x1 + 1;
    const int64_t height = int64_t(y2) - y1 + 1;
    if (width <= 0 || height <= 0)
        return Fail(Format("The rectangle %d, %d, %d, %d holds no pixel", x1, y1, x2, y2));
    if (x1 == 0 && y1 == 0 && Bitmap()->GetWidth() == width && Bitmap()->GetHeight() == height)
        return true;
    if (!WithinBitmapLimit(width, height))
        return Fail(BitmapLimitMessage(width, height));
    std::unique_ptr<TQkBitmap> cropped;
    std::unique_ptr<TQkBitmap> alpha;
    const bool made = MakeResult([&] {
        cropped = CroppedCopy(*Bitmap(), x1, y1, x2, y2, Bitmap()->ColorFillValue(Background()),
                              Bitmap()->TakeOverLocation());
        if (Bitmap()->HasAlphaChannel())
            alpha =
                CroppedCopy(*Bitmap()->GetAlphaChannel(), x1, y1, x2, y2, 0, Bitmap()->GetAlphaChannel()->Location());
        return cropped && (alpha || !Bitmap()->HasAlphaChannel());
    });
    if (!made || !SaveUndoAndTakeResult(Format("Crop %d, %d, %d, %d", x1, y1, x2, y2), *cropped, false))
        return false;
    if (alpha) {
        alpha->UpdateFullAlphaFlag();
        Bitmap()->AttachAlphaChannel(std::move(alpha));
    }
    NotifyImageChanged();
    DoFinishWork();
    return true;
}

bool TBrelvixProc::CropToRect(const TRect& rect) { return Crop(rect.Left, rect.Top, rect.Right, rect.Bottom); }

bool TBrelvixProc::CropTransparentBorders()
{
    if (!PrepareOperation())
        return false;
    const TRect bounds = GetOpaqueBounds(*Bitmap());
    if (bounds.Right < bounds.Left)
        return true;
    const bool autoUndo = FAutoUndo;
    FAutoUndo = false;
    const bool cropped = CropToRect(bounds);
    FAutoUndo = autoUndo;
    return cropped;
}
