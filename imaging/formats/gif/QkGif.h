#pragma once
// The GIF filter: one image of a GIF87a/GIF89a file, chosen by
// GifImageIndex, and single-image GIF89a files written. The LZW coding
// goes through the parameters' codec procedures.

#include <cstdint>
#include <functional>
#include <memory>

#include "imaging/formats/QkFormatRows.h"

// Counts the file's images into request.ImageCount and the parameters.
// Honours ParamsOnly and IgnoreAlpha (no transparency mask); sets Aborting
// on a bad header, bad data, an unavailable codec or an index past the count
// (a parameters-only read still reports the count). Image data that cannot
// stand for a fair share of its image's pixels is refused before the image
// is allocated.
void ReadGifImage(TQkReadRequest& request);

// Receives a decoded frame, while the parameters describe it, with its
// transparency mask (nil when no pixel is transparent). Setting the
// request's Aborting ends the reading.
using TGifFrameTaker = std::function<void(TQkBitmap& frame, std::unique_ptr<TQkMask> mask)>;
// Reads the file once, as ReadGifImage does, but decodes every image from
// the first up to `last` and hands each to `take` as it comes; the others
// are counted. Sets Aborting when no image could be decoded.
void ReadGifFrames(TQkReadRequest& request, int32_t last, const TGifFrameTaker& take);

// The pixels the images from the first up to `last` can give to the screen
// they are composed on: each one's area within the screen (or within
// itself, where it is larger), and no more than its data could decode to.
// Walks the blocks from the file's `start`, skipping the image data; the
// stream's position is left where it was.
int64_t GifScreenPixelsGiven(TStream& stream, int64_t start, int32_t last);

// BitsPerSample 1 to 8 gives the table size; hidden pixels take the entry
// after the colours, a bit more when the colours that show fill the table.
void WriteGifImage(TQkWriteRequest& request);
