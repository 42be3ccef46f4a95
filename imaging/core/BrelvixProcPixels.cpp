// Canvas size, gray conversion and solid fill.

#include "imaging/core/BrelvixProc.h"

#include "imaging/core/selection/QkRegionOps.h"

#include "platform/core/Strings.h"

bool TBrelvixProc::ImageResize(int32_t newWidth, int32_t newHeight, uint8_t horizAlign, uint8_t vertAlign,
                               int32_t fillAlpha)
{
    if (!PrepareOperation())
        return false;
    const int32_t width = Bitmap()->GetWidth();
    const int32_t height = Bitmap()->GetHeight();
    // A non-positive size or the current size counts as nothing to do: true, with no undo entry
    // and no notification.
    if (newWidth <= 0 || newHeight <= 0 || (newWidth == width && newHeight == height))
        return true;
    if (!WithinBitmapLimit(newWidth, newHeight))
        return Fail(BitmapLimitMessage(newWidth, newHeight));
    // The canvas grows or shrinks in a copy, which replaces the image once
    // it is complete.
    const double background = Bitmap()->ColorFillValue(Background());
    TQkBitmap resized;
    resized.SetLocation(Bitmap()->TakeOverLocation());
    const bool made = MakeResult([&] {
        resized.Assign(Bitmap());
        // Assign copies the work bitmap; emptiness that differs from the source's means the copy
        // found no storage, so MakeResult reports the failure.
        if (resized.IsEmpty() != Bitmap()->IsEmpty())
            return false;
        // A pixel or less holds nothing to keep: it starts as the background.
        if (width < 2 && height < 2)
            resized.Fill(background);
        // An alpha fill below 255 needs the copy's alpha channel; an empty one counts as storage
        // that could not be had.
        if (fillAlpha < 255 && resized.GetAlphaChannel()->IsEmpty())
            return false;
        resized.Resize(newWidth, newHeight, background, fillAlpha, horizAlign, vertAlign);
        // The result counts only when the copy and any alpha channel both reached the new size, so
        // a shortfall in storage fails instead of leaving a wrong size.
        const bool alphaFits = !resized.HasAlphaChannel() ||
            (resized.GetAlphaChannel()->GetWidth() == newWidth && resized.GetAlphaChannel()->GetHeight() == newHeight);
        return resized.GetWidth() == newWidth && resized.GetHeight() == newHeight && alphaFits;
    });
    // Passing true makes the image take the resized copy whole, its alpha channel included.
    if (!made ||
        !SaveUndoAndTakeResult("ImageResize " + std::to_string(newWidth) + "," + std::to_string(newHeight), resized,
                               true))
        return false;
    NotifyImageChanged();
    DoFinishWork();
    return true;
}

bool TBrelvixProc::ConvertToGray()
{
    TQkRegionWork work;
    // The operation needs qk24RGB, so BeginRegionOperation converts a copy first, and the undo
    // entry keeps the image in its own format.
    if (!BeginRegionOperation({qk24RGB}, "ConvertToGray", work))
        return false;
    ConvertRegionToGray(*work.Target, work.Rect.Left, work.Rect.Top, work.Rect.Right, work.Rect.Bottom, this,
                        OnProgress);
    EndRegionOperation(work);
    DoFinishWork();
    return true;
}

bool TBrelvixProc::Fill(uint32_t colour)
{
    // The components serve the undo caption: 0x336699 gives red 51, green 102, blue 153, so the
    // caption reads "Fill (51, 102, 153)".
    const int32_t red = (colour >> 16) & 0xFF;
    const int32_t green = (colour >> 8) & 0xFF;
    const int32_t blue = colour & 0xFF;
    TQkRegionWork work;
    // An empty format set accepts every format, so the image is filled in its own format without
    // conversion.
    if (!BeginRegionOperation({}, Format("Fill (%d, %d, %d)", red, green, blue), work))
        return false;
    FillRegion(*work.Target, work.Rect.Left, work.Rect.Top, work.Rect.Right, work.Rect.Bottom, colour, this,
               OnProgress);
    EndRegionOperation(work);
    DoFinishWork();
    return true;
}
