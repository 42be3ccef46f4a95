#pragma once
// Which colour profile a save attaches: the one that describes the pixels
// the writer is about to write, asked by every writer that can hold one;
// and the gray pixels a gray picture is written in, so that its gray
// profile can go with them.

#include <cstdint>
#include <vector>

#include "imaging/core/bitmap/QkBaseBitmap.h"
#include "imaging/core/metadata/QkICC.h"

class TIOParamsVals;
class TQkBitmap;

// The bytes of the profile for pixels written in `pixels`; empty for none.
// The file's profile goes with pixels of its colour space that it was not
// applied to; pixels converted through it go with the profile they were
// converted to, where that one's colour space is theirs.
std::vector<uint8_t> SavedProfile(const TIOParamsVals& params, TQkColorSpace pixels);

// How peers read a format's gray with alpha beside its colour with alpha.
enum class TQkGrayAlphaReading {
    // As widely: PNG, TIFF of 8 bits.
    Wide,
    // By fewer: pillow opens no Photoshop document of gray and alpha, nor a
    // TIFF of 16-bit gray and alpha, ImageMagick's own included.
    Narrow,
};

// The gray samples a writer whose format holds gray writes a gray picture
// whose file said gray (IsGrayPicture) in, so that its gray profile can go
// with them: qk16g for pixels of 16 bits, else qk8g; qkNone for a picture
// written in colour. Written with its alpha, by a format that holds gray
// with alpha, it goes so where peers read that as widely as colour with
// alpha, elsewhere only when a gray profile goes with it: colour pixels
// take no gray profile, and their tones shown through sRGB's curve were
// levels off.
TQkPixelFormat SavedGrayFormat(TQkBitmap& bitmap, const TIOParamsVals& params, bool withAlpha = false,
                               TQkGrayAlphaReading reading = TQkGrayAlphaReading::Wide);
