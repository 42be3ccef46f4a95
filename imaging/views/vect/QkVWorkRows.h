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

// Runs of pixels along a row, first and past the last, in order, apart.
using TRowRuns = std::vector<std::pair<int32_t, int32_t>>;

// Gives `work` that size and format, its pixels undefined, for a caller
// that uses the pixels of `runs` (row by row) alone. A copy of a large part
// of a picture is made anew for each drawing, and its memory costs where it
// is first touched, page by page: where the runs touch an eighth of the
// small pages of a large memory page or more, it asks for that page whole,
// in one fault rather than scores (a small page's fault, tens of
// microseconds on a virtual machine, costs about what clearing a large
// page does); elsewhere the pages the runs miss cost nothing.
void ReshapeForWork(TBitmap& work, int32_t width, int32_t height, TPixelFormat format,
                    const std::vector<TRowRuns>& runs);

// `count` pixels of blue, green and red, 3 or 4 bytes each, into pixels of
// 3 or 4 bytes; a fourth byte written holds nothing.
void CopyColourRow(const uint8_t* from, int32_t fromBytes, uint8_t* to, int32_t toBytes, int32_t count);

// Renders as RenderToTBitmapEx does, onto a 24-bit or a 32-bit TBitmap.
bool RenderOntoTBitmap(TQkBitmap& source, TBitmap& destination, TQkRenderRect destinationRect, TQkRenderRect sourceRect,
                       const TQkRenderOptions& options);

// The pixels of sets of rectangles within (0, 0, width, height) as runs, row
// by row; a row whose runs would cost more to copy than the whole row, for
// their number, is one run, whole.
std::vector<TRowRuns> RunsOfRectangles(const std::vector<std::vector<TRect>>& sets, int32_t width, int32_t height);
// Whether `runs` (rows of `width` pixels) hold every pixel of `rects` that
// lies within them.
bool RunsHold(const std::vector<TRowRuns>& runs, int32_t width, const std::vector<TRect>& rects);
