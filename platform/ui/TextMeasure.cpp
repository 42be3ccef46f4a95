/*
 * Measures text in a font through the canvas of a throwaway one-pixel bitmap.
 */
#include "platform/ui/TextMeasure.h"

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

TSize MeasureText(const TFont& font, const std::string& text)
{
    TBitmap bitmap;
    bitmap.SetSize(1, 1);
    TCanvas canvas(&bitmap);
    canvas.Font()->Assign(&font);
    return canvas.TextExtent(text);
}
