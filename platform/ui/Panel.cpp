/*
 * Draws a panel as an outer bevel, a BorderWidth gap and an inner bevel around its fill and
 * caption. AdjustClientRect insets the area children are aligned in by both bevel depths, so the
 * bevel setters call Realign before Invalidate. Alignment only moves the caption, so its setter
 * just repaints.
 */
#include "platform/ui/Panel.h"

#include <algorithm>

#include "platform/gfx/DrawText.h"
#include "platform/gfx/Frames.h"

namespace {

// One bevel ring `width` pixels deep, drawn inwards from `rect`.
void DrawBevel(TCanvas& canvas, TRect& rect, TBevelCut cut, int32_t width)
{
    if (cut == bvNone)
        return;
    // Each pass draws a one-pixel ring and shrinks rect by one on every side, stopping early once
    // rect is empty. The caller goes on drawing inside the bevel because rect is passed by
    // reference.
    for (int32_t i = 0; i < width && !IsRectEmpty(rect); ++i) {
        // bvSpace frames with the current brush, which Paint sets to Color, so it shows as a flat
        // band.
        if (cut == bvSpace) {
            canvas.Brush()->SetStyle(bsSolid);
            canvas.FrameRect(rect);
        } else {
            DrawEdge(canvas, rect, cut == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
        }
        rect = InflateRect(rect, -1, -1);
    }
}

// bvSpace takes as much room as a raised or lowered bevel; only bvNone takes none.
int32_t BevelDepth(TBevelCut cut, int32_t width) { return cut == bvNone ? 0 : width; }

} // namespace

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 185, 41);
    controlStyle_ = (controlStyle_ | csAcceptsControls | csOpaque | csSetCaption | csParentBackground) & ~csFramed;
    SetParentColor(false);
    SetColor(clBtnFace);
}

void TCustomPanel::SetBevelInner(TBevelCut value)
{
    if (bevelInner_ == value)
        return;
    bevelInner_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut value)
{
    if (bevelOuter_ == value)
        return;
    bevelOuter_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int32_t value)
{
    // Widths below 1 are ignored, so BevelWidth stays at least 1.
    if (bevelWidth_ == value || value < 1)
        return;
    bevelWidth_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment value)
{
    if (alignment_ == value)
        return;
    alignment_ = value;
    Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& rect)
{
    TCustomControl::AdjustClientRect(rect);
    // Two bevels of a huge width from a form would overflow; no inset needs
    // to be deeper than the rectangle is wide or high.
    const int64_t bevels = int64_t(BevelDepth(bevelOuter_, bevelWidth_)) + BevelDepth(bevelInner_, bevelWidth_);
    // The widening to int64_t keeps the sum from overflowing. Example: outer raised, inner none
    // and width 2 give a depth of 2, so a 185 by 41 rect becomes 181 by 37.
    const auto depth = int32_t(std::min<int64_t>(bevels, std::max(rect.Width(), rect.Height())));
    rect = InflateRect(rect, -depth, -depth);
}

void TCustomPanel::Paint()
{
    TCanvas& canvas = *Canvas();
    TRect rect = ClientRect();
    if (ParentBackground()) {
        PaintParentBackground(canvas);
    } else {
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(Color());
        canvas.FillRect(rect);
    }
    // Set before the bevels so that a bvSpace ring is framed in Color.
    canvas.Brush()->SetColor(Color());
    DrawBevel(canvas, rect, bevelOuter_, bevelWidth_);
    rect = InflateRect(rect, -BorderWidth(), -BorderWidth());
    DrawBevel(canvas, rect, bevelInner_, bevelWidth_);
    if (Caption().empty())
        return;
    canvas.Font()->Assign(Font());
    if (!IsEnabledInTree())
        canvas.Font()->SetColor(clGrayText);
    // A clear brush keeps the text from painting a box over the fill or the parent background.
    canvas.Brush()->SetStyle(bsClear);
    const uint32_t horizontal = alignment_ == taLeftJustify ? DT_LEFT
        : alignment_ == taRightJustify                      ? DT_RIGHT
                                                            : DT_CENTER;
    DrawText(canvas, Caption(), rect, horizontal | DT_VCENTER | DT_SINGLELINE);
}

void TCustomPanel::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_TEXTCHANGED:
    // Paint draws the caption, and greys it when disabled, so a change to either needs a repaint.
    case CM_ENABLEDCHANGED: Invalidate(); break;
    default: break;
    }
    TCustomControl::Dispatch(message);
}
