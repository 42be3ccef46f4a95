#pragma once
// Resampling a bitmap to new pixel dimensions: the dispatch by filter and
// pixel format and point sampling.

#include "imaging/core/bitmap/QkBitmap.h"

// The size ResampleTo makes from the caller's arguments: -1 keeps the
// aspect ratio, 0 the current size, other negatives count as positive; at
// least 1. Both negative: no size (false).
struct TQkResampleSize {
    int32_t Width = 0;
    int32_t Height = 0;
};
bool ResampleTargetSize(int32_t width, int32_t height, int32_t newWidth, int32_t newHeight, TQkResampleSize& size);

// Resamples into a destination that already has the wanted size and format
// (a qk1g source sets the destination's format here), the alpha channel
// too, with the colours weighted by it (WeightColoursByAlpha). Progress
// goes to `onProgress` with `sender` when one is given. False when the
// destination or a buffer the filter needs could not be had: the
// destination then holds no complete image.
bool ResampleBitmap(TQkBitmap& source, TQkBitmap& destination, TResampleFilter filter, TObject* sender,
                    const TQkProgressEvent& onProgress);
// The alpha channel of `colour`, resampled with the geometry its colour
// takes for `filter` (the area resamplers, or the filter they fall back to).
bool ResampleAlphaAlongside(TQkBitmap& colour, TQkBitmap& sourceAlpha, TQkBitmap& destinationAlpha,
                            TResampleFilter filter);
// The colours of a resample of `source` into `destination` (the plain
// filters' result, of the format they give), made anew where several
// source pixels make one: each weighted by its alpha in `alpha`, so that
// the colour transparent pixels hold does not darken the edges of what is
// visible. Pixels that only transparent ones reach keep the plain colour;
// an alpha channel all 255 changes nothing. The weighted colour is
// sampled as the alpha is. False when a converted copy cannot be had.
bool WeightColoursByAlpha(TQkBitmap& source, TQkBitmap& alpha, TQkBitmap& destination, TResampleFilter filter);
// True for an 8-bit alpha channel all 255: its image resamples and turns
// as without it, bit for bit.
bool IsOpaqueAlpha(TQkBitmap& alpha);
// Point sampling, every pixel format.
void ResampleUnfiltered(TQkBitmap& source, TQkBitmap& destination, TObject* sender, const TQkProgressEvent& onProgress);
// Every filter but rfNone, for sources other than qk1g. The filtered
// variants return false as ResampleBitmap does.
bool ResampleFiltered(TQkBitmap& source, TQkBitmap& destination, TResampleFilter filter, TObject* sender,
                      const TQkProgressEvent& onProgress);
// 8-bit sources (gray images and alpha channels); no progress.
bool ResampleGrayFiltered(TQkBitmap& source, TQkBitmap& destination, TResampleFilter filter);
// qk1g sources into qk24RGB (qk1g for the project filters); no progress.
bool ResampleMonoFiltered(TQkBitmap& source, TQkBitmap& destination, TResampleFilter filter);
