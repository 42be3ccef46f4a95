/*
 * Builds parts of the standard dialogs in code: a label placed at a point, an OK/Cancel button
 * pair laid out leftward from a right edge, and a sunken sample frame drawn on a canvas. The form
 * both owns and parents each control, so each control is freed along with the form.
 */
#include "platform/ui/FormBuilding.h"

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Frames.h"

#include "platform/ui/Label.h"
#include "platform/ui/StdCtrls.h"

TLabel* MakeChildLabel(TCustomForm* form, const std::string& caption, int32_t x, int32_t y, TWinControl* focusControl)
{
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetCaption(caption);
    label->SetLeft(x);
    label->SetTop(y);
    label->SetFocusControl(focusControl);
    return label;
}

TDialogButtons MakeOkCancelButtons(TCustomForm* form, int32_t top, int32_t right)
{
    constexpr int32_t width = 75, height = 25, gap = 8;
    TDialogButtons buttons;
    // With width 75 and gap 8, right = 400 puts OK at 242..317 and Cancel at 325..400, leaving
    // exactly the gap between them.
    buttons.Ok = MakeChildControl<TButton>(form, "OkButton", Bounds(right - 2 * width - gap, top, width, height));
    buttons.Ok->SetCaption("OK");
    buttons.Ok->SetDefault(true);
    buttons.Ok->SetModalResult(mrOk);
    buttons.Cancel = MakeChildControl<TButton>(form, "CancelButton", Bounds(right - width, top, width, height));
    buttons.Cancel->SetCaption("Cancel");
    buttons.Cancel->SetCancel(true);
    buttons.Cancel->SetModalResult(mrCancel);
    return buttons;
}

TRect DrawSunkenSample(TCanvas& canvas, TRect rect, TColor fill)
{
    // BF_ADJUST shrinks rect to the inside of the edge, so the fill and the returned rectangle
    // cover only the interior.
    DrawEdge(canvas, rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(fill);
    canvas.FillRect(rect);
    return rect;
}
