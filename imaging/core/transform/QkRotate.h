#pragma once
// Rotation by any angle in degrees; the image grows to hold the whole
// rotated image, the uncovered corners taking a background. Positive angles
// turn the image counter-clockwise as seen on screen. Each routine returns
// false when the rotated image could not be made (its storage could not be
// had, or it would pass the bitmap size limit, or the angle is not one they
// take); the image is then as it was. A format outside a routine's list is
// left alone, which counts as done for the routines that work in place.

#include "imaging/core/bitmap/QkBitmap.h"

// The largest angle the routines take, either way: 2^43 degrees. Below it
// neighbouring doubles lie less than a thousandth of a degree apart (the
// step the shears cut angles to), so that an angle turns as what is left of
// it after its whole turns; past it that remainder no longer follows from the
// angle written, and near 1e308 degrees the angle in radians is infinite.
constexpr double RotationAngleLimit = 8796093022208.0;
// True for a finite angle within RotationAngleLimit.
bool IsRotatableAngle(double angle);
// True when the angle is a whole number divisible by 90.
bool IsMultipleOf90(double angle);
// True for the formats the gray variants rotate, a byte a pixel: qk8g and
// qk8p.
bool RotatesAsGray(TQkBitmap& bitmap);

// The destination is re-allocated as H x W in the source's format (with its
// palette): counter-clockwise (x, y) -> (y, W - 1 - x), clockwise
// (x, y) -> (H - 1 - y, x). qk24RGB, and 8-bit for the gray variants;
// false too for another format.
bool RotateRGB90CCW(TQkBitmap& source, TQkBitmap& destination);
bool RotateRGB90CW(TQkBitmap& source, TQkBitmap& destination);
bool RotateGray90CCW(TQkBitmap& source, TQkBitmap& destination);
bool RotateGray90CW(TQkBitmap& source, TQkBitmap& destination);

// Three shears, in place, qk24RGB (qk1g goes to RotateMono, with a set
// background bit for a light background); `background` is packed
// red << 16 | green << 8 | blue. Angles are cut to thousandths of a degree;
// quarter turns are exact.
bool RotateByShear(TQkBitmap& bitmap, bool antialias, TObject* sender, const TQkProgressEvent& onProgress,
                   uint32_t background, double angle);
// In place, qk8g and qk8p.
bool RotateGrayByShear(TQkBitmap& bitmap, bool antialias, uint8_t background, TObject* sender,
                       const TQkProgressEvent& onProgress, double angle);
// Nearest pixel, in place, by what is left of the angle after its whole
// turns: exact quarter and half turns however written (-270 and 450 as
// 90), an inverse mapping with four-decimal sines and cosines otherwise;
// an angle whose four-decimal sine is 0 near a whole turn leaves the image
// as it is.
bool RotateMono(TQkBitmap& bitmap, bool backgroundBit, const TQkFilterProgress& progress, double angle);
bool RotateGrayNearest(TQkBitmap& bitmap, uint8_t background, double angle);
// Inverse mapping, in place: mode 1 bilinear, 2 bicubic; other modes leave
// the bitmap alone. qk24RGB, and 8-bit for the gray variant. The image is
// never smaller than the turned image's extent, the size RotateBitmapInto
// gives.
bool RotateRGBInterpolated(TQkBitmap& bitmap, TColor background, uint8_t mode, TObject* sender,
                           const TQkProgressEvent& onProgress, double angle);
bool RotateGrayInterpolated(TQkBitmap& bitmap, uint8_t background, uint8_t mode, double angle);
// qk24RGB turned with its alpha channel `alpha` (8-bit, of its size), in
// place, the colours weighted by alpha wherever neighbours are blended or
// interpolated: the colour transparent pixels hold does not reach the
// visible ones. The alpha comes out as RotateGrayByShear and
// RotateGrayInterpolated turn it alone (background 0); the colour of an
// opaque neighbourhood as RotateByShear and RotateRGBInterpolated give
// it, and so does the colour of a pixel only transparent ones reach.
bool RotateByShearWeighted(TQkBitmap& bitmap, TQkBitmap& alpha, bool antialias, TObject* sender,
                           const TQkProgressEvent& onProgress, uint32_t background, double angle);
bool RotateInterpolatedWeighted(TQkBitmap& bitmap, TQkBitmap& alpha, TColor background, uint8_t mode, TObject* sender,
                                const TQkProgressEvent& onProgress, double angle);
// The weighted rotations' pixels: a qk24RGB image and its 8-bit alpha as
// one qk32RGB image of blue, green, red and alpha, and back (the colour
// and alpha take the new size). False when a bitmap cannot be had.
bool PackColourAndAlpha(TQkBitmap& colour, TQkBitmap& alpha, TQkBitmap& pixels);
bool UnpackColourAndAlpha(TQkBitmap& pixels, TQkBitmap& colour, TQkBitmap& alpha);
// Any format, in place through a temporary bitmap; the corners take the
// background as TQkBitmap::ColorFillValue paints it (on a palette image the
// nearest entry).
bool RotateBitmap(TQkBitmap& bitmap, TColor background, TObject* sender, const TQkProgressEvent& onProgress,
                  double angle);
// The size RotateBitmapInto turns a `width` x `height` picture into, which
// may pass what a bitmap can hold; 0 x 0 for an empty picture or an angle
// it does not turn by.
struct TQkRotatedSize {
    int64_t Width = 0;
    int64_t Height = 0;
};
TQkRotatedSize RotatedSize(int32_t width, int32_t height, double angle);
// Any format, into a destination re-allocated to the rotated size.
bool RotateBitmapInto(TQkBitmap& source, TQkBitmap& destination, TColor background, TObject* sender,
                      const TQkProgressEvent& onProgress, double angle);
