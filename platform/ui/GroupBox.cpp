#include "platform/ui/GroupBox.h"

#include "platform/gfx/DrawText.h"
#include "platform/gfx/Frames.h"

namespace {

// The caption starts this far right of the frame's left edge.
constexpr int32_t CaptionIndent = 8;

} // namespace

TGroupBox::TGroupBox(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 185, 105);
    controlStyle_ = (controlStyle_ | csAcceptsControls | csSetCaption | csParentBackground | csOpaque) &
        ~(csClickEvents | csDoubleClicks);
    SetParentColor(true);
}

void TGroupBox::AdjustClientRect(TRect& rect)
{
    TCustomControl::AdjustClientRect(rect);
    TCanvas& canvas = *Canvas();
    canvas.Font()->Assign(Font());
    const int32_t textHeight = canvas.TextHeight("0");
    rect = Rect(rect.Left + 1, rect.Top + textHeight, rect.Right - 1, rect.Bottom - 1);
}

void TGroupBox::Paint()
{
    TCanvas& canvas = *Canvas();
    if (ParentBackground()) {
        PaintParentBackground(canvas);
    } else {
        canvas.Brush()->SetStyle(bsSolid);
        canvas.FillSolidRect(ClientRect(), Color());
    }
    canvas.Font()->Assign(Font());
    const int32_t textHeight = canvas.TextHeight("0");
    // The frame runs through the middle of the caption's line.
    TRect frame = Rect(0, textHeight / 2 - 1, ClientWidth(), ClientHeight());
    DrawEdge(canvas, frame, EDGE_ETCHED, BF_RECT);
    if (Caption().empty())
        return;
    TRect text = Bounds(CaptionIndent, 0, 0, textHeight);
    DrawText(canvas, Caption(), text, DT_CALCRECT | DT_SINGLELINE);
    // The caption's own background breaks the frame.
    if (ParentBackground()) {
        int saved = canvas.SaveDC();
        canvas.IntersectClipRect(text.Left, text.Top, text.Right, text.Bottom);
        PaintParentBackground(canvas);
        canvas.RestoreDC(saved);
    } else {
        canvas.FillSolidRect(text, Color());
    }
    if (!IsEnabledInTree())
        canvas.Font()->SetColor(clGrayText);
    canvas.Brush()->SetStyle(bsClear);
    DrawText(canvas, Caption(), text, DT_SINGLELINE);
}

void TGroupBox::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_DIALOGCHAR:
        // An accelerator in the caption moves the focus to the first control
        // inside, of a box the user can reach.
        if (IsAccel(static_cast<char32_t>(message.WParam), Caption()) && CanFocus()) {
            SelectFirst();
            message.Result = 1;
            return;
        }
        break;
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
    case CM_FONTCHANGED: Invalidate(); break;
    default: break;
    }
    TCustomControl::Dispatch(message);
}
