/*
 * Paints a sunken bar and fills it from the left with highlight blocks. FilledRect maps Position
 * within Min..Max onto the bar's inside, and PaintWindow steps blocks across that width.
 */
#include "platform/ui/ProgressBar.h"

#include <algorithm>

#include "platform/gfx/Frames.h"

namespace {

// The sunken edge and a one-pixel gap around the blocks.
constexpr int32_t Inset = 2;
constexpr int32_t BlockGap = 2;

} // namespace

TProgressBar::TProgressBar(TComponent* owner) : TRangeControl(owner, 100)
{
    SetBounds(0, 0, 150, 16);
    controlStyle_ |= csOpaque;
}

TRect TProgressBar::FilledRect() const
{
    const TRect inner = InflateRect(ClientRect(), -Inset, -Inset);
    const int64_t span = static_cast<int64_t>(Max()) - Min();
    if (span <= 0 || inner.Width() <= 0)
        return Rect(inner.Left, inner.Top, inner.Left, inner.Bottom);
    // Example: Min 0, Max 100, Position 50 and a client width of 150 give an inner width of 146,
    // so the filled part is 73 pixels wide.
    const int64_t width = (static_cast<int64_t>(Position()) - Min()) * inner.Width() / span;
    return Rect(inner.Left, inner.Top, inner.Left + static_cast<int32_t>(width), inner.Bottom);
}

void TProgressBar::PaintWindow(TCanvas& canvas)
{
    TRect rect = ClientRect();
    canvas.FillSolidRect(rect, Color());
    DrawEdge(canvas, rect, BDR_SUNKENOUTER, BF_RECT);
    const TRect filled = FilledRect();
    const int32_t blockWidth = std::max(2, filled.Height() * 2 / 3);
    // Whole blocks, the last one clipped to the bar's inside.
    const int32_t insideRight = ClientWidth() - Inset;
    // The last block may reach past filled.Right, up to the inside edge.
    for (int32_t x = filled.Left; x < filled.Right; x += blockWidth + BlockGap)
        canvas.FillSolidRect(Rect(x, filled.Top, std::min(x + blockWidth, insideRight), filled.Bottom), clHighlight);
}
