#pragma once
// The resampling filters that need no kernel table: fast linear (17-bit
// fixed-point interpolation when enlarging, box averages when reducing),
// the area resamplers behind rfBilinear and rfBicubic, the project filters
// that reduce to 1 bit keeping black (or white) detail, and the reduction
// of 1-bit images to gray. The destination already has its final size.
// The fast linear filter spreads the destination's rows over the workers,
// each resampling the source rows its rows read as they read them, so that
// no picture-sized buffer lies between the passes.

#include "imaging/core/bitmap/QkBitmap.h"

// qk24RGB into qk24RGB.
void ResampleFastLinearRGB(TQkBitmap& source, TQkBitmap& destination, TObject* sender,
                           const TQkProgressEvent& onProgress);
// 8-bit into 8-bit.
void ResampleFastLinearGray(TQkBitmap& source, TQkBitmap& destination, TObject* sender,
                            const TQkProgressEvent& onProgress);
// qk1g into a qk24RGB gray image.
void ResampleFastLinearMono(TQkBitmap& source, TQkBitmap& destination, TObject* sender,
                            const TQkProgressEvent& onProgress);
// The qk1g rectangle x1..x2, y1..y2 (inclusive) into a qk24RGB gray image.
void BoxAverageMonoToGray(TQkBitmap& source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TQkBitmap& destination);
// Into qk1g (a destination of another format is made qk1g): a destination
// pixel turns white (whiteWins) or black when any source pixel it covers is.
void ProjectRGBToMono(TQkBitmap& source, TQkBitmap& destination, bool whiteWins, TObject* sender,
                      const TQkProgressEvent& onProgress);
void ProjectMonoToMono(TQkBitmap& source, TQkBitmap& destination, bool whiteWins, TObject* sender,
                       const TQkProgressEvent& onProgress);
// rfFastLinear with colours weighted by the source's 8-bit alpha channel
// (qk24RGB or 8-bit into the same format), written only where some alpha
// reaches a destination pixel: the others keep what they hold. The alpha
// itself comes out of ResampleFastLinearGray.
void ResampleFastLinearWeighted(TQkBitmap& source, TQkBitmap& alpha, TQkBitmap& destination);
// Mode 0 bilinear, 1 bicubic sampling, area weighted. qk24RGB or qk8g.
void ResampleAreaRGB(TQkBitmap& source, TQkBitmap& destination, uint8_t mode, TObject* sender,
                     const TQkProgressEvent& onProgress);
// qkRGB48 or qk16g.
void ResampleArea16(TQkBitmap& source, TQkBitmap& destination, uint8_t mode, TObject* sender,
                    const TQkProgressEvent& onProgress);
// The colours of a qk24RGB, qk8g, qkRGB48 or qk16g source weighted by its
// 8-bit alpha channel, into the destination pixels some alpha reaches;
// the others keep what they hold. Each pixel's channels are sampled times
// its alpha, and the alpha alike; the colour is their quotient.
void ResampleAreaWeighted(TQkBitmap& source, TQkBitmap& alpha, TQkBitmap& destination, uint8_t mode);
