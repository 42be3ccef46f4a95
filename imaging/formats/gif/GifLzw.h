#pragma once
// The LZW coding of GIF image data: a minimum-code-size byte, then data
// sub-blocks holding variable-length codes (least significant bit first),
// then a zero-length block. Pixels are one palette index a byte, visited
// row by row, or in the four interlaced passes.

#include <cstdint>
#include <span>

#include "platform/core/Streams.h"

// Codes grow to at most 12 bits, which bounds the string table.
constexpr int32_t GifLzwMaxCodeSize = 12;
constexpr int32_t GifLzwTableSize = 1 << GifLzwMaxCodeSize;

// Decodes from the stream's position into `output` (width x height indexes).
// Data that ends early leaves the remaining pixels untouched and succeeds.
// On failure (a bad minimum code size, a code past the table, a first code
// that is no root code, an end code right after a clear before the data's
// end, an output smaller than the image) returns false with the stream put
// back at the minimum-code-size byte.
bool GifLzwDecode(TStream& stream, int32_t height, int32_t width, bool interlaced, std::span<uint8_t> output);
// The pixels the image data at the stream's position stands for, found by
// running its codes as GifLzwDecode does without storing any, whatever
// the image's size; -1 when GifLzwDecode would refuse the data. The
// position is left where it was.
int64_t GifLzwYield(TStream& stream);
// The most pixels one byte of data can stand for: a code takes 12 bits once
// the table is full, and a string is at most one pixel longer than the
// entry before it, so the longest, at the last entry after the smallest
// code size's four roots and its clear and end codes, holds under 4,092.
constexpr int64_t GifLzwGreatestExpansion = (GifLzwTableSize - 4) * 8 / GifLzwMaxCodeSize;

// Writes the image's data; every index must fit in `bitsPerPixel` (1 to 8).
// Returns false when an argument is out of range (nothing is written) or the
// stream took fewer bytes than it was given.
bool GifLzwEncode(TStream& stream, int32_t height, int32_t width, bool interlaced, std::span<const uint8_t> input,
                  int32_t bitsPerPixel);
