#include "platform/ui/ProgressBar.h"

#include <algorithm>

#include "platform/gfx/Frames.h"

namespace {

// The sunken edge and a one-pixel gap around the blocks.
constexpr int32_t Inset = 2;
constexpr int32_t BlockGap = 2;

} // namespace

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 150, 16);
    controlStyle_ |= csOpaque;
}

void TProgressBar::SetMin(int32_t value)
{
    if (min_ == value)
        return;
    min_ = value;
    if (!IsLoading())
        SetPosition(position_);
    Invalidate();
}

void TProgressBar::SetMax(int32_t value)
{
    if (max_ == value)
        return;
    max_ = value;
    if (!IsLoading())
        SetPosition(position_);
    Invalidate();
}

void TProgressBar::SetPosition(int32_t value)
{
    // A form being read may give the position before the range it lies in.
    if (!IsLoading())
        value = std::clamp(value, min_, std::max(min_, max_));
    if (position_ == value)
        return;
    position_ = value;
    Invalidate();
}

void TProgressBar::Loaded()
{
    TWinControl::Loaded();
    SetPosition(position_);
}

TRect TProgressBar::FilledRect() const
{
    const TRect inner = InflateRect(ClientRect(), -Inset, -Inset);
    const int64_t span = static_cast<int64_t>(max_) - min_;
    if (span <= 0 || inner.Width() <= 0)
        return Rect(inner.Left, inner.Top, inner.Left, inner.Bottom);
    const int64_t width = (static_cast<int64_t>(position_) - min_) * inner.Width() / span;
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
    for (int32_t x = filled.Left; x < filled.Right; x += blockWidth + BlockGap)
        canvas.FillSolidRect(Rect(x, filled.Top, std::min(x + blockWidth, insideRight), filled.Bottom), clHighlight);
}
