// The drop shadow of borderless forms.

#include "controls/ufrmShadowFrame.h"

#include "platform/ui/WindowSystem.h"

#include <algorithm>

namespace {

constexpr int32_t BlurPasses = 3;

struct TPremultiplier {
    TPremultiplyTable Table;
    TPremultiplier()
    {
        for (int i = 0; i < 256; ++i)
            for (int j = 0; j < 256; ++j)
                Table[i][j] = static_cast<uint8_t>(i * j / 255);
    }
};

void BlurPass(TBitmap& bitmap, int32_t distance)
{
    // Each pass blurs in place, so rows above and pixels to the left may already hold this pass's
    // values when they are read. Only bytes 0 to 2 of each 4-byte pixel change, and byte 3 is
    // never touched.
    const int32_t width = bitmap.Width(), height = bitmap.Height();
    for (int32_t y = 0; y < height; ++y) {
        // Rows are taken once per row, not per read: a large form's shadow has a quarter of a
        // billion pixels. Near the top the row above is this row itself, as the clamp has it.
        const uint8_t* above = bitmap.ScanLine(std::clamp(y - distance, 0, height - 1));
        // At the bottom edge the clamp makes the row below the last row.
        const uint8_t* below = bitmap.ScanLine(std::clamp(y + distance, 0, height - 1));
        uint8_t* pixel = bitmap.ScanLine(y);
        for (int32_t x = 0; x < width; ++x, pixel += 4) {
            // These are byte offsets into the row. For x = 1 and distance 3, left clamps to column
            // 0 and right is column 4, at byte 16.
            const int32_t left = 4 * std::clamp(x - distance, 0, width - 1);
            const int32_t right = 4 * std::clamp(x + distance, 0, width - 1);
            for (int channel = 0; channel < 3; ++channel) {
                const int32_t sum =
                    above[left + channel] + above[right + channel] + below[left + channel] + below[right + channel];
                // The sum of four bytes is at most 1020, so the shift keeps the average within a
                // byte. For example, 255 + 255 + 0 + 0 = 510, which shifts to 127.
                pixel[channel] = static_cast<uint8_t>(sum >> 2);
            }
        }
    }
}

// Moves a top-level window to the front of its band, in the window system
// and on the desktop.
void RaiseTopLevel(HWND window)
{
    WindowSystem().BringToFront(window);
    // The desktop side is raised only for windows the window system maps to a control with a
    // native window; other windows are reordered in the window system alone.
    if (TWinControl* control = WindowSystem().FindControl(window))
        if (INativeWindow* native = control->NativeWindow())
            native->BringToFront(false);
}

} // namespace

const TPremultiplyTable& PremultiplyTable()
{
    // The table is built on the first call, and every later call returns the same table.
    static const TPremultiplier premultiplier;
    return premultiplier.Table;
}

void BlurShadow(TBitmap& bitmap, int32_t passes)
{
    // Bitmaps that are empty or not 32-bit are left unchanged.
    if (bitmap.Empty() || bitmap.PixelFormat() != pf32bit)
        return;
    // Pass distances run 1, 2, …, passes. With BlurPasses = 3 the reach is at most 1 + 2 + 3 = 6
    // pixels on each axis, inside the 16-pixel Margin. If passes is 0 or less, nothing happens.
    for (int32_t distance = 1; distance <= passes; ++distance)
        BlurPass(bitmap, distance);
}

// ---- Life and attachment ---------------------------------------------------------------

TFormShadow::TFormShadow(TComponent* owner) : TWinControl(owner), FBitmap(std::make_unique<TBitmap>(0, 0, pf32bit))
{
    // The shadow starts hidden, and only FormPosChanged shows it.
    visible_ = false;
}

// Detaching puts the form's own window procedure back before the lambda that captures this is
// destroyed.
TFormShadow::~TFormShadow() { AttachForm(nullptr); }

void TFormShadow::AttachForm(TCustomForm* form)
{
    if (form == FForm)
        return;
    // Any previous form gets its saved procedure back, and FForm is cleared before the new form is
    // stored.
    DetachHook();
    FForm.Set(form);
    if (form) {
        // FormWindowProc passes every message on to this saved procedure, so it must be taken
        // before the hook replaces it.
        FFormWndProc = form->WindowProc;
        form->WindowProc = [this](TMessage& message) { FormWindowProc(message); };
        // The recorded colour lets RenderShadow notice later changes of the transparent colour.
        FFormTransparentColor = form->TransparentColorValue();
        // The form's position is kept, and only sides longer than MaxFormExtent shrink.
        form->SetBounds(form->Left(), form->Top(), std::min(form->Width(), MaxFormExtent),
                        std::min(form->Height(), MaxFormExtent));
    }
    // A full render is forced. The refresh then makes the form announce its position, which
    // renders and places the shadow; without a form or a form handle, the refresh does nothing.
    FRenderNeeded = true;
    RefreshFormPosition();
}

void TFormShadow::DetachHook()
{
    if (FForm && FFormWndProc)
        FForm->WindowProc = FFormWndProc;
    FFormWndProc = nullptr;
    FForm.Set(nullptr);
}

void TFormShadow::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (FForm.Forget(component, operation)) {
        // The form is going with its window procedure: nothing to restore.
        FFormWndProc = nullptr;
        // With no form left to follow, the shadow window is hidden.
        SetVisible(false);
    }
}

void TFormShadow::SetShadowVisible(bool value)
{
    if (FShadowVisible == value)
        return;
    FShadowVisible = value;
    // Turning the shadow on lets the next FormPosChanged render and show it; turning it off makes
    // that call hide it.
    RefreshFormPosition();
}

void TFormShadow::SetShadowColor(TColor value)
{
    if (FShadowColor == value)
        return;
    FShadowColor = value;
    // The existing alpha bytes are kept (copyAlpha false), and only the colour bytes are
    // recomputed from them.
    if (FForm && !FBitmap->Empty())
        UpdateLayer(false);
}

void TFormShadow::RefreshFormPosition()
{
    if (!FForm || !FForm->HandleAllocated())
        return;
    // Nothing moves, resizes or restacks. SWP_FRAMECHANGED still lets the form receive position
    // messages, which reach FormPosChanged.
    FForm->SetWindowPos(
        {FForm->Handle(), 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED});
}

// ---- The window ------------------------------------------------------------------------

void TFormShadow::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    // The shadow has no parent, and as a non-activating layered popup it never takes focus from
    // the form.
    params.WndParent = 0;
    params.WindowClassStyle = CS_OWNDC | CS_DBLCLKS;
    params.Style = WS_POPUP;
    params.ExStyle = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW;
}

void TFormShadow::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_NCHITTEST:
        // Clicks pass to the windows below.
        message.Result = HTTRANSPARENT;
        return;
    case WM_ERASEBKGND:
        TWinControl::Dispatch(message);
        // The background is reported as erased, whatever the base handling returned.
        message.Result = 1;
        return;
    default: TWinControl::Dispatch(message);
    }
}

// ---- Following the form ----------------------------------------------------------------

void TFormShadow::FormWindowProc(TMessage& message)
{
    // Only the two position messages are intercepted, and both handlers call the form's saved
    // procedure first.
    switch (message.Msg) {
    case WM_WINDOWPOSCHANGING: FormPosChanging(message); break;
    case WM_WINDOWPOSCHANGED: FormPosChanged(message); break;
    default: FFormWndProc(message); break;
    }
}

void TFormShadow::FormPosChanging(TMessage& message)
{
    FFormWndProc(message);
    auto* pos = reinterpret_cast<TWindowPos*>(message.LParam);
    // The shadow is a top-level window a margin larger each way than the form: the form stays
    // that much within the largest top-level window, so that its shadow fits too.
    if (!(pos->flags & SWP_NOSIZE)) {
        pos->cx = std::min(pos->cx, MaxFormExtent);
        pos->cy = std::min(pos->cy, MaxFormExtent);
    }
    // The shadow hides as soon as the form leaves the normal state or is about to be hidden.
    if (FForm && (FForm->WindowState() != wsNormal || (pos->flags & SWP_HIDEWINDOW)))
        HideBehindForm();
}

void TFormShadow::FormPosChanged(TMessage& message)
{
    FFormWndProc(message);
    if (!FForm)
        return;
    const auto* pos = reinterpret_cast<const TWindowPos*>(message.LParam);
    // With SWP_NOMOVE the message's x and y carry no position, so the form's current Left and Top
    // are read instead.
    const TPoint formAt = (pos->flags & SWP_NOMOVE) ? TPoint{FForm->Left(), FForm->Top()} : TPoint{pos->x, pos->y};
    // A maximized form's image is not re-rendered, and the shadow is hidden anyway.
    if (FForm->WindowState() != wsMaximized)
        RenderShadow();
    HandleNeeded();
    // Our window system raises a window it restacks; the place directly
    // behind the form is set once the shadow shows.
    SetWindowPos({Handle(), 0, formAt.X + FOffset - Margin, formAt.Y + FOffset - Margin, FBitmap->Width(),
                  FBitmap->Height(), SWP_NOACTIVATE | SWP_NOZORDER});
    // For example, a form at (100, 50) with Offset 0 puts the shadow at (84, 34), 32 pixels wider
    // and taller than the form. The shadow shows only when ShadowVisible is set and the form is in
    // the normal state.
    const bool show = FShadowVisible && FForm->WindowState() == wsNormal;
    const uint32_t visibility = show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    SetWindowPos({Handle(), 0, 0, 0, 0, 0, visibility | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE});
    if (show)
        PlaceBehindForm();
}

void TFormShadow::HideBehindForm()
{
    if (!HandleAllocated())
        return;
    SetWindowPos({Handle(), 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER});
}

void TFormShadow::PlaceBehindForm()
{
    if (!FForm || !FForm->HandleAllocated() || !NativeWindow())
        return;
    // The order runs from back to front, so the entry just before the form is the window directly
    // behind it. If that entry is already the shadow, nothing is restacked.
    const std::vector<HWND>& order = WindowSystem().TopLevelOrder();
    const HWND form = FForm->Handle(), self = Handle();
    auto formAt = std::find(order.begin(), order.end(), form);
    if (formAt == order.end() || (formAt != order.begin() && *(formAt - 1) == self))
        return;
    // The windows above the form are raised again after it, in their old order. For example, [S,
    // A, F, B] becomes [A, S, F, B]: S is raised, then F, then B.
    std::vector<HWND> above(formAt + 1, order.end());
    // The shadow is left out so that it does not end up above the form again.
    std::erase(above, self);
    RaiseTopLevel(self);
    RaiseTopLevel(form);
    for (HWND window : above)
        RaiseTopLevel(window);
}

// ---- Rendering -------------------------------------------------------------------------

void TFormShadow::RenderShadow()
{
    if (!FShadowVisible || !FForm || !FForm->HandleAllocated())
        return;
    // A 400×300 form gets a 432×332 bitmap, with Margin on each side.
    const int32_t width = FForm->Width() + 2 * Margin, height = FForm->Height() + 2 * Margin;
    if (FBitmap->Width() != width || FBitmap->Height() != height) {
        FBitmap->SetSize(width, height);
        FRenderNeeded = true;
    } else if (FForm->TransparentColor() && FForm->TransparentColorValue() != FFormTransparentColor) {
        FRenderNeeded = true;
    }
    if (!FRenderNeeded)
        return;
    FRenderNeeded = false;

    TCanvas& canvas = *FBitmap->Canvas();
    // The image is drawn white on black, and UpdateLayer later turns the blue byte into alpha, so
    // black pixels become fully transparent.
    canvas.FillSolidRect(Rect(0, 0, width, height), clBlack);
    // The region lives here so that it stays valid while selected as the canvas clip, until the
    // clip is cleared at the end.
    std::optional<TRegion> clip;
    TRect shapeBox;
    PaintFormShape(clip, shapeBox);
    if (FForm->TransparentColor())
        MaskTransparentParts(true);
    BlurShadow(*FBitmap, BlurPasses);
    // Only the fringe outside the shape (and inside its holes) stays.
    if (FForm->TransparentColor())
        MaskTransparentParts(false);
    else
        canvas.FillSolidRect(shapeBox, clBlack);
    // Alpha is copied from the blurred level, and the shadow colour is premultiplied in.
    UpdateLayer(true);
    canvas.SelectClipRgn(nullptr);
}

void TFormShadow::PaintFormShape(std::optional<TRegion>& clip, TRect& shapeBox)
{
    TCanvas& canvas = *FBitmap->Canvas();
    const std::optional<TRegion>& region = FForm->WindowRgn();
    // Only a complex window region shapes the shadow; any other form gets a rectangle.
    if (region && region->Kind() == COMPLEXREGION) {
        clip = *region;
        // The region moves from form coordinates into the bitmap, which has a Margin border.
        clip->Offset(Margin, Margin);
        canvas.SelectClipRgn(&*clip);
        shapeBox = clip->BoundingBox();
    } else {
        shapeBox = Rect(0, 0, FForm->Width(), FForm->Height());
        if (FForm->BorderStyle() != bsNone) {
            // A third of the border widths, as a framed window's shape
            // reaches a little beyond its client area.
            const TRect client = FForm->ClientRectInWindow();
            // For example, a left border of 8 and a bottom border of 7 inflate the box by 2 on
            // each side (8/3 and 7/3).
            shapeBox = InflateRect(shapeBox, client.Left / 3, (FForm->Height() - client.Bottom) / 3);
        }
        shapeBox = OffsetRect(shapeBox, Margin, Margin);
    }
    // When a clip region is selected, only the part of the box inside the form's region turns
    // white.
    canvas.FillSolidRect(shapeBox, clWhite);
}

void TFormShadow::MaskTransparentParts(bool toWhite)
{
    TBitmap formImage(FForm->Width(), FForm->Height(), pf24bit);
    FForm->PaintTo(*formImage.Canvas(), 0, 0);
    const TRect client = FForm->ClientRectInWindow();
    const TColor key = ColorToPixelRGB(FForm->TransparentColorValue());
    // Only client pixels inside the form's bounds are visited, shifted by Margin into the shadow
    // bitmap.
    for (int32_t y = std::max(client.Top, 0); y < std::min(client.Bottom, FForm->Height()); ++y) {
        const uint8_t* source = formImage.ScanLine(y);
        uint8_t* shadow = FBitmap->ScanLine(y + Margin);
        for (int32_t x = std::max(client.Left, 0); x < std::min(client.Right, FForm->Width()); ++x) {
            const uint8_t* s = source + 3 * x;
            // The 24-bit image stores its bytes as blue, green, red, so they are swapped back to
            // build the RGB key.
            const bool hole = RGB(s[2], s[1], s[0]) == key;
            uint8_t* d = shadow + 4 * (x + Margin);
            if (toWhite)
                std::fill(d, d + 3, hole ? 0 : 255);
            else if (!hole)
                std::fill(d, d + 3, 0);
        }
    }
    // The colour the holes were cut with is remembered, so RenderShadow re-renders only when it
    // changes.
    if (toWhite)
        FFormTransparentColor = FForm->TransparentColorValue();
}

void TFormShadow::UpdateLayer(bool copyAlpha)
{
    // The constant alpha follows the form's own blending, so the shadow fades along with the form.
    FBlend.SourceConstantAlpha = FForm && FForm->AlphaBlend() ? FForm->AlphaBlendValue() : 255;
    FBlend.UseSourceAlpha = true;
    const TColor color = ColorToPixelRGB(FShadowColor);
    const uint8_t red = GetRValue(color), green = GetGValue(color), blue = GetBValue(color);
    const TPremultiplyTable& table = PremultiplyTable();
    for (int32_t y = 0; y < FBitmap->Height(); ++y) {
        uint8_t* pixel = FBitmap->ScanLine(y);
        for (int32_t x = 0; x < FBitmap->Width(); ++x, pixel += 4) {
            if (copyAlpha)
                pixel[3] = pixel[0];
            const uint8_t alpha = pixel[3];
            // Each colour byte becomes colour × alpha / 255. For example, red 200 at alpha 128
            // gives 100.
            pixel[0] = table[blue][alpha];
            pixel[1] = table[green][alpha];
            pixel[2] = table[red][alpha];
        }
    }
    // The premultiplied pixels and the constant alpha are handed over together as the layer.
    UpdateLayered(*FBitmap, FBlend.SourceConstantAlpha);
}
