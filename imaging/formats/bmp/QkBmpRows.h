#pragma once
// The bitmap reader's pixels: stored rows into the bitmap, and the
// run-length data through the codecs.

#include <memory>

#include "imaging/core/bitmap/QkBaseBitmap.h"
#include "imaging/core/selection/QkMask.h"
#include "imaging/formats/QkFormatRows.h"
#include "imaging/formats/bmp/QkBmpHeader.h"

// Fills the bitmap, just allocated in `format` with every pixel 0, from the
// stream's position.
// The format is taken as given rather than asked of the bitmap: a bitmap held
// by a TBitmap reports qk8g once its palette is the gray ramp. The alpha mask
// is created for 32-bit images unless ignored, and dropped again when every
// alpha byte was 0 or every one 255.
void ReadBmpPixels(TQkReadRequest& request, const TQkBmpHeader& header, TQkPixelFormat format,
                   int64_t compressedLength);
