/*
 * Takes over the given palette entries, then calls SyncPaletteToTBitmap.
 */
#include "imaging/core/bitmap/QkBitmap.h"

void TQkBitmap::AssignPalette(std::vector<TRGBPixel> entries)
{
    FPalette = std::move(entries);
    SyncPaletteToTBitmap();
}
