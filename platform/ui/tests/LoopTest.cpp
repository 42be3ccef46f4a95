#include "UiTestSupport.h"

#include <functional>
#include <thread>

#include "platform/core/MainThread.h"
#include "platform/core/Timers.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Menus.h"

using LoopTest = UiTest;

TEST_F(LoopTest, WorkerCallsWakeTheLoopAndRunInTheMainThread)
{
    backend.SetIdleGraceMs(10000); // an upper bound only: the call wakes the loop
    std::thread::id ranOn;
    std::thread worker([&] {
        RunInMainThread([&] {
            ranOn = std::this_thread::get_id();
            Application()->Terminate();
        });
    });
    Application()->Run();
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(LoopTest, PendingMessagesAreProcessedThroughTheCoreHook)
{
    auto form = MakeForm();
    int32_t posted = 0;
    TWndMethod previous = form->WindowProc;
    form->WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_USER + 1)
            ++posted;
        previous(m);
    };
    PostMessage(form->Handle(), WM_USER + 1);
    EXPECT_TRUE(ProcessPendingMessage());
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(ProcessPendingMessage());
    form->WindowProc = previous;
}

TEST_F(LoopTest, ExceptionsInHandlersReachOnExceptionAndTheLoopGoesOn)
{
    auto form = MakeForm();
    form->OnClick = [](TObject*) { throw EConvertError("bad number"); };
    std::vector<std::string> reported;
    Application()->OnException = [&](TObject*, const std::exception& e) { reported.push_back(e.what()); };
    form->Show();
    backend.Click({110, 110});
    backend.Click({400, 400}); // the loop keeps running
    Pump();
    Application()->OnException = nullptr;
    EXPECT_EQ(reported, std::vector<std::string>{"bad number"});
}

TEST_F(LoopTest, ReleaseFreesTheFormAfterItsPendingMessages)
{
    auto* form = new TForm(nullptr);
    bool destroyed = false;
    form->OnDestroy = [&](TObject*) { destroyed = true; };
    form->Release();
    EXPECT_FALSE(destroyed);
    Pump();
    EXPECT_TRUE(destroyed);
}

// A handler that releases its form and then runs a loop of its own (a wait that delivers
// messages) goes on in a whole form: the form is freed once the handler has returned. The release
// used to free it inside that loop, under the handler.
TEST_F(LoopTest, ReleaseWaitsForTheHandlersOfTheFormAndItsControls)
{
    auto* form = MakeForm().release();
    auto* button = new TRecordingControl(form);
    button->SetParent(form);
    button->SetBounds(10, 10, 50, 20);
    form->Show();
    std::vector<std::string> events;
    form->OnDestroy = [&](TObject*) { events.push_back("freed"); };
    button->OnClick = [&](TObject*) {
        form->Release();
        Pump();
        events.push_back(button->Parent() == form ? "handler over, form whole" : "handler over");
    };
    ClickAt(*button, 5, 5);
    EXPECT_EQ(events, (std::vector<std::string>{"handler over, form whole", "freed"}));
}

TEST_F(LoopTest, ClipboardTextGoesThroughTheDesktop)
{
    Clipboard()->SetAsText("copied");
    EXPECT_EQ(backend.ClipboardText(SIZE_MAX), "copied");
    EXPECT_EQ(Clipboard()->AsText(), "copied");
    EXPECT_EQ(Clipboard()->AsTextUpTo(6), "copied");
    EXPECT_EQ(Clipboard()->AsTextUpTo(5), std::nullopt);
}

// The program's own formats belong to its last copy, as one clipboard with the desktop's text: a
// copy of them takes the clipboard from the program that copied before, and a later copy, in
// another program or of text in this one, replaces them.
TEST_F(LoopTest, TheProgramsOwnClipboardFormatsBelongToItsLastCopy)
{
    const TClipFormat format = RegisterClipboardFormat("LOOP TEST FORMAT");
    backend.CopyFromOtherProgram("theirs");
    ASSERT_TRUE(Clipboard()->SetFormatData(format, {1}));
    EXPECT_TRUE(backend.ClipboardOwned());
    EXPECT_EQ(Clipboard()->AsText(), "");
    EXPECT_TRUE(Clipboard()->HasFormat(format));

    backend.CopyFromOtherProgram("later");
    EXPECT_FALSE(Clipboard()->HasFormat(format));
    EXPECT_TRUE(Clipboard()->FormatData(format).empty());
    EXPECT_EQ(Clipboard()->AsText(), "later");

    ASSERT_TRUE(Clipboard()->SetFormatData(format, {2}));
    Clipboard()->SetAsText("ours");
    EXPECT_FALSE(Clipboard()->HasFormat(format));
    EXPECT_EQ(Clipboard()->AsText(), "ours");
}

TEST_F(LoopTest, TheCoreTimerServiceRunsOnTheSameLoopAndClock)
{
    int32_t calls = 0;
    TTimerID id = Timers().AddTimer(300, [&] {
        if (++calls == 2)
            Application()->Terminate();
    });
    int64_t start = TWindowSystem::TickCount();
    Application()->Run();
    Timers().RemoveTimer(id);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(TWindowSystem::TickCount() - start, 600);
}

TEST_F(LoopTest, ShowHintFollowsTheParentUntilSetOnTheControl)
{
    auto form = MakeForm();
    auto* child = new TRecordingControl(form.get());
    child->SetParent(form.get());
    form->SetShowHint(true);
    EXPECT_TRUE(child->ShowHint());
    child->SetShowHint(false);
    form->SetShowHint(false);
    form->SetShowHint(true);
    EXPECT_FALSE(child->ShowHint());
    EXPECT_FALSE(child->ParentShowHint());
}

// A timer whose handler is slower than its interval is always due again: the
// input that waited meanwhile still comes first.
TEST_F(LoopTest, InputWaitingGoesBeforeATimerThatIsDue)
{
    auto form = MakeForm(0, 0, 100, 100);
    form->Show();
    Pump();
    std::vector<std::string> order;
    TUtilityWindow timer([&](TMessage& m) {
        if (m.Msg == WM_TIMER)
            order.push_back("timer");
    });
    form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { order.push_back("down"); };
    form->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { order.push_back("up"); };
    SetTimer(timer.Handle(), 1, 100);
    backend.TestClock().AdvanceMs(150);
    backend.Click({10, 10});
    Pump();
    KillTimer(timer.Handle(), 1);
    EXPECT_EQ(order, (std::vector<std::string>{"down", "up", "timer"}));
}

// A termination signal: whatever runs a loop of its own (a modal window, a
// popup menu) ends as cancelled first, then the main form closes through its
// own close query, which can tell why. A menu let the request go, and the
// program ran on once it closed.
TEST_F(LoopTest, AnEndRequestCancelsModalWindowsAndMenusThenClosesTheMainForm)
{
    auto main = MakeForm(0, 0, 400, 300);
    Application()->SetMainForm(main.get());
    main->Show();
    std::vector<std::string> events;
    main->OnCloseQuery = [&](TObject*, bool& canClose) {
        events.push_back(Application()->Ending() ? "close query, ending" : "close query");
        canClose = false; // refused, and the program ends all the same
    };
    const auto requestEnd = [](TObject*) {
        TInputEvent quit;
        quit.Kind = TInputKind::QuitRequested;
        WindowSystem().InjectInput(quit);
    };
    auto dialog = MakeForm(50, 50, 100, 80);
    dialog->OnShow = requestEnd;
    TPopupMenu menu(nullptr);
    auto* item = new TMenuItem(&menu);
    item->SetCaption("&Remove all");
    menu.Items()->Add(item);
    menu.OnPopup = requestEnd;
    const std::pair<const char*, std::function<bool()>> loops[] = {
        {"modal window", [&] { return dialog->ShowModal() == mrCancel; }},
        {"popup menu", [&] { return menu.Popup(150, 150) == nullptr; }},
    };
    for (const auto& [name, cancelled] : loops) {
        SCOPED_TRACE(name);
        events.clear();
        EXPECT_TRUE(cancelled());
        events.push_back("loop ended");
        Pump();
        EXPECT_EQ(events, (std::vector<std::string>{"loop ended", "close query, ending"}));
        EXPECT_TRUE(Application()->Terminated());
        Application()->ResetTerminated();
    }
    Application()->SetMainForm(nullptr);
}
