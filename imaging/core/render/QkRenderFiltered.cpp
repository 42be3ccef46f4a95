/*
 * Builds a temporary bitmap of the destination's size from the source rectangle and draws it one
 * to one. The temporary is either resampled with the filter or, for a reduced bilevel source
 * without alpha, box-averaged to gray. It is drawn through RenderToTQkBitmapEx with the filter
 * turned off, so the second call never takes this path again. Helpers decide whether the alpha
 * channel takes part and whether the pre-pass applies at all. The temporary carries the source's
 * render adjustments, so the second pass applies them as the direct path would.
 */
#include "imaging/core/render/QkRenderFiltered.h"

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/transform/QkFastResample.h"
#include "imaging/core/transform/QkResample.h"

namespace {

// The source rectangle in a bitmap of its own, with its alpha when carried.
// Formats other than qk1g and qk24RGB are resampled as qk24RGB.
bool CopySourceRect(TQkBitmap& source, const TQkRenderRect& rect, bool withAlpha, TQkBitmap& copy)
{
    const TQkPixelFormat format = source.GetPixelFormat();
    // The copy is allocated in the source's own format and converted only after the pixels have
    // been copied.
    if (!copy.Allocate(rect.Width, rect.Height, format))
        return false;
    source.CopyRectTo(copy, rect.X, rect.Y, 0, 0, rect.Width, rect.Height);
    if (format != qk1g && format != qk24RGB && !copy.ConvertToPixelFormat(qk24RGB))
        return false;
    if (withAlpha) {
        TQkBitmap& alpha = *source.GetAlphaChannel();
        alpha.CopyRectTo(*copy.GetAlphaChannel(), rect.X, rect.Y, 0, 0, rect.Width, rect.Height);
        // The alpha's Full flag goes with it, so UsesAlphaChannel judges the copy as it judged the
        // source.
        copy.GetAlphaChannel()->SetFull(alpha.Full());
    }
    return true;
}

// Colour sources, enlarged or alpha-carrying bilevel ones.
bool ResampleSourceRect(TQkBitmap& source, const TQkRenderRect& rect, int32_t width, int32_t height,
                        const TQkFilteredTemporary& how, TQkBitmap& resampled)
{
    TQkBitmap copied;
    const bool mono = source.GetPixelFormat() == qk1g;
    // Projection filters keep a bilevel source bilevel; every other case produces qk24RGB.
    const TQkPixelFormat format = mono && IsProjectFilter(how.Filter) ? qk1g : qk24RGB;
    // A whole bitmap the resamplers read as it is needs no copy: a large
    // picture shown whole would otherwise be copied at every rendering.
    const bool whole = rect.X == 0 && rect.Y == 0 && rect.Width == source.GetWidth() &&
        rect.Height == source.GetHeight() && (mono || source.GetPixelFormat() == qk24RGB);
    // When the whole source is used, no copy is made and only the output is allocated. Any
    // allocation or copy failure ends the call with false.
    if ((!whole && !CopySourceRect(source, rect, how.WithAlpha, copied)) || !resampled.Allocate(width, height, format))
        return false;
    TQkBitmap& copy = whole ? source : copied;
    const bool coloursDone = mono ? ResampleMonoFiltered(copy, resampled, how.Filter)
                                  : ResampleFiltered(copy, resampled, how.Filter, nullptr, TQkProgressEvent());
    if (!coloursDone)
        return false;
    if (how.WithAlpha) {
        TQkBitmap& alpha = *resampled.GetAlphaChannel();
        // A missing alpha channel on the output after Allocate counts as a failure.
        if (alpha.IsEmpty() || !ResampleAlphaAlongside(copy, *copy.GetAlphaChannel(), alpha, how.Filter))
            return false;
        alpha.SetFull(copy.GetAlphaChannel()->Full());
    }
    return true;
}

// A bilevel source reduced without alpha becomes gray.
bool AverageSourceRect(TQkBitmap& source, const TQkRenderRect& rect, int32_t width, int32_t height, TQkBitmap& averaged)
{
    if (source.GetPixelFormat() != qk1g || !averaged.Allocate(width, height, qk24RGB))
        return false;
    // The corners are inclusive: for X 10 and Width 5, the last column is 14.
    BoxAverageMonoToGray(source, rect.X, rect.Y, rect.X + rect.Width - 1, rect.Y + rect.Height - 1, averaged);
    return true;
}

} // namespace

bool IsProjectFilter(TResampleFilter filter) { return filter == rfProjectBW || filter == rfProjectWB; }

bool UsesAlphaChannel(TQkBitmap& source, bool useAlpha)
{
    if (!useAlpha || !source.HasAlphaChannel())
        return false;
    TQkBitmap& alpha = *source.GetAlphaChannel();
    // An alpha channel marked Full, of another format or of another size takes no part.
    return !alpha.Full() && alpha.GetPixelFormat() == qk8g && alpha.GetWidth() == source.GetWidth() &&
        alpha.GetHeight() == source.GetHeight();
}

bool MakeFilteredTemporary(TQkBitmap& source, const TQkRenderRect& rect, int32_t width, int32_t height,
                           const TQkFilteredTemporary& how, TQkBitmap& result)
{
    const bool made = how.Resample ? ResampleSourceRect(source, rect, width, height, how, result)
                                   : AverageSourceRect(source, rect, width, height, result);
    // Adjustments are copied only onto a finished temporary.
    if (made)
        result.RenderAdjustments() = source.RenderAdjustments();
    return made;
}

bool TakesFilteredPrePass(TQkBitmap& source, const TQkRenderArea& area, TResampleFilter filter)
{
    const TQkPixelFormat format = source.GetPixelFormat();
    // Only a change of size triggers the pre-pass. A 100 x 100 source drawn at 100 x 100 is never
    // filtered.
    return filter != rfNone && (format == qk1g || format == qk24RGB) &&
        (area.Source.Width != area.Destination.Width || area.Source.Height != area.Destination.Height);
}

bool RenderFiltered(TQkBitmap& source, TQkBitmap& destination, const TQkRenderArea& area,
                    const TQkRenderOptions& options, bool useAlpha)
{
    const TQkRenderRect& target = area.Destination;
    TQkFilteredTemporary how;
    how.Filter = options.Filter;
    // Averaging is chosen only for a bilevel source without alpha, with a non-projection filter
    // and a width that does not grow. Only the width decides enlargement.
    how.Resample = target.Width > area.Source.Width || source.GetPixelFormat() != qk1g || useAlpha ||
        IsProjectFilter(options.Filter);
    how.WithAlpha = useAlpha;
    TQkBitmap resampled;
    if (!MakeFilteredTemporary(source, area.Source, target.Width, target.Height, how, resampled))
        return false;
    // Clip and the other options carry over. The source rectangle becomes the whole temporary, at
    // one pixel per pixel.
    TQkRenderOptions oneToOne = options;
    oneToOne.Filter = rfNone;
    oneToOne.FreeTables = true;
    TQkRenderTables tables;
    return RenderToTQkBitmapEx(resampled, destination, tables, target, {0, 0, target.Width, target.Height}, oneToOne);
}
