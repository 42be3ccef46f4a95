#pragma once
// The bitmap a writer stores, in the pixel format its file needs.

#include <array>
#include <memory>
#include <optional>

#include "imaging/core/bitmap/QkBitmap.h"

class TIOParamsVals;

// Some pixel of the bitmap is not fully opaque.
bool HasTransparency(TQkBitmap& bitmap);

// A gray picture whose file said gray: the parameters' layout is one
// sample, or two with alpha, and every pixel is gray. A writer whose format
// holds gray writes it as gray, where a gray profile can go with it.
bool IsGrayPicture(TQkBitmap& bitmap, const TIOParamsVals& params);

// A format whose transparency is one palette entry shows a pixel or hides
// it: it shows the pixels at least half opaque, as a viewer would mostly
// show them. Hiding every pixel not fully opaque made an image of soft
// alpha vanish whole.
constexpr bool ShowsWithoutBlending(uint8_t alpha) { return alpha >= 128; }
// Some pixel of the bitmap is hidden by that rule.
bool HasHiddenPixels(TQkBitmap& bitmap);

// Whether the distinct colours of the pixels of a qk24RGB bitmap that show
// fit `entries` palette entries; with `alsoHeld`, that colour as well, in an
// entry of its own unless a pixel that shows has it.
bool ShownColoursFit(TQkBitmap& rgb, int32_t entries, std::optional<TRGBPixel> alsoHeld = std::nullopt);

// Whether one bit a pixel makes the image black and white: the pixels that
// show hold more than two colours. Black and white leaves no room for
// alpha, so a writer asked for one bit keeps no transparency of such an
// image and the file holds the black and white asked for; an image of two
// colours keeps them, and its transparency where the writer holds it.
bool OneBitMakesBlackAndWhite(TQkBitmap& bitmap);
// Whether a writer keeps the bitmap's transparency at the layout the
// parameters ask for: some pixel is not fully opaque, and one bit a pixel
// does not make the image black and white.
bool WritesTransparency(TQkBitmap& bitmap, const TIOParamsVals& params);

// The bitmap itself when it is in `format`, else a converted copy held by
// `copy` (as ConvertedCopy makes it). For qk1g an image of at most two
// colours keeps them apart (the darker becomes 0) rather than being
// thresholded.
TQkBitmap& BitmapInFormat(TQkBitmap& bitmap, TQkPixelFormat format, std::unique_ptr<TQkBitmap>& copy);
// A copy of the bitmap, alpha channel included, converted to `format`.
// Raises EOutOfMemory when it runs out of memory and temporary file space:
// a writer never goes on with less.
std::unique_ptr<TQkBitmap> ConvertedCopy(TQkBitmap& bitmap, TQkPixelFormat format);

// An image written at one bit a pixel: its bits, and the colours bit 0 and
// bit 1 stand for.
struct TQkBilevelImage {
    TQkBitmap* Bits = nullptr;
    std::array<TRGBPixel, 2> Colours{};

    // Black for 0 and white for 1: a writer's plain bilevel layout holds it.
    bool BlackAndWhite() const;
};

// A qk1g bitmap stands for black and white; an image whose pixels that show
// hold at most two colours keeps them, the darker as 0 (one colour goes with
// white); any other is converted to black and white.
// The bits are the bitmap itself or a copy held by `copy`.
TQkBilevelImage BilevelImage(TQkBitmap& bitmap, std::unique_ptr<TQkBitmap>& copy);
