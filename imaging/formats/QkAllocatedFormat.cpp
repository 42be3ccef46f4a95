/*
 * Returns qk8p when qk8p was requested and the bitmap reports qk8g; otherwise returns the format
 * the bitmap holds.
 */
#include "imaging/formats/QkAllocatedFormat.h"

#include "imaging/core/bitmap/QkBitmap.h"

TQkPixelFormat AllocatedFormat(TQkBitmap& bitmap, TQkPixelFormat requested)
{
    const TQkPixelFormat held = bitmap.GetPixelFormat();
    return requested == qk8p && held == qk8g ? qk8p : held;
}
