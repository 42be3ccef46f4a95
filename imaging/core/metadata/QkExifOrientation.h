#pragma once
// Turning a bitmap upright from the orientation a camera recorded in its
// EXIF or TIFF tags.

#include <cstdint>

#include "imaging/core/bitmap/QkBitmap.h"

// Values 2 .. 8 mirror and turn the bitmap (and its alpha channel) in
// place so that it shows as orientation 1 would; any other value leaves it.
// A step that cannot have its memory or temporary file space raises
// EOutOfMemory, the bitmap partly turned.
void ApplyEXIFOrientation(TQkBitmap& bitmap, int32_t orientation);

// The way back: turns an upright bitmap into the pixels a picture of that orientation stores,
// so that a reader that applies the orientation shows it upright again.
void UndoEXIFOrientation(TQkBitmap& bitmap, int32_t orientation);
