/*
 * Checks keyboard focus, tab and arrow navigation, dialog keys and accelerators, mouse capture and
 * hover, double clicks, timers on the test clock, cursors, auto-size, wheel routing and parent
 * notifications by feeding synthetic input to the headless backend and calling Pump before
 * checking the results. The InputTest fixture builds one shown form at 100,100 holding three
 * recording edits named a, b and c, then empties the shared log so each test sees only its own
 * events. TProbeButton clicks itself on its accelerator, or on Enter or Escape when marked default
 * or cancel, and can set its form's modal result; TProbeGraphic logs hover changes and moves in
 * its own coordinates.
 */
#include <functional>

#include "UiTestSupport.h"

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Screen.h"

namespace {

// A button-like window: takes the focus on a press, answers its
// accelerator and the default/cancel dialog keys.
class TProbeButton : public TCustomControl {
public:
    // The caption is the text IsAccel is matched against in Dispatch, so "&Save" answers Alt+S in
    // the tests below; the tab stop makes the button reachable by Tab.
    TProbeButton(TComponent* owner, std::string caption) : TCustomControl(owner)
    {
        SetText(caption);
        SetTabStop(true);
    }
    // Enter clicks the button only when IsDefault is set, and Escape only when IsCancel is set.
    bool IsDefault = false;
    bool IsCancel = false;
    // With mrNone a click leaves the form's modal result alone; any other value is handed to the
    // parent form, if there is one.
    TModalResult Result = mrNone;
    int32_t Clicks = 0;

    // Clicks is counted before anything else, so it also counts clicks on a button that has no
    // parent form.
    void Click() override
    {
        ++Clicks;
        if (Result != mrNone)
            if (TCustomForm* form = ParentForm())
                form->SetModalResult(Result);
        TCustomControl::Click();
    }

protected:
    void Dispatch(TMessage& message) override
    {
        // The accelerator is taken only when the character matches the caption and the button can
        // take the focus; Result 1 marks the message as answered, and the base Dispatch is
        // skipped.
        if (message.Msg == CM_DIALOGCHAR && IsAccel(static_cast<char32_t>(message.WParam), Text()) && CanFocus()) {
            Click();
            message.Result = 1;
            return;
        }
        // The dialog key is answered the same way, but only for the role the button has been
        // given.
        if (message.Msg == CM_DIALOGKEY &&
            ((message.WParam == VK_RETURN && IsDefault) || (message.WParam == VK_ESCAPE && IsCancel))) {
            Click();
            message.Result = 1;
            return;
        }
        // Every other message, including a dialog key or character this button declines, keeps the
        // default handling.
        TCustomControl::Dispatch(message);
    }
};

// A window-less control with hover and press tracking.
class TProbeGraphic : public TGraphicControl {
public:
    TProbeGraphic(TComponent* owner, std::vector<std::string>& log) : TGraphicControl(owner), log_(log) {}

protected:
    // Enter and leave are logged but still passed on, so the base class keeps tracking the hover.
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == CM_MOUSEENTER)
            log_.push_back("enter");
        if (message.Msg == CM_MOUSELEAVE)
            log_.push_back("leave");
        TGraphicControl::Dispatch(message);
    }
    // x and y are relative to this control: a graphic at 150,100 on the form, with the mouse at
    // form point 160,110, logs "move 10,10".
    void MouseMove(TShiftState, int32_t x, int32_t y) override
    {
        log_.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }

private:
    std::vector<std::string>& log_;
};

} // namespace

class InputTest : public UiTest {
protected:
    InputTest()
    {
        // The edits below sit at left 10 with tops 10, 40 and 70 and a height of 20, so none
        // overlap and a default tab order of a, b, c results.
        form = MakeForm(100, 100, 300, 200);
        first = AddEdit("a", 10);
        second = AddEdit("b", 40);
        third = AddEdit("c", 70);
        form->Show();
        Pump();
        // Creating and showing the form already logs focus events; clearing them keeps each test's
        // expectations to its own actions.
        log.clear();
    }
    TRecordingControl* AddEdit(const std::string& name, int32_t top)
    {
        auto* edit = new TRecordingControl(form.get(), &log, name);
        edit->SetBounds(10, top, 100, 20);
        edit->SetParent(form.get());
        return edit;
    }
    // The default 2,2 puts the point just inside the control's client area.
    TPoint ScreenOf(TControl* control, int32_t x = 2, int32_t y = 2) { return control->ClientToScreen({x, y}); }

    std::vector<std::string> log;
    std::unique_ptr<TForm> form;
    TRecordingControl* first = nullptr;
    TRecordingControl* second = nullptr;
    TRecordingControl* third = nullptr;
};

TEST_F(InputTest, SettingFocusSendsExitAndEnterAndMovesTheKeyboard)
{
    first->SetFocus();
    log.clear();
    second->SetFocus();
    // The focus messages come first, then exit on the old control and enter on the new one.
    EXPECT_EQ(log, (std::vector<std::string>{"a.killfocus", "b.setfocus", "a.exit", "b.enter"}));
    EXPECT_TRUE(second->Focused());
    EXPECT_EQ(form->ActiveControl(), second);
}

TEST_F(InputTest, TabAndShiftTabFollowTheTabOrderAndSkipControlsThatCannotFocus)
{
    third->SetTabOrder(0); // order: c, a, b
    second->SetEnabled(false);
    third->SetFocus();
    backend.PressKey(VK_TAB);
    Pump();
    EXPECT_TRUE(first->Focused());
    backend.PressKey(VK_TAB); // b is disabled: wraps to c
    Pump();
    EXPECT_TRUE(third->Focused());
    backend.KeyDown(VK_SHIFT);
    backend.PressKey(VK_TAB);
    backend.KeyUp(VK_SHIFT);
    Pump();
    EXPECT_TRUE(first->Focused());
    // Tab never reached the controls as a key.
    EXPECT_EQ(std::count(log.begin(), log.end(), "a.keydown:9") + std::count(log.begin(), log.end(), "c.keydown:9"), 0);
}

TEST_F(InputTest, AControlThatWantsTabGetsItAsAKey)
{
    // With DLGC_WANTTAB the edit receives Tab as key code 9 exactly once, and the focus does not
    // move.
    first->DialogCode = DLGC_WANTTAB;
    first->SetFocus();
    backend.PressKey(VK_TAB);
    Pump();
    EXPECT_TRUE(first->Focused());
    EXPECT_EQ(std::count(log.begin(), log.end(), "a.keydown:9"), 1);
}

TEST_F(InputTest, ArrowsMoveAmongSiblingsWithoutTabStops)
{
    // Without a tab stop, b can be reached with the arrow keys but would not be reached with Tab.
    second->SetTabStop(false);
    first->SetFocus();
    backend.PressKey(VK_DOWN);
    Pump();
    EXPECT_TRUE(second->Focused());
    backend.PressKey(VK_UP);
    Pump();
    EXPECT_TRUE(first->Focused());
}

TEST_F(InputTest, EnterEscapeAndAcceleratorsReachTheButtonsAlsoForPostedKeys)
{
    auto* ok = new TProbeButton(form.get(), "&Save");
    ok->SetParent(form.get());
    ok->IsDefault = true;
    auto* cancel = new TProbeButton(form.get(), "Cancel");
    cancel->SetParent(form.get());
    cancel->IsCancel = true;
    first->SetFocus();

    // Enter pressed in the focused edit reaches the default button.
    backend.PressKey(VK_RETURN);
    Pump();
    EXPECT_EQ(ok->Clicks, 1);
    // A posted key down goes to the edit's handle directly, yet Escape still reaches the cancel
    // button.
    PostMessage(first->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    Pump();
    EXPECT_EQ(cancel->Clicks, 1);

    // The focused edit wants characters, so a plain 's' is typed; with Alt it
    // is the accelerator.
    first->DialogCode = DLGC_WANTCHARS;
    backend.TypeText("s");
    Pump();
    EXPECT_EQ(ok->Clicks, 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a.char:s"), 1);
    backend.KeyDown(VK_MENU);
    backend.PressKey('S');
    backend.KeyUp(VK_MENU);
    Pump();
    EXPECT_EQ(ok->Clicks, 2);
}

// The desktop sends text for Alt and a letter too; the system character made
// of the key already stands for it. Delivered again as a plain character, a
// control that takes none handed it to the form as a second accelerator.
// AltGr's text, another character, is typed as usual.
TEST_F(InputTest, AltAndALetterPressTheButtonOnceWhetherTheFocusTakesCharactersOrNot)
{
    auto* save = new TProbeButton(form.get(), "&Save");
    save->SetParent(form.get());
    first->SetFocus();
    // Sends the key down and the desktop's text for it while Alt is held, as the desktop does for
    // Alt with a letter.
    const auto altWithText = [this](uint16_t key, const std::string& text) {
        backend.KeyDown(VK_MENU);
        backend.KeyDown(key);
        backend.TypeText(text);
        backend.KeyUp(key);
        backend.KeyUp(VK_MENU);
        Pump();
    };
    int32_t clicks = 0;
    // With dialog code 0 the edit takes no characters, and with DLGC_WANTCHARS it does; each pass
    // must add exactly one click.
    for (const LRESULT dialogCode : {LRESULT{0}, LRESULT{DLGC_WANTCHARS}}) {
        first->DialogCode = dialogCode;
        altWithText('S', "s");
        EXPECT_EQ(save->Clicks, ++clicks) << dialogCode;
    }
    // "@" does not match the button's accelerator, so it is typed into the edit once, while no
    // plain "s" ever reached it.
    altWithText('Q', "@");
    EXPECT_EQ(std::count(log.begin(), log.end(), "a.char:s"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a.char:@"), 1);
}

TEST_F(InputTest, PressCapturesTheMouseSoMovesAndReleaseOutsideStillArriveWithoutClick)
{
    auto* button = new TProbeButton(form.get(), "Go");
    button->SetBounds(150, 10, 50, 20);
    button->SetParent(form.get());
    std::vector<TPoint> moves;
    button->OnMouseMove = [&](TObject*, TShiftState, int32_t x, int32_t y) { moves.push_back({x, y}); };

    // The press captures the mouse, so the move to 120,90, far outside the 50 by 20 button, still
    // reaches it in button coordinates, and the release there makes no click.
    backend.MouseDown(ScreenOf(button));
    backend.MouseMove(ScreenOf(button, 120, 90)); // far outside the button
    backend.MouseUp(ScreenOf(button, 120, 90));
    Pump();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], (TPoint{120, 90}));
    EXPECT_EQ(button->Clicks, 0);
    EXPECT_EQ(GetCapture(), 0u);

    // 600 ms apart, this press cannot pair with the earlier one as a double click.
    backend.TestClock().AdvanceMs(600); // not a double click
    backend.Click(ScreenOf(button));
    Pump();
    EXPECT_EQ(button->Clicks, 1);
}

TEST_F(InputTest, WindowlessControlsGetHoverEnterAndLeaveAndCaptureThroughTheirParent)
{
    std::vector<std::string> events;
    auto* graphic = new TProbeGraphic(form.get(), events);
    graphic->SetBounds(150, 100, 40, 40);
    graphic->SetParent(form.get());
    // Form point 160,110 is graphic point 10,10; after capture the move to 250,180 arrives as
    // 100,80 although it lies outside the 40 by 40 graphic, and the move to screen 5,5 produces
    // the leave.
    TPoint inside = form->ClientToScreen({160, 110});
    backend.MouseMove(inside);
    backend.MouseDown(inside);
    backend.MouseMove(form->ClientToScreen({250, 180})); // captured: still ours
    backend.MouseUp(form->ClientToScreen({250, 180}));
    backend.MouseMove({5, 5}); // off every window
    Pump();
    EXPECT_EQ(events, (std::vector<std::string>{"move 10,10", "enter", "move 100,80", "leave"}));
}

TEST_F(InputTest, ExplicitCaptureSendsCaptureChangedToTheLoser)
{
    std::vector<uint32_t> seen;
    TWndMethod previous = first->WindowProc;
    first->WindowProc = [&](TMessage& m) {
        seen.push_back(m.Msg);
        previous(m);
    };
    // The second SetCapture takes the capture away from a, which alone receives one
    // WM_CAPTURECHANGED.
    SetCapture(first->Handle());
    SetCapture(second->Handle());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_CAPTURECHANGED), 1);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0u);
    // The hook refers to locals of this test, so the previous procedure is put back before they
    // go.
    first->WindowProc = previous;
}

TEST_F(InputTest, DoubleClickNeedsTwoPressesWithinTheDoubleClickTime)
{
    auto* button = new TProbeButton(form.get(), "Go");
    button->SetParent(form.get());
    button->SetBounds(150, 10, 50, 20);
    int32_t doubles = 0;
    button->OnDblClick = [&](TObject*) { ++doubles; };
    // Two quick clicks make one double click; the third click right after that completed pair does
    // not make another, and the click 600 ms later is too late.
    backend.Click(ScreenOf(button));
    backend.Click(ScreenOf(button));
    Pump();
    EXPECT_EQ(doubles, 1);
    backend.Click(ScreenOf(button));
    Pump();
    backend.TestClock().AdvanceMs(600);
    backend.Click(ScreenOf(button));
    Pump();
    EXPECT_EQ(doubles, 1);
}

TEST_F(InputTest, TimersFireOnTheControllableClockOncePerDueInterval)
{
    TTimer timer(nullptr);
    timer.SetInterval(100);
    std::vector<int64_t> firedAt;
    timer.OnTimer = [&](TObject*) { firedAt.push_back(TWindowSystem::TickCount()); };
    Pump();
    EXPECT_TRUE(firedAt.empty());
    backend.TestClock().AdvanceMs(99);
    Pump();
    EXPECT_TRUE(firedAt.empty());
    backend.TestClock().AdvanceMs(1);
    Pump();
    EXPECT_EQ(firedAt.size(), 1u);
    // At 450 ms the timer is 350 ms past its next due time, yet it fires only once.
    backend.TestClock().AdvanceMs(350); // three intervals late: still one tick
    Pump();
    EXPECT_EQ(firedAt.size(), 2u);
    // A disabled timer does not fire, however far the clock moves.
    timer.SetEnabled(false);
    backend.TestClock().AdvanceMs(1000);
    Pump();
    EXPECT_EQ(firedAt.size(), 2u);
}

TEST_F(InputTest, WaitingLoopMovesTheClockToTheNextTimer)
{
    TTimer timer(nullptr);
    timer.SetInterval(250);
    int32_t ticks = 0;
    timer.OnTimer = [&](TObject*) {
        if (++ticks == 3)
            Application()->Terminate();
    };
    // Run's wait advances the clock to each due timer, so three ticks of 250 ms take exactly 750
    // ms, and Terminate on the third ends the loop.
    int64_t start = TWindowSystem::TickCount();
    Application()->Run();
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(TWindowSystem::TickCount() - start, 750);
}

TEST_F(InputTest, TheCursorFollowsTheControlUnderTheMouseUnlessTheScreenOverridesIt)
{
    first->SetCursor(crHandPoint);
    auto* native = static_cast<THeadlessWindow*>(form->NativeWindow());
    backend.MouseMove(ScreenOf(first));
    Pump();
    EXPECT_EQ(native->Cursor(), crHandPoint);
    backend.MouseMove(ScreenOf(second));
    Pump();
    EXPECT_EQ(native->Cursor(), crArrow);
    // The screen cursor replaces the control cursor right away, without a Pump; it is reset to
    // crDefault afterwards because the screen is shared.
    Screen()->SetCursor(crHourGlass);
    EXPECT_EQ(native->Cursor(), crHourGlass);
    Screen()->SetCursor(crDefault);
}

TEST_F(InputTest, AutoSizeWrapsTheChildren)
{
    auto* box = new TRecordingControl(form.get());
    box->SetParent(form.get());
    auto* child = new TRecordingControl(form.get());
    child->SetBounds(5, 5, 30, 20);
    child->SetParent(box);
    // The child at 5,5 with size 30 by 20 makes the box 35 by 25; widening the child to 50 makes
    // the box 55 wide.
    box->SetAutoSize(true);
    EXPECT_EQ(box->Width(), 35);
    EXPECT_EQ(box->Height(), 25);
    child->SetWidth(50);
    EXPECT_EQ(box->Width(), 55);
}

// As on the desktop around it: the focus does not matter, the mouse does.
TEST_F(InputTest, TheWheelGoesToTheControlUnderTheMouseThenUpToItsParents)
{
    std::vector<std::string> wheels;
    for (auto [edit, name] : {std::pair{first, "a"}, std::pair{second, "b"}}) {
        edit->OnMouseWheel = [&wheels, label = std::string(name)](TObject*, TShiftState, int32_t delta, TPoint,
                                                                  bool& handled) {
            wheels.push_back(label + (" " + std::to_string(delta)));
            // Only upward turns (positive delta) are handled here, so a negative turn over a goes
            // up to the form.
            handled = delta > 0;
        };
    }
    form->OnMouseWheel = [&](TObject*, TShiftState, int32_t delta, TPoint, bool& handled) {
        wheels.push_back("form " + std::to_string(delta));
        handled = true;
    };
    second->SetFocus();
    // The wheel over a reaches a although b has the focus; -240 is left unhandled by a and reaches
    // the form.
    backend.Wheel(ScreenOf(first), 120);
    backend.Wheel(ScreenOf(first), -240);
    backend.Wheel({350, 250}, 120); // the form's own client area
    Pump();
    EXPECT_EQ(wheels, (std::vector<std::string>{"a 120", "a -240", "form -240", "form 120"}));
}

TEST_F(InputTest, ParentsHearOfChildWindowsCreatedAndPressed)
{
    std::vector<uint16_t> notes;
    TWndMethod previous = form->WindowProc;
    form->WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_PARENTNOTIFY)
            notes.push_back(LoWord(m.WParam));
        previous(m);
    };
    auto* child = new TRecordingControl(form.get());
    child->SetBounds(150, 100, 30, 30);
    child->SetParent(form.get());
    // Creating the handle now makes WM_CREATE the first notification, before the click's
    // WM_LBUTTONDOWN.
    child->HandleNeeded();
    backend.Click(ScreenOf(child));
    Pump();
    delete child;
    form->WindowProc = previous;
    // The low word of WParam names the event: creation, button press, then destruction when the
    // child is deleted.
    EXPECT_EQ(notes, (std::vector<uint16_t>{WM_CREATE, WM_LBUTTONDOWN, WM_DESTROY}));
}

// A window that hides, or whose parent hides or is disabled, can take no key:
// the form keeps the keyboard itself, also when it is activated again later, as
// a click on it does.
TEST_F(InputTest, AControlOutOfReachGivesUpTheKeyboardAndIsNotHandedItBack)
{
    // Each case puts the focused inner control out of reach in a different way.
    const struct {
        const char* Name;
        std::function<void(TControl& control, TControl& parent)> PutOutOfReach;
    } cases[] = {
        {"control hidden", [](TControl& control, TControl&) { control.SetVisible(false); }},
        {"parent hidden", [](TControl&, TControl& parent) { parent.SetVisible(false); }},
        {"parent disabled", [](TControl&, TControl& parent) { parent.SetEnabled(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new panel at 150,10 and a new inner control are made for each case, and the panel is
        // deleted at the end so the next case starts afresh.
        auto* panel = new TCustomControl(form.get());
        panel->SetBounds(150, 10, 100, 100);
        panel->SetParent(form.get());
        auto* inner = new TRecordingControl(form.get(), &log, "inner");
        inner->SetBounds(10, 10, 50, 20);
        inner->SetParent(panel);
        inner->SetFocus();
        Pump();
        c.PutOutOfReach(*inner, *panel);
        // The keyboard falls back to the form's own handle, and ActiveControl is cleared instead
        // of staying on the unreachable control.
        EXPECT_EQ(GetFocus(), form->Handle());
        EXPECT_EQ(form->ActiveControl(), nullptr);

        // Another window takes the keyboard, then a click on the form brings it back.
        auto other = MakeForm(500, 100, 100, 100);
        other->Show();
        Pump();
        ASSERT_NE(Screen()->ActiveForm(), form.get());
        // Form point 280,180 is clear of the panel and the edits, so the click only activates the
        // form again.
        backend.Click(ScreenOf(form.get(), 280, 180));
        Pump();
        EXPECT_EQ(GetFocus(), form->Handle());
        log.clear();
        // Neither Enter nor Space is logged by inner, showing it was not given the keyboard again.
        Press(VK_RETURN);
        Press(VK_SPACE);
        EXPECT_EQ(log, std::vector<std::string>{});
        delete panel;
    }
}
