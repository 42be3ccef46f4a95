/*
 * Implements up/down buttons that step an integer kept in position_ and mirrored as text into a
 * buddy control. With a buddy, Position reads and clamps that text, so edits typed there count;
 * SetPosition, Step and SetThousands write position_ back. Attaching sets the buttons against the
 * buddy's right edge and replaces its WindowProc with one that turns Up and Down keys into steps.
 * Detaching, destruction or the buddy's removal restores or drops the saved procedure. While
 * loading, setters only store values, and Loaded clamps and attaches.
 */
#include "platform/ui/UpDown.h"

#include <algorithm>
#include <limits>

#include "platform/gfx/Frames.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/WindowSystem.h"

namespace {

constexpr uintptr_t StepRepeatTimerId = 1;

} // namespace

TUpDown::TUpDown(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 16, 24);
    controlStyle_ = (controlStyle_ | csOpaque) & ~(csClickEvents | csDoubleClicks | csSetCaption);
}

// Restores the buddy's window procedure, since the lambda installed there captures this.
TUpDown::~TUpDown() { DetachFromAssociate(); }

int32_t TUpDown::Clamp(int64_t value) const
{
    // An inverted range collapses to min_: with min 10 and max 5, every value clamps to 10. The
    // 64-bit argument lets callers add steps without overflow.
    return static_cast<int32_t>(std::clamp<int64_t>(value, min_, std::max(min_, max_)));
}

void TUpDown::SetMin(int32_t value)
{
    if (min_ == value)
        return;
    min_ = value;
    // Re-setting the current value clamps it to the new range and rewrites the buddy.
    if (!IsLoading())
        SetPosition(position_);
}

void TUpDown::SetMax(int32_t value)
{
    if (max_ == value)
        return;
    max_ = value;
    if (!IsLoading())
        SetPosition(position_);
}

int32_t TUpDown::Position() const
{
    int32_t shown = 0;
    // Buddy text that parses wins over position_, after clamping; no buddy or unreadable text
    // falls back to position_.
    return ReadAssociate(shown) ? Clamp(shown) : position_;
}

void TUpDown::SetPosition(int32_t value)
{
    // A form being read may give the position before its range, and its
    // edit may not exist yet: Loaded settles both.
    if (IsLoading()) {
        position_ = value;
        return;
    }
    value = Clamp(value);
    // Both checks are needed, since the buddy's text may hold a different value from position_.
    if (value == Position() && value == position_)
        return;
    position_ = value;
    WriteAssociate();
}

void TUpDown::SetThousands(bool value)
{
    if (thousands_ == value)
        return;
    thousands_ = value;
    if (!IsLoading())
        WriteAssociate();
}

std::string TUpDown::FormatPosition(int32_t position) const
{
    const std::string digits = std::to_string(position);
    if (!thousands_)
        return digits;
    // Example with thousands on: -1234567 keeps the minus, then commas go where a multiple of
    // three digits remain, giving -1,234,567.
    const size_t first = position < 0 ? 1 : 0;
    std::string text = digits.substr(0, first);
    for (size_t i = first; i < digits.size(); ++i) {
        if (i > first && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

// As the buddy's text is read: an optional minus and decimal digits, with
// separators between groups when Thousands is on.
bool TUpDown::ReadAssociate(int32_t& value) const
{
    if (!associate_)
        return false;
    const std::string& text = associate_->Text();
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    // Empty text or a lone minus is unreadable.
    if (i == text.size())
        return false;
    int64_t number = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Commas are skipped wherever they stand, so "1,2" reads as 12.
        if (c == ',' && thousands_)
            continue;
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
        // The bound is INT32_MAX + 1 so that -2147483648 still parses; the check after negation
        // rejects +2147483648.
        if (number > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    number = negative ? -number : number;
    if (number > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

void TUpDown::WriteAssociate()
{
    if (associate_)
        associate_->SetText(FormatPosition(position_));
}

void TUpDown::SetAssociate(TWinControl* value)
{
    // A control cannot be its own buddy, and re-setting the same buddy does nothing, so its
    // procedure is never hooked twice.
    if (value == this)
        return;
    if (associate_ == value)
        return;
    DetachFromAssociate();
    // During loading the buddy is only recorded; Loaded attaches it.
    associate_.Set(value);
    if (!IsLoading())
        AttachToAssociate();
}

void TUpDown::Loaded()
{
    TWinControl::Loaded();
    // Positions stored while loading were unclamped, as the range may arrive later.
    position_ = Clamp(position_);
    AttachToAssociate();
}

// The buttons sit against the edit's right edge, as tall as it, and take
// its Up and Down keys.
void TUpDown::AttachToAssociate()
{
    if (!associate_)
        return;
    // The buttons move beside the buddy only when both share a parent, whose coordinates they then
    // have in common.
    if (associate_->Parent() == Parent())
        SetBounds(associate_->Left() + associate_->Width(), associate_->Top(), Width(), associate_->Height());
    // Saving the previous procedure lets unhandled messages chain to it and lets detaching put it
    // back.
    associateWndProc_ = associate_->WindowProc;
    associate_->WindowProc = [this](TMessage& message) { AssociateWndProc(message); };
    WriteAssociate();
}

void TUpDown::DetachFromAssociate()
{
    // Restored only if the hook was installed; a buddy recorded during loading and never attached
    // has none.
    if (associate_ && associateWndProc_)
        associate_->WindowProc = associateWndProc_;
    associateWndProc_ = nullptr;
    associate_.Set(nullptr);
}

void TUpDown::AssociateWndProc(TMessage& message)
{
    // Only Up and Down key-downs while enabled are swallowed; every other message reaches the
    // buddy's own procedure.
    if (message.Msg == WM_KEYDOWN && (message.WParam == VK_UP || message.WParam == VK_DOWN) && IsEnabledInTree()) {
        Step(message.WParam == VK_UP ? btNext : btPrev);
        message.Result = 0;
        return;
    }
    associateWndProc_(message);
}

void TUpDown::Notification(TComponent* component, TOperation operation)
{
    // When Forget returns true, the saved procedure is dropped so DetachFromAssociate never writes
    // it back.
    TWinControl::Notification(component, operation);
    // The edit is going: its window procedure goes with it.
    if (associate_.Forget(component, operation))
        associateWndProc_ = nullptr;
}

void TUpDown::Step(TUDBtnType button)
{
    // Starts from Position, so a value typed into the buddy is the base of the step.
    const int32_t current = Position();
    // Adding in 64 bits and clamping stops a large increment at the range end instead of wrapping.
    const int32_t next = Clamp(static_cast<int64_t>(current) + (button == btNext ? increment_ : -increment_));
    if (next == current)
        return;
    bool allow = true;
    // OnChanging can veto by clearing allow; OnClick fires only after position_ and the buddy text
    // are updated.
    if (OnChanging)
        OnChanging(this, allow);
    if (!allow)
        return;
    position_ = next;
    WriteAssociate();
    if (OnClick)
        OnClick(this, button);
}

TRect TUpDown::ButtonRect(TUDBtnType button) const
{
    const int32_t half = ClientHeight() / 2;
    // The upper half is btNext; with height 25, btNext covers rows 0 to 12 and btPrev 12 to 25, so
    // the lower button gets the extra row.
    return button == btNext ? Rect(0, 0, ClientWidth(), half) : Rect(0, half, ClientWidth(), ClientHeight());
}

void TUpDown::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TWinControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    pressed_ = true;
    overPressed_ = true;
    // The top half picks btNext, matching ButtonRect.
    pressedButton_ = y < ClientHeight() / 2 ? btNext : btPrev;
    Invalidate();
    Step(pressedButton_);
    // The first step is immediate; repeats wait ScrollRepeatDelayMs, then WM_TIMER re-arms at the
    // interval.
    SetTimer(Handle(), StepRepeatTimerId, ScrollRepeatDelayMs);
}

// A held button steps again while the mouse stays over it.
void TUpDown::MouseMove(TShiftState shift, int32_t x, int32_t y)
{
    TWinControl::MouseMove(shift, x, y);
    if (!pressed_)
        return;
    // Repaints only when the mouse crosses the pressed button's edge; the timer reads overPressed_
    // to decide whether to step.
    const bool over = PtInRect(ButtonRect(pressedButton_), {x, y});
    if (over != overPressed_) {
        overPressed_ = over;
        Invalidate();
    }
}

void TUpDown::Release()
{
    // Reached from mouse-up, cancel and capture loss; the guard makes any call after the first do
    // nothing.
    if (!pressed_)
        return;
    pressed_ = false;
    if (HandleAllocated())
        KillTimer(Handle(), StepRepeatTimerId);
    Invalidate();
}

void TUpDown::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y)
{
    TWinControl::MouseUp(button, shift, x, y);
    if (button == mbLeft)
        Release();
}

void TUpDown::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_ENABLEDCHANGED: Invalidate(); break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED: Release(); break;
    case WM_TIMER:
        if (message.WParam == StepRepeatTimerId && pressed_) {
            if (overPressed_)
                Step(pressedButton_);
            SetTimer(Handle(), StepRepeatTimerId, ScrollRepeatIntervalMs);
            return;
        }
        break;
    default: break;
    }
    TWinControl::Dispatch(message);
}

void TUpDown::PaintWindow(TCanvas& canvas)
{
    const uint32_t inactive = IsEnabledInTree() ? 0 : DFCS_INACTIVE;
    // A button is drawn pushed only while the mouse is still over it.
    for (TUDBtnType button : {btNext, btPrev}) {
        uint32_t state = (button == btNext ? DFCS_SCROLLUP : DFCS_SCROLLDOWN) | inactive;
        if (pressed_ && overPressed_ && pressedButton_ == button)
            state |= DFCS_PUSHED;
        DrawFrameControl(canvas, ButtonRect(button), DFC_SCROLL, state);
    }
}
