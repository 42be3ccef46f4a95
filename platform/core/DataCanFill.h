#pragma once
// Small files that announce large images: a reader allocates for an image
// only when the data left in the file could fill a fair share of it.
// `expansion` is the most bytes of image one byte of the format's coding
// can give (1 for rows stored as they are). A file cut short still loads
// with what it has, blank beyond, while it holds at least one part in
// CutFileShare of what the image needs.

#include <cstdint>

constexpr int64_t CutFileShare = 16;
bool DataCanFill(int64_t bytesLeft, int64_t imageBytes, int64_t expansion = 1);
