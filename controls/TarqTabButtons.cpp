/*
 * Paints and drives the small child controls of the tab control: a two-half scroller, a close
 * button and a menu button. Each reads its owning tab control for colours, orientation, tab
 * sequence and tab state. When themes are off, each falls back to DrawTabButtonFace plus an arrow
 * or cross. Mouse handling follows one pattern: a left press sets tracking and captures the mouse,
 * moves flip a pressed flag as the pointer leaves or re-enters, and release acts only if the
 * pointer is still over the pressed part. The scroller adds a repeat timer; the press buttons hand
 * the release to the virtual Released.
 */
#include "controls/TarqTabButtons.h"

#include "controls/TarqGrafx.h"
#include "controls/TarqTabControl.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Themes.h"

namespace {

// Theme parts and states of the window and scroll-bar classes used here.
constexpr int32_t WP_SMALLCLOSEBUTTON = 19;
constexpr int32_t SmallCloseNormal = 1, SmallClosePushed = 3, SmallCloseDisabled = 4;
// The arrow-button states are chosen per tab orientation through the tables in
// TTarqTabMenuButton::Paint.
constexpr int32_t ABS_UPNORMAL = 1, ABS_UPPRESSED = 3, ABS_DOWNNORMAL = 5, ABS_DOWNPRESSED = 7, ABS_LEFTNORMAL = 9,
                  ABS_LEFTPRESSED = 11, ABS_RIGHTNORMAL = 13, ABS_RIGHTPRESSED = 15;

bool UpRightScrollsForward(const TTarqCustomTabControl& control)
{
    // True when the right-side orientation and the reverse sequence are both set or both unset.
    // Traces: toTop with normal sequence gives true; toRight with normal gives false; toRight with
    // reverse gives true.
    return (control.TabOrientation() == toRight) == (control.TabSequence() == tsReverse);
}

} // namespace

// With gradients, fills the rectangle shrunk by one pixel from shade to face, reversing the two
// colours when pressed. It then frames it with a clear brush and sets the brush back to solid for
// later drawing. Without gradients, it fills with the unselected-tab colour and frames with
// frameColor.
void DrawTabButtonFace(TCanvas& canvas, const TRect& rect, TTarqCustomTabControl& control, TColor frameColor,
                       bool pressed)
{
    const TColor face = control.TabColors()->Unselected(), shade = control.TabColors()->Shadow();
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetColor(frameColor);
    if (control.UseGradients()) {
        DrawGradientFill(canvas, InflateRect(rect, -1, -1), gdHorizontalEnd, pressed ? face : shade,
                         pressed ? shade : face, 1);
        canvas.Brush()->SetStyle(bsClear);
        canvas.Rectangle(rect);
        canvas.Brush()->SetStyle(bsSolid);
        return;
    }
    canvas.Brush()->SetColor(face);
    canvas.Rectangle(rect);
}

// ---- Scroller -----------------------------------------------------------------------------

TTarqTabScroller::TTarqTabScroller(TTarqCustomTabControl* control) : TCustomControl(control), control_(control) {}

// Repaints only when the colour actually changes; the tab control pushes LineColor here.
void TTarqTabScroller::SetFrameColor(TColor value)
{
    if (frameColor_ == value)
        return;
    frameColor_ = value;
    Invalidate();
}

void TTarqTabScroller::SetOrientation(TOrientation value)
{
    if (orientation_ == value)
        return;
    orientation_ = value;
    Invalidate();
}

// Answering 1 to the design hit test makes the scroller take mouse input at design time, so it
// still scrolls in the designer.
void TTarqTabScroller::Dispatch(TMessage& message)
{
    if (message.Msg == CM_DESIGNHITTEST) {
        message.Result = 1;
        return;
    }
    TCustomControl::Dispatch(message);
}

// Half 1 is the right half when horizontal and the upper half when vertical, using the same split
// as MouseDown. With a width of 30, half 1 covers x ≥ 15 and half 0 covers x < 15. With a height
// of 20 (vertical), half 1 covers y ≤ 10. Points outside the client area are never inside.
bool TTarqTabScroller::InPressedHalf(int32_t x, int32_t y) const
{
    if (!PtInRect(ClientRect(), {x, y}))
        return false;
    if (orientation_ == orHorizontal)
        return half_ == 1 ? x >= Width() / 2 : x < Width() / 2;
    return half_ == 1 ? y <= Height() / 2 : y > Height() / 2;
}

void TTarqTabScroller::FireHalf()
{
    // Half 0 raises OnDownLeftClick and half 1 raises OnUpRightClick; an unassigned handler is
    // skipped.
    const TNotifyEvent& event = half_ == 0 ? OnDownLeftClick : OnUpRightClick;
    if (event)
        event(this);
}

void TTarqTabScroller::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    // Only a left press starts tracking. Capturing the mouse lets moves and the release arrive
    // even when the pointer leaves the control.
    half_ = (orientation_ == orVertical ? y <= Height() / 2 : x >= Width() / 2) ? 1 : 0;
    tracking_ = inside_ = true;
    Invalidate();
    SetMouseCapture(true);
    // The timer is created on first use, owned by the scroller, and reused for later presses. The
    // first tick waits firstDelay_, and each tick then switches to repeatDelay_.
    if (!repeatTimer_) {
        repeatTimer_ = new TTimer(this);
        repeatTimer_->OnTimer = [this](TObject* sender) { RepeatTimerTick(sender); };
    }
    repeatTimer_->SetInterval(firstDelay_);
    repeatTimer_->SetEnabled(true);
}

void TTarqTabScroller::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (!tracking_)
        return;
    // Repaints only when the pointer crosses the pressed half's boundary, not on every move.
    const bool now = InPressedHalf(x, y);
    if (now != inside_) {
        inside_ = now;
        Invalidate();
    }
}

void TTarqTabScroller::RepeatTimerTick(TObject*)
{
    // The timer keeps running while the pointer is outside or capture is lost; it simply skips
    // firing until MouseUp stops it.
    repeatTimer_->SetInterval(repeatDelay_);
    if (!inside_ || !MouseCapture())
        return;
    try {
        FireHalf();
    } catch (...) {
        // The timer is disabled before rethrowing, so a handler that throws is not called again on
        // every tick.
        repeatTimer_->SetEnabled(false);
        throw;
    }
}

void TTarqTabScroller::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    // A quick click fires once here. A held press fires on each tick and then once more here if
    // the pointer is still in the pressed half.
    if (repeatTimer_)
        repeatTimer_->SetEnabled(false);
    SetMouseCapture(false);
    const bool wasTracking = tracking_;
    tracking_ = false;
    if (wasTracking && inside_) {
        inside_ = false;
        FireHalf();
        Invalidate();
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

bool TTarqTabScroller::HalfEnabled(bool forward) const
{
    // Backward is enabled only when the first displayed tab is not tab 0. Forward is enabled only
    // when a last visible tab exists (not -1) and it is not displayable.
    if (!forward)
        return control_->FirstDisplayedTab() != 0;
    const int32_t last = control_->LastVisibleTab();
    return last >= 0 && !control_->TabIsDisplayable(last);
}

void TTarqTabScroller::PaintHalf(const TRect& rect, bool forward, bool pressed, TArrowDirection arrow,
                                 int32_t themedPart)
{
    const bool enabled = HalfEnabled(forward);
    TCanvas& canvas = *Canvas();
    if (ThemeServices()->ThemesEnabled()) {
        // Disabled takes precedence over pressed, so a pressed half with nothing to scroll paints
        // as disabled.
        const int32_t state = !enabled ? UPS_DISABLED : pressed ? UPS_PRESSED : UPS_NORMAL;
        ThemeServices()->DrawElement(canvas, ThemeServices()->GetElementDetails(TThemedClass::Spin, themedPart, state),
                                     rect);
        return;
    }
    DrawTabButtonFace(canvas, rect, *control_, frameColor_, pressed);
    DrawDirectionArrow(canvas, rect, false, enabled, pressed, arrow);
}

void TTarqTabScroller::Paint()
{
    const TRect r = ClientRect();
    const int32_t w = r.Width(), h = r.Height();
    const bool themed = ThemeServices()->ThemesEnabled();
    // Without themes, each half is one pixel wider so the two frames share the middle line. For
    // example, with Left 0 and a width of 31, the halves span 0–16 and 15–31. The down or left
    // half is half 0, matching InPressedHalf.
    const int32_t more = themed ? 0 : 1;
    const bool upRightForward = UpRightScrollsForward(*control_);
    const bool firstPressed = tracking_ && inside_ && half_ == 0;
    const bool secondPressed = tracking_ && inside_ && half_ == 1;
    if (orientation_ == orHorizontal) {
        PaintHalf(Rect(r.Left, r.Top, r.Left + w / 2 + more, r.Bottom), !upRightForward, firstPressed, adLeft,
                  SPNP_DOWNHORZ);
        PaintHalf(Rect(r.Right - w / 2 - more, r.Top, r.Right, r.Bottom), upRightForward, secondPressed, adRight,
                  SPNP_UPHORZ);
    } else {
        PaintHalf(Rect(r.Left, r.Bottom - h / 2 - more, r.Right, r.Bottom), !upRightForward, firstPressed, adDown,
                  SPNP_DOWN);
        PaintHalf(Rect(r.Left, r.Top, r.Right, r.Top + h / 2 + more), upRightForward, secondPressed, adUp, SPNP_UP);
    }
}

// ---- Close and menu buttons ---------------------------------------------------------------

TTarqTabPressButton::TTarqTabPressButton(TTarqCustomTabControl* control) : TCustomControl(control), control_(control) {}

void TTarqTabPressButton::SetFrameColor(TColor value)
{
    if (frameColor_ == value)
        return;
    frameColor_ = value;
    Invalidate();
}

void TTarqTabPressButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    // A left press marks the button pressed and captures the mouse until release.
    tracking_ = pressed_ = true;
    Invalidate();
    SetMouseCapture(true);
}

void TTarqTabPressButton::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (!tracking_)
        return;
    const bool now = PtInRect(ClientRect(), {x, y});
    if (now != pressed_) {
        pressed_ = now;
        Invalidate();
    }
}

void TTarqTabPressButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    SetMouseCapture(false);
    // Acts only if the release happens over the button. Both flags are cleared and a repaint is
    // requested before Released runs.
    const bool act = tracking_ && pressed_;
    tracking_ = false;
    pressed_ = false;
    if (act) {
        Invalidate();
        Released();
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

void TTarqTabCloseButton::Released()
{
    if (OnClose)
        OnClose(this);
}

void TTarqTabCloseButton::Paint()
{
    TCanvas& canvas = *Canvas();
    const TRect r = ClientRect();
    if (ThemeServices()->ThemesEnabled()) {
        // With themes on, the close glyph is drawn disabled whenever no tab is selected (TabIndex
        // -1).
        const int32_t state = control_->TabIndex() == -1 ? SmallCloseDisabled
            : pressed_                                   ? SmallClosePushed
                                                         : SmallCloseNormal;
        ThemeServices()->DrawElement(
            canvas, ThemeServices()->GetElementDetails(TThemedClass::Window, WP_SMALLCLOSEBUTTON, state), r);
        return;
    }
    DrawTabButtonFace(canvas, r, *control_, frameColor_, pressed_);
    DrawCloseCross(canvas, r, false, true, pressed_);
}

// The popup menu is owned by the button and built afresh each time it is shown.
TTarqTabMenuButton::TTarqTabMenuButton(TTarqCustomTabControl* control)
    : TTarqTabPressButton(control), menu_(new TPopupMenu(this))
{}

void TTarqTabMenuButton::FillMenu()
{
    TMenuItem* root = menu_->Items();
    // Deleting the last item removes it from the root, so Count drops by one on each pass until
    // the menu is empty.
    while (root->Count() > 0)
        delete root->Items(root->Count() - 1);
    menu_->SetImages(control_->Images());
    TTarqTabDataList& tabs = *control_->Tabs();
    // Each item's Tag is the tab's index in Tabs, not its position in the menu. With tabs 0–2 and
    // tab 1 hidden, the items carry tags 0 and 2. A disabled tab shows its DisabledIndex image
    // unless that is -1.
    for (int32_t i = 0; i < tabs.Count(); ++i) {
        const TTarqTabData& tab = *tabs.Item(i);
        if (!tab.Visible)
            continue;
        auto* item = new TMenuItem(menu_);
        item->SetCaption(tab.Caption);
        item->SetEnabled(tab.Enabled);
        item->SetChecked(i == control_->TabIndex());
        item->SetImageIndex(!tab.Enabled && tab.DisabledIndex != -1 ? tab.DisabledIndex : tab.ImageIndex);
        item->SetTag(i);
        item->OnClick = [this](TObject* sender) { MenuItemClick(sender); };
        root->Add(item);
    }
}

void TTarqTabMenuButton::DisplayMenu()
{
    FillMenu();
    // The menu anchors on a corner that depends on orientation and sequence. Top with normal
    // sequence uses the bottom-right corner with paRight, and top with reverse uses the
    // bottom-left with paLeft. Left uses the top-right corner with paLeft, and right uses the
    // top-left with paRight.
    const bool reverse = control_->TabSequence() == tsReverse;
    TPoint at;
    TPopupAlignment alignment = TPopupAlignment::paRight;
    switch (control_->TabOrientation()) {
    case toTop:
        at = reverse ? TPoint{0, Height()} : TPoint{Width(), Height()};
        alignment = reverse ? TPopupAlignment::paLeft : TPopupAlignment::paRight;
        break;
    case toLeft:
        at = {Width(), 0};
        alignment = TPopupAlignment::paLeft;
        break;
    case toBottom:
        at = reverse ? TPoint{0, 0} : TPoint{Width(), 0};
        alignment = reverse ? TPopupAlignment::paLeft : TPopupAlignment::paRight;
        break;
    case toRight:
        at = {0, 0};
        alignment = TPopupAlignment::paRight;
        break;
    }
    const TPoint screen = ClientToScreen(at);
    menu_->SetAlignment(alignment);
    menu_->Popup(screen.X, screen.Y);
}

void TTarqTabMenuButton::MenuItemClick(TObject* sender)
{
    // Maps the tag back to a tab index and selects that tab; senders that are not menu items are
    // ignored.
    if (auto* item = dynamic_cast<TMenuItem*>(sender))
        control_->SetTabIndex(item->Tag());
}

void TTarqTabMenuButton::Paint()
{
    TCanvas& canvas = *Canvas();
    const TRect r = ClientRect();
    const TTarqTabOrientation orientation = control_->TabOrientation();
    if (!ThemeServices()->ThemesEnabled()) {
        // Both tables are indexed by the orientation value, so their entries must follow the order
        // of TTarqTabOrientation's values.
        static constexpr TArrowDirection towardsCard[] = {adDown, adRight, adUp, adLeft};
        DrawTabButtonFace(canvas, r, *control_, frameColor_, pressed_);
        DrawDirectionArrow(canvas, r, false, true, pressed_, towardsCard[orientation]);
        return;
    }
    static constexpr int32_t normal[] = {ABS_DOWNNORMAL, ABS_RIGHTNORMAL, ABS_UPNORMAL, ABS_LEFTNORMAL};
    static constexpr int32_t pushed[] = {ABS_DOWNPRESSED, ABS_RIGHTPRESSED, ABS_UPPRESSED, ABS_LEFTPRESSED};
    const bool across = orientation == toTop || orientation == toBottom;
    // The theme arrow is drawn into a bitmap larger than the button, and then only a button-sized
    // area is copied out. For a 16×16 button on top or bottom, the bitmap is 18×17 and the copy
    // starts at (1,0). This leaves the left and right columns and the bottom row outside the
    // button.
    TBitmap element(Width() + (across ? 2 : 1), Height() + (across ? 1 : 2));
    ThemeServices()->DrawElement(
        *element.Canvas(),
        ThemeServices()->GetElementDetails(TThemedClass::ScrollBar, SBP_ARROWBTN,
                                           pressed_ ? pushed[orientation] : normal[orientation]),
        Rect(0, 0, element.Width(), element.Height()));
    canvas.CopyRect(r, element.Canvas(), Bounds(across ? 1 : 0, across ? 0 : 1, Width(), Height()));
    // The top-left pixel's colour is copied into both bottom corners.
    const TColor corner = canvas.Pixels(0, 0);
    canvas.SetPixel(0, Height() - 1, corner);
    canvas.SetPixel(Width() - 1, Height() - 1, corner);
}
