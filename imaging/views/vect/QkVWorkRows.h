#pragma once
// Objects drawn into a picture are drawn on a 32-bit copy of the part of it
// they reach, whose fourth byte holds nothing, so that their shapes are
// drawn on its rows in place: the rows go over from 24-bit colour and back,
// and the images the objects render, which the renderer writes into 24-bit
// rows only, go onto such a copy through 24-bit rows of their own.

#include <cstdint>
#include <utility>
#include <vector>

#include "imaging/core/render/QkRender.h"
#include "platform/gfx/Bitmap.h"

// Gives `work` that size and format, its pixels undefined, for a caller
// that writes every pixel it reads. A copy of a large part of a picture is
// made anew for each drawing: it asks for large memory pages, so that the
// memory new to the process costs few page faults.
void ReshapeForWork(TBitmap& work, int32_t width, int32_t height, TPixelFormat format);

// `count` pixels of blue, green and red, 3 or 4 bytes each, into pixels of
// 3 or 4 bytes; a fourth byte written holds nothing.
void CopyColourRow(const uint8_t* from, int32_t fromBytes, uint8_t* to, int32_t toBytes, int32_t count);

// Renders as RenderToTBitmapEx does, onto a 24-bit or a 32-bit TBitmap.
bool RenderOntoTBitmap(TQkBitmap& source, TBitmap& destination, TQkRenderRect destinationRect, TQkRenderRect sourceRect,
                       const TQkRenderOptions& options);

// Runs of pixels along a row, first and past the last, in order, apart.
using TRowRuns = std::vector<std::pair<int32_t, int32_t>>;
// The pixels of rectangles within (0, 0, width, height) as runs, row by row.
std::vector<TRowRuns> RunsOfRectangles(std::vector<TRect> rects, int32_t width, int32_t height);
