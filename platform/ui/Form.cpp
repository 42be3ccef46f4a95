/*
 * Implements a top-level form: it registers with Screen while it exists, reads its resource after
 * construction, and turns its border and form styles into window creation flags. It composes
 * per-pixel opacity and transparency for the desktop and routes the activation, close,
 * system-command and dialog-key messages. Closing goes through CloseQuery, OnClose and the
 * resulting close action, while ShowModal runs a nested message loop with the other forms
 * disabled. The flags modal_, closing_, closeKept_, windowDestroyed_ and active_ link these paths.
 * SetFocusedControl sends exit and enter notifications along the parent chain.
 */
#include "platform/ui/Form.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

TCustomForm* GetParentForm(const TControl* control) { return control ? control->ParentForm() : nullptr; }

// A form starts hidden, with its own color and font rather than inherited ones.
TCustomForm::TCustomForm(TComponent* owner) : TCustomControl(owner)
{
    visible_ = false;
    color_ = clBtnFace;
    parentFont_ = false;
    parentColor_ = false;
    width_ = 320;
    height_ = 240;
    controlStyle_ = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    Screen()->AddForm(this);
}

TCustomForm::~TCustomForm()
{
    // Marked first, so ControlRemoving does not move the keyboard while the child controls are
    // destroyed.
    MarkDestroying();
    if (OnDestroy)
        OnDestroy(this);
    // The controls go while the form is still whole.
    DestroyComponents();
    // Capture is released only if a drag move was still running.
    if (dragMoving_ && WindowSystemInstalled())
        ReleaseCapture();
    Screen()->RemoveForm(this);
    Application()->FormDestroyed(this);
}

void TCustomForm::AfterConstruction()
{
    // The resource is found by the upper-cased class name; OnCreate runs afterwards, so it sees
    // the loaded components.
    if (const char* resource = FindFormResource(UpperCase(ClassName())))
        ReadComponentText(this, resource, &handlers_);
    DoCreate();
}

void TCustomForm::Loaded()
{
    TCustomControl::Loaded();
    // VisibleChanging skipped the show while loading. Resetting the flag lets Show go through the
    // full hidden-to-shown change.
    if (visible_) {
        visible_ = false;
        Show();
    }
}

void TCustomForm::DoCreate()
{
    if (OnCreate)
        OnCreate(this);
}

// ---- Window ---------------------------------------------------------------------

void TCustomForm::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // Forms are top-level windows: they lose the child and clip-siblings styles and have no parent
    // window.
    params.Style &= ~(WS_CHILD | WS_CLIPSIBLINGS);
    params.Style |= WS_CLIPCHILDREN;
    params.WndParent = 0;
    // bsNone gives a bare popup. bsSizeable and bsSizeToolWin add a resizing frame and the
    // minimize and maximize boxes. Every other style gets only a caption and a system menu.
    switch (borderStyle_) {
    case bsNone: params.Style |= WS_POPUP; break;
    case bsSizeable:
    case bsSizeToolWin:
        params.Style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        break;
    default: params.Style |= WS_CAPTION | WS_SYSMENU; break;
    }
    if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin)
        params.ExStyle |= WS_EX_TOOLWINDOW;
    if (formStyle_ == fsStayOnTop)
        params.ExStyle |= WS_EX_TOPMOST;
}

void TCustomForm::CreateNativeWindow(const TCreateParams& params)
{
    TCustomControl::CreateNativeWindow(params);
    // A new window, for example after RecreateWnd, starts out not destroyed.
    windowDestroyed_ = false;
    if (const TBitmap* icon = Application()->Icon())
        native_->SetIcon(*icon);
}

TWinControl::TNativeOwner TCustomForm::NativeOwner()
{
    // The main form has no owner window. A modal form prefers the topmost showing form, then its
    // owner component if that is showing, then the main form. The second member tells whether the
    // form is modal.
    TCustomForm* mainForm = Application()->MainForm();
    if (mainForm == this)
        return {};
    auto showingForm = [this](TComponent* candidate) -> TCustomForm* {
        auto* form = dynamic_cast<TCustomForm*>(candidate);
        return form && form != this && form->Showing() ? form : nullptr;
    };
    TCustomForm* owner = modal_ ? TopmostShowingForm() : nullptr;
    if (!owner)
        owner = showingForm(Owner());
    if (!owner)
        owner = showingForm(mainForm);
    return {owner ? owner->Handle() : 0, modal_};
}

// A window manager stacks a window above the one it belongs to, and no higher: a modal form that
// belonged to the window active when it was shown stayed under a stay-on-top one of the same
// program, which it blocks too.
TCustomForm* TCustomForm::TopmostShowingForm() const
{
    const std::vector<HWND>& order = WindowSystem().TopLevelOrder();
    // Walks TopLevelOrder from its last entry back, skipping this form and any form that is not
    // showing.
    for (auto window = order.rbegin(); window != order.rend(); ++window)
        if (auto* form = dynamic_cast<TCustomForm*>(WindowSystem().FindControl(*window));
            form && form != this && form->Showing())
            return form;
    return nullptr;
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value)
{
    if (borderStyle_ == value)
        return;
    borderStyle_ = value;
    // The border style only takes effect through CreateParams, so the window is recreated.
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle value)
{
    if (formStyle_ == value)
        return;
    formStyle_ = value;
    // Without a handle, CreateParams applies the topmost flag when the window is created.
    if (!HandleAllocated())
        return;
    TWindowPos pos{handle_,
                   value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST,
                   0,
                   0,
                   0,
                   0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE};
    SetWindowPos(pos);
}

void TCustomForm::SetAlphaBlend(bool value)
{
    if (alphaBlend_ == value)
        return;
    alphaBlend_ = value;
    // Opacity changes need no new window; the whole form is only marked to be presented again.
    AddPresentRect(Rect(0, 0, width_, height_));
}

void TCustomForm::SetAlphaBlendValue(uint8_t value)
{
    if (alphaBlendValue_ == value)
        return;
    alphaBlendValue_ = value;
    AddPresentRect(Rect(0, 0, width_, height_));
}

void TCustomForm::SetTransparentColor(bool value)
{
    if (transparentColor_ == value)
        return;
    transparentColor_ = value;
    AddPresentRect(Rect(0, 0, width_, height_));
}

void TCustomForm::SetTransparentColorValue(TColor value)
{
    if (transparentColorValue_ == value)
        return;
    transparentColorValue_ = value;
    AddPresentRect(Rect(0, 0, width_, height_));
}

void TCustomForm::SetWindowRgn(std::optional<TRegion> region)
{
    // Passing no region removes the shape. The change is presented at once if the form is showing.
    windowRegion_ = std::move(region);
    AddPresentRect(Rect(0, 0, width_, height_));
    if (Showing())
        PresentChanges();
}

bool TCustomForm::ContainsScreenPoint(TPoint screenPos) const
{
    // Converts to form coordinates. For example, a form at (100,50) and screen point (110,60) give
    // (10,10).
    TPoint local{screenPos.X - left_, screenPos.Y - top_};
    if (windowRegion_ && !windowRegion_->Contains(local.X, local.Y))
        return false;
    // The bounds check keeps the pixel read inside the backing store. Pixels are 4 bytes with blue
    // first, so p[2] is red.
    if (transparentColor_ && backingStore_ &&
        PtInRect(Rect(0, 0, backingStore_->Width(), backingStore_->Height()), local)) {
        const uint8_t* p = backingStore_->ScanLine(local.Y) + 4 * local.X;
        if (RGB(p[2], p[1], p[0]) == ColorToPixelRGB(transparentColorValue_))
            return false;
    }
    return true;
}

void TCustomForm::ComposeForDesktop(TBitmap& image) const
{
    TWinControl::ComposeForDesktop(image);
    uint8_t opacity = alphaBlend_ ? alphaBlendValue_ : 255;
    TColor key = ColorToPixelRGB(transparentColorValue_);
    for (int32_t y = 0; y < image.Height(); ++y) {
        uint8_t* row = image.ScanLine(y);
        for (int32_t x = 0; x < image.Width(); ++x) {
            uint8_t* p = row + 4 * x;
            // Pixels outside the region or matching the key color get alpha 0. All others get
            // alphaBlendValue_, or 255 when blending is off.
            bool hidden = (windowRegion_ && !windowRegion_->Contains(x, y)) ||
                (transparentColor_ && RGB(p[2], p[1], p[0]) == key);
            p[3] = hidden ? 0 : opacity;
        }
    }
}

// ---- Messages ------------------------------------------------------------------------

void TCustomForm::WndProc(TMessage& message)
{
    // During a drag move, the mouse messages are consumed here before normal handling.
    if (dragMoving_ && DragMoveMessage(message))
        return;
    TCustomControl::WndProc(message);
}

void TCustomForm::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_ACTIVATE: WMActivate(message); break;
    case WM_DESTROY:
        // The window system forgets its active window as it goes; nor is the form active then,
        // and moves the keyboard nowhere until a window of its own is active again.
        active_ = false;
        TCustomControl::Dispatch(message);
        break;
    case WM_CLOSE: WMClose(message); break;
    case WM_SYSCOMMAND: WMSysCommand(message); break;
    case CM_DIALOGKEY: CMDialogKey(message); break;
    case CM_RELEASE: CMRelease(message); break;
    case CM_ENABLEDCHANGED: CMEnabledChanged(message); break;
    // Visibility messages are ignored while loading, in step with VisibleChanging and Loaded.
    case CM_VISIBLECHANGED:
        if (!IsLoading())
            TCustomControl::Dispatch(message);
        break;
    case WM_NCCALCSIZE: break; // the desktop draws a form's frame outside its window
    default: TCustomControl::Dispatch(message); break;
    }
}

void TCustomForm::Paint()
{
    if (OnPaint)
        OnPaint(this);
}

void TCustomForm::WMActivate(TMessage& message)
{
    bool active = message.WParam != WA_INACTIVE;
    // Repeated notifications of the same state are dropped, so OnActivate and OnDeactivate fire
    // once per change.
    if (active == active_)
        return;
    active_ = active;
    if (active) {
        Screen()->SetActiveForm(this);
        SetWindowFocus();
        Activate();
        PaletteChanged(true);
    } else {
        Deactivate();
    }
}

void TCustomForm::Activate()
{
    if (OnActivate)
        OnActivate(this);
}

void TCustomForm::Deactivate()
{
    if (OnDeactivate)
        OnDeactivate(this);
}

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::WMSysCommand(TMessage& message)
{
    // The low four bits of a system command are masked off before comparing.
    switch (message.WParam & 0xFFF0) {
    case SC_CLOSE: Perform(WM_CLOSE); break;
    case SC_MINIMIZE:
        // Minimizing the main form minimizes the whole application instead.
        if (Application()->MainForm() == this)
            Application()->Minimize();
        else
            SetWindowState(wsMinimized);
        break;
    case SC_MAXIMIZE: SetWindowState(wsMaximized); break;
    case SC_RESTORE: SetWindowState(wsNormal); break;
    case SC_MOVE: BeginDragMove(GetCursorPos()); break;
    default: break;
    }
}

// Tab and the arrows move the focus; everything else goes to the controls.
void TCustomForm::CMDialogKey(TMessage& message)
{
    if (!GetKeyStateDown(VK_MENU)) {
        auto key = static_cast<uint16_t>(message.WParam);
        if (key == VK_TAB && !GetKeyStateDown(VK_CONTROL)) {
            // Ctrl+Tab and any key with Alt held fall through to Broadcast. Shift+Tab moves
            // backward.
            SelectNext(activeControl_, !GetKeyStateDown(VK_SHIFT), true);
            message.Result = 1;
            return;
        }
        if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
            // Arrow keys move among the siblings under the active control's parent. Without an
            // active control they are dropped, not broadcast.
            if (activeControl_ && activeControl_->Parent()) {
                activeControl_->Parent()->SelectNext(activeControl_, key == VK_RIGHT || key == VK_DOWN, false);
                message.Result = 1;
            }
            return;
        }
    }
    Broadcast(message);
}

// Reached through the message Release posts, so the form is deleted after the handler that asked
// for it has returned.
void TCustomForm::CMRelease(TMessage&) { delete this; }

// ---- Drag to move -----------------------------------------------------------------------

void TCustomForm::BeginDragMove(TPoint screenPos)
{
    dragMoving_ = true;
    dragStartCursor_ = screenPos;
    dragStartPos_ = {left_, top_};
    // Capture keeps the mouse messages coming when the cursor leaves the window.
    SetCapture(Handle());
}

bool TCustomForm::DragMoveMessage(TMessage& message)
{
    switch (message.Msg) {
    case WM_MOUSEMOVE: {
        TPoint cursor = GetCursorPos();
        // Moves by the cursor's offset from the start. Form at (100,100) with the cursor going
        // from (300,200) to (310,195) ends at (110,95).
        SetBounds(dragStartPos_.X + cursor.X - dragStartCursor_.X, dragStartPos_.Y + cursor.Y - dragStartCursor_.Y,
                  width_, height_);
        return true;
    }
    case WM_LBUTTONUP:
        dragMoving_ = false;
        ReleaseCapture();
        return true;
    // Losing capture ends the drag, but the message still goes to normal handling.
    case WM_CAPTURECHANGED: dragMoving_ = false; return false;
    default: return false;
    }
}

// ---- Window state ---------------------------------------------------------------------------

void TCustomForm::SetWindowState(TWindowState value) { ApplyWindowState(value, false); }

void TCustomForm::DesktopStateChanged(TNativeWindowState state)
{
    // The fromDesktop flag keeps ApplyWindowState from sending the state back to the native window
    // it came from.
    ApplyWindowState(state == TNativeWindowState::Minimized       ? wsMinimized
                         : state == TNativeWindowState::Maximized ? wsMaximized
                                                                  : wsNormal,
                     true);
    // The task bar minimises and restores the program through its main form.
    if (Application()->MainForm() != this)
        return;
    if (state == TNativeWindowState::Minimized)
        Application()->Minimize();
    else
        Application()->Restore();
}

// The form's window is gone and counts as closed: the main form's as the program's close, as the
// desktop's request to end (a termination signal) does; any other form's as its close (a modal
// one's as Cancel), but not before the modal window that keeps it from input has closed, so that
// the form is not freed under a question of its own.
void TCustomForm::DesktopDestroyed()
{
    TCustomControl::DesktopDestroyed();
    windowDestroyed_ = true;
    if (Application()->MainForm() == this)
        PostMessage(0, WM_ENDSESSION, 1, 0);
    else if (enabled_)
        PostMessage(handle_, WM_CLOSE);
}

void TCustomForm::CMEnabledChanged(TMessage& message)
{
    TCustomControl::Dispatch(message);
    // A form the modal window had disabled gets its deferred close once it is enabled again,
    // unless it is already hidden.
    if (enabled_ && windowDestroyed_ && visible_)
        PostMessage(handle_, WM_CLOSE);
}

void TCustomForm::ApplyWindowState(TWindowState value, bool fromDesktop)
{
    if (windowState_ == value)
        return;
    windowState_ = value;
    // The native window is told only of changes that start in the program.
    if (native_ && !fromDesktop)
        native_->SetState(value == wsMinimized       ? TNativeWindowState::Minimized
                              : value == wsMaximized ? TNativeWindowState::Maximized
                                                     : TNativeWindowState::Normal);
    if (!HandleAllocated())
        return;
    // Window-position hooks (a drop shadow) learn of the new state.
    TWindowPos pos{handle_, 0, left_, top_, width_, height_, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE};
    SetWindowPos(pos);
    WPARAM kind = value == wsMinimized ? SIZE_MINIMIZED : value == wsMaximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    // The packed client size goes with the state kind, so handlers see the same WM_SIZE a real
    // resize sends.
    Perform(WM_SIZE, kind, PointToLParam({ClientWidth(), ClientHeight()}));
}

// ---- Showing --------------------------------------------------------------------------------

void TCustomForm::Show()
{
    SetVisible(true);
    if (HandleAllocated() && native_) {
        WindowSystem().BringToFront(handle_);
        // Activates the window unless it was created with WS_EX_NOACTIVATE.
        native_->BringToFront(!(createdWith_.ExStyle & WS_EX_NOACTIVATE));
    }
}

void TCustomForm::VisibleChanging()
{
    // A form read as visible appears once the whole resource is read.
    if (IsLoading())
        return;
    // visible_ still holds the old value here, so false means the form is about to show. The
    // handle and position are ready before OnShow.
    if (!visible_) {
        // A form shows in a window of the window system, which raises when none is installed.
        WindowSystem();
        HandleNeeded();
        ApplyPosition();
        DoShow();
    } else {
        DoHide();
    }
}

void TCustomForm::ShowingChanged()
{
    TCustomControl::ShowingChanged();
    // Hiding an active form clears the active window and fires Deactivate, because no WM_ACTIVATE
    // would arrive for it.
    if (Showing()) {
        if (!(createdWith_.ExStyle & WS_EX_NOACTIVATE))
            WindowSystem().SetActiveWindow(handle_);
    } else if (active_) {
        WindowSystem().SetActiveWindow(0);
        active_ = false;
        Deactivate();
    }
}

void TCustomForm::ApplyPosition()
{
    // Positions only once per form. Designed and default positions keep the bounds as set.
    if (positioned_ || position_ == poDesigned || position_ == poDefault || position_ == poDefaultSizeOnly)
        return;
    positioned_ = true;
    TRect area = Screen()->WorkAreaRect();
    if (position_ == poMainFormCenter || position_ == poOwnerFormCenter) {
        TCustomForm* anchor =
            position_ == poMainFormCenter ? Application()->MainForm() : dynamic_cast<TCustomForm*>(Owner());
        // An anchor that is missing, hidden or this form leaves the work area as the frame.
        if (anchor && anchor != this && anchor->Visible())
            area = anchor->BoundsRect();
    }
    // Centers the form. A 1920×1040 work area at the origin and a 320×240 form give (800,400).
    SetBounds(area.Left + (area.Width() - width_) / 2, area.Top + (area.Height() - height_) / 2, width_, height_);
}

void TCustomForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TCustomForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

// ---- Closing -----------------------------------------------------------------------------------

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& action)
{
    if (OnClose)
        OnClose(this, action);
}

void TCustomForm::Close()
{
    if (modal_) {
        // A modal form only records Cancel; the modal loop then runs CloseModal, which does the
        // query.
        modalResult_ = mrCancel;
        return;
    }
    if (closing_) {
        // A Close arriving during the close query is recorded and retried once afterwards, and
        // only if the first close failed.
        closeKept_ = true;
        return;
    }
    bool closed = false;
    {
        closing_ = true;
        const TScopeExit endClosing([this] { closing_ = false; });
        // The close query may wait, delivering messages meanwhile: a release among them frees
        // the form only once this close is over.
        std::optional<TWindowSystem::THandlerScope> handling;
        // The handler scope applies only when a window exists.
        if (HandleAllocated())
            handling.emplace(WindowSystem(), handle_);
        closed = CloseNow();
    }
    if (std::exchange(closeKept_, false) && !closed)
        Close();
}

bool TCustomForm::CloseNow()
{
    if (!CloseQuery())
        return false;
    // Without an OnClose change the form is hidden. The main form ends the application for any
    // action except caNone.
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return false;
    if (Application()->MainForm() == this)
        Application()->Terminate();
    else if (action == caHide)
        Hide();
    else if (action == caMinimize)
        SetWindowState(wsMinimized);
    else
        Release();
    return true;
}

void TCustomForm::Release() { PostMessage(Handle(), CM_RELEASE); }

void TCustomForm::CloseModal()
{
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    // A refused query or caNone sets the result back to mrNone, so the modal loop keeps running.
    // caHide and caMinimize end the loop, and the loop's exit hides the form.
    if (action == caNone)
        modalResult_ = mrNone;
    else if (action == caFree)
        Release();
}

TModalResult TCustomForm::ShowModal()
{
    // Throws for a visible, disabled or already modal form, before any state changes.
    if (visible_ || !enabled_ || modal_)
        throw EInvalidOperation("Cannot make a visible window modal");
    ReleaseCapture();
    modal_ = true;
    HWND previousActive = WindowSystem().GetActiveWindow();
    std::vector<TCustomForm*> disabled = Screen()->DisableOtherForms(this);
    TModalResult result = mrNone;
    {
        // Runs on a normal exit and on an exception alike: it enables exactly the forms disabled
        // here, clears modal_ and hides the form.
        const TScopeExit endModal([&] {
            Screen()->EnableForms(disabled);
            modal_ = false;
            Hide();
        });
        Show();
        // Nothing the modal loop delivers frees the form under it.
        const TWindowSystem::THandlerScope handling(WindowSystem(), Handle());
        modalResult_ = mrNone;
        do {
            // An exhausted message queue throws, and the scope exit still restores the other
            // forms.
            if (!Application()->HandleMessage())
                throw EInvalidOperation("The modal loop has no input left to wait for");
            // Ending the application or losing the window cancels at once, without running the
            // close query.
            if (Application()->Terminated() || Application()->Ending() || windowDestroyed_)
                modalResult_ = mrCancel;
            else if (modalResult_ != mrNone)
                CloseModal();
        } while (modalResult_ == mrNone);
        result = modalResult_;
    }
    // Activation goes back to the window that was active before, if it still exists.
    if (previousActive && WindowSystem().IsWindow(previousActive))
        WindowSystem().SetActiveWindow(previousActive);
    return result;
}

// ---- Focus ---------------------------------------------------------------------------------------

bool TCustomForm::CanFocus() const { return visible_ && enabled_; }

void TCustomForm::SetActiveControl(TWinControl* control)
{
    if (activeControl_ == control)
        return;
    // The control must be on this form and not the form itself. It must also be focusable, unless
    // the form is loading.
    if (control && (control == this || GetParentForm(control) != this || (!IsLoading() && !control->CanFocus())))
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    activeControl_ = control;
    // While loading or inactive, the control is only recorded; WMActivate focuses it later.
    if (!IsLoading() && active_)
        SetWindowFocus();
}

void TCustomForm::SetWindowFocus()
{
    HWND target = activeControl_ ? activeControl_->Handle() : Handle();
    WindowSystem().SetFocus(target);
}

void TCustomForm::FocusControl(TWinControl* control)
{
    bool wasActive = active_;
    SetActiveControl(control);
    // An inactive form also needs SetFocus to move the keyboard to it.
    if (!wasActive)
        SetFocus();
}

void TCustomForm::SetFocus()
{
    if (active_)
        return;
    // Throws instead of focusing a hidden or disabled form. An active form returns before this
    // check.
    if (!visible_ || !enabled_)
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    SetWindowFocus();
}

void TCustomForm::SetFocusedControl(TWinControl* control)
{
    if (focusedControl_ == control)
        return;
    // Focusing the form itself keeps the remembered active control.
    if (control != this)
        activeControl_ = control;
    TWinControl* current = focusedControl_ ? focusedControl_ : this;
    // Sends CM_EXIT up from the old focus until an ancestor contains the new control. Moving from
    // Edit1 in Panel1 to Edit2 in Panel2 exits Edit1 and Panel1.
    while (current && !current->ContainsControl(control)) {
        current->Perform(CM_EXIT);
        current = current->Parent();
    }
    // Climbing past the top restarts the walk at the form.
    if (!current)
        current = this;
    while (current != control) {
        TWinControl* next = control;
        // Finds the child of current on the path to the control, then sends CM_ENTER down each
        // level. In the example above, Panel2 then Edit2 are entered.
        while (next->Parent() != current)
            next = next->Parent();
        current = next;
        focusedControl_ = current;
        current->Perform(CM_ENTER);
    }
    focusedControl_ = control;
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
}

void TCustomForm::DefocusControl(TWinControl* control, bool removing)
{
    // When a removed control holds the focus, the focus moves to the removed control's parent.
    if (removing && focusedControl_ && control->ContainsControl(focusedControl_))
        focusedControl_ = control->Parent();
    if (activeControl_ && control->ContainsControl(activeControl_))
        SetActiveControl(nullptr);
}

void TCustomForm::ControlRemoving(TControl* control)
{
    auto* win = dynamic_cast<TWinControl*>(control);
    if (!win || win == this)
        return;
    bool hadFocus = focusedControl_ && win->ContainsControl(focusedControl_);
    if (hadFocus)
        focusedControl_ = win->Parent();
    // Cleared directly rather than through SetActiveControl, so no exception and no focus change
    // happen while a control is removed.
    if (activeControl_ && win->ContainsControl(activeControl_))
        activeControl_ = nullptr;
    // A form being destroyed hands the keyboard to none of its controls as they go.
    if (hadFocus && active_ && HandleAllocated() && !BeingDestroyed())
        WindowSystem().SetFocus(handle_);
}

// ---- Key preview ------------------------------------------------------------------------------------

bool TCustomForm::DoKeyDown(TMessage& message)
{
    auto key = static_cast<uint16_t>(message.WParam);
    // KeyDown may change or zero the key. The result is written back, and a zero key means it was
    // handled.
    KeyDown(key, KeyDataToShiftState(message.LParam));
    message.WParam = key;
    return key == 0;
}

bool TCustomForm::DoKeyUp(TMessage& message)
{
    auto key = static_cast<uint16_t>(message.WParam);
    KeyUp(key, KeyDataToShiftState(message.LParam));
    message.WParam = key;
    return key == 0;
}

bool TCustomForm::DoKeyPress(TMessage& message)
{
    auto ch = static_cast<char32_t>(message.WParam);
    // KeyPress may replace or zero the character in the same way.
    KeyPress(ch);
    message.WParam = ch;
    return ch == 0;
}
