#pragma once
// The two-pass kernel resampler: rows first, to the destination's width,
// then columns. The destination rows are spread over the workers; each
// resamples the source rows its destination rows read and keeps them only
// while they are read. Weights are integers (kernel x 256), each sum is
// divided by its weights' total, truncating, and limited to 0..255. The
// destination already has its final size. False when the rows between the
// passes cannot be had (the destination then holds nothing of the source);
// another pair of formats is left alone.

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/transform/QkThreadPool.h"

#include <vector>

// 1 for a file-stored source (its rows map file views), else the core count.
int32_t ResampleWorkerCount(const TQkBitmap& source);
// The workers a resample from `source` into `destination` takes: at most
// ResampleWorkerCount, fewer for small images (WorkersForPixels of the
// larger of the two).
int32_t ResampleWorkers(TQkBitmap& source, TQkBitmap& destination);

// qk24RGB into qk24RGB; OnProgress runs on the calling thread.
bool ResampleKernelRGB(TQkBitmap& source, TQkBitmap& destination, TResampleFilter filter, TObject* sender,
                       const TQkProgressEvent& onProgress);
// 8-bit into 8-bit, no progress.
bool ResampleKernelGray(TQkBitmap& source, TQkBitmap& destination, TResampleFilter filter);
// qk1g (a set bit reads 255) into a qk24RGB gray image, no progress.
bool ResampleKernelMono(TQkBitmap& source, TQkBitmap& destination, TResampleFilter filter);
// Colours weighted by the 8-bit alpha channel `alpha` of the source (a
// qk24RGB or 8-bit source into the same format), written only where some
// alpha reaches a destination pixel: the others keep what they hold, the
// plain resample's colour. The weights, the passes and the truncating
// division are the plain resampler's; an opaque source gives its bytes.
bool ResampleKernelWeighted(TQkBitmap& source, TQkBitmap& alpha, TQkBitmap& destination, TResampleFilter filter);
