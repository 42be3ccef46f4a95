#pragma once
// Child programs that put a form of controls up on a desktop, with threads sending calls to the
// main thread as a program's workers do, and end in each of the ways a program may end: by
// returning from main (the backend local to it goes first), after uninstalling the window system,
// after freeing the forms or a form of their own, or by exit() from a control's handler, a call
// the loop runs or a thread of their own while the loop runs. Each writes a line to its standard
// output as it runs and another from the first exit handler it registered, which runs last, so
// that a program that ended in order leaves both.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/WindowSystem.h"
#include "testing/Files.h"
#include "testing/TestFolders.h"

namespace program_ends {

enum class TProgramEnd {
    ReturnFromMain,
    UninstallThenReturn,
    UninstallThenExit,
    UninstallThenFreeTheForms,
    OwnFormFreedAfterUninstalling,
    OwnFormFreedAfterTheBackend,
    ExitFromAHandler,
    ExitFromAQueuedCall,
    ExitFromAnotherThread,
};

inline const std::vector<TProgramEnd>& AllProgramEnds()
{
    static const std::vector<TProgramEnd> ends{
        TProgramEnd::ReturnFromMain,
        TProgramEnd::UninstallThenReturn,
        TProgramEnd::UninstallThenExit,
        TProgramEnd::UninstallThenFreeTheForms,
        TProgramEnd::OwnFormFreedAfterUninstalling,
        TProgramEnd::OwnFormFreedAfterTheBackend,
        TProgramEnd::ExitFromAHandler,
        TProgramEnd::ExitFromAQueuedCall,
        TProgramEnd::ExitFromAnotherThread,
    };
    return ends;
}

inline std::string ProgramEndName(const ::testing::TestParamInfo<TProgramEnd>& end)
{
    switch (end.param) {
    case TProgramEnd::ReturnFromMain: return "ReturnFromMain";
    case TProgramEnd::UninstallThenReturn: return "UninstallThenReturn";
    case TProgramEnd::UninstallThenExit: return "UninstallThenExit";
    case TProgramEnd::UninstallThenFreeTheForms: return "UninstallThenFreeTheForms";
    case TProgramEnd::OwnFormFreedAfterUninstalling: return "OwnFormFreedAfterUninstalling";
    case TProgramEnd::OwnFormFreedAfterTheBackend: return "OwnFormFreedAfterTheBackend";
    case TProgramEnd::ExitFromAHandler: return "ExitFromAHandler";
    case TProgramEnd::ExitFromAQueuedCall: return "ExitFromAQueuedCall";
    case TProgramEnd::ExitFromAnotherThread: return "ExitFromAnotherThread";
    }
    return "";
}

constexpr int EndStatus = 3;
// The status of a program whose form was freed on a thread other than the main thread, which may
// be drawing it or dispatching to it at that moment.
constexpr int FormFreedOffTheMainThread = 4;
// What a program that ended in order leaves on its standard output.
constexpr const char* OutputOfAnOrderlyEnd = "running\nended\n";

// Puts the program's controls on a form; returns the button whose click ends the program by exit()
// from its handler.
using TFormFiller = std::function<TButtonControl*(TCustomForm& form)>;

// A control of `form` placed in `parent` with `align`.
template <class TKind>
TKind* Place(TCustomForm& form, TWinControl& parent, TAlign align)
{
    auto* control = new TKind(&form);
    control->SetParent(&parent);
    control->SetAlign(align);
    return control;
}

inline void AddList(TCustomForm& form)
{
    auto* list = Place<TListView>(form, form, alRight);
    list->SetWidth(140);
    list->SetViewStyle(vsReport);
    list->Columns()->Add()->SetCaption("Name");
    for (int item = 0; item < 40; ++item)
        list->Items()->Add()->SetCaption("clip " + std::to_string(item));
}

inline void AddPages(TCustomForm& form)
{
    auto* pages = Place<TPageControl>(form, form, alBottom);
    pages->SetHeight(90);
    for (const char* caption : {"Video", "Audio"}) {
        auto* sheet = new TTabSheet(&form);
        sheet->SetPageControl(pages);
        sheet->SetCaption(caption);
        Place<TLabel>(form, *sheet, alTop)->SetCaption(caption);
    }
}

// A panel holding a group box with a check box, and the button it returns.
inline TButtonControl* AddPanelWithButton(TCustomForm& form)
{
    auto* panel = Place<TPanel>(form, form, alClient);
    auto* group = Place<TGroupBox>(form, *panel, alLeft);
    group->SetCaption("Output");
    auto* check = Place<TCheckBox>(form, *group, alNone);
    check->SetBounds(8, 20, 100, 20);
    check->SetCaption("Same folder");
    auto* button = Place<TButton>(form, *panel, alBottom);
    button->SetCaption("Convert");
    return button;
}

// The window system's own controls as a program lays them out: aligned, nested, one focused and
// showing a hint, a list long enough for its scroll bar. Returns the button.
inline TButtonControl* FillWithStandardControls(TCustomForm& form)
{
    auto* label = Place<TLabel>(form, form, alTop);
    label->SetCaption("Files to convert");
    label->SetHint("The files");
    label->SetShowHint(true);
    auto* edit = Place<TEdit>(form, form, alTop);
    edit->SetText("clip.mp4");
    AddList(form);
    AddPages(form);
    TButtonControl* button = AddPanelWithButton(form);
    form.SetActiveControl(edit);
    return button;
}

inline void SayEnded() { std::printf("ended\n"); }

constexpr int SenderCount = 12;

// Threads that send calls to the main thread for as long as the process lives.
inline void StartSenders()
{
    for (int sender = 0; sender < SenderCount; ++sender)
        std::thread([] {
            for (;;)
                RunInMainThread([] {});
        }).detach();
}

// Gives the program's end a click to end on: the button's handler calls exit() from inside the
// message loop's dispatch, with the window system and every window still up.
inline void ExitOnClick(TButtonControl& button)
{
    button.OnClick = [](TObject*) { std::exit(EndStatus); };
    const HWND window = button.Handle();
    PostMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam({2, 2}));
    PostMessage(window, WM_LBUTTONUP, 0, PointToLParam({2, 2}));
}

// Ends the loop, or the program from inside it, by a call sent from another thread.
inline void EndFromAQueuedCall(TProgramEnd end)
{
    std::thread([end] {
        QueueInMainThread([end] {
            if (end == TProgramEnd::ExitFromAQueuedCall)
                std::exit(EndStatus);
            Application()->Terminate();
        });
    }).join();
}

// Ends the program by exit() from a thread of its own while the main thread runs the loop.
inline void ExitFromAnotherThread()
{
    std::thread([] { std::exit(EndStatus); }).detach();
}

inline void FailWhenFreedOffTheMainThread(TCustomForm& form)
{
    form.OnDestroy = [](TObject*) {
        if (!IsMainThread())
            std::_Exit(FormFreedOffTheMainThread);
    };
}

inline bool UninstallsFirst(TProgramEnd end)
{
    return end == TProgramEnd::UninstallThenReturn || end == TProgramEnd::UninstallThenExit ||
        end == TProgramEnd::UninstallThenFreeTheForms || end == TProgramEnd::OwnFormFreedAfterUninstalling;
}

// What the program does once its loop has ended, while its backend is still there.
inline void EndWithTheBackendUp(TProgramEnd end, TCustomForm* own)
{
    if (UninstallsFirst(end))
        UninstallWindowSystem();
    if (end == TProgramEnd::UninstallThenExit)
        std::exit(EndStatus);
    if (end == TProgramEnd::UninstallThenFreeTheForms)
        Application()->DestroyComponents();
    if (end == TProgramEnd::OwnFormFreedAfterUninstalling)
        delete own;
}

// The program's main, on a desktop of backend type TBackend: its standard output goes to `output`.
// Returning from main frees what main holds (the backend) and then exits.
template <class TBackend>
[[noreturn]] void RunAndEnd(TProgramEnd end, const std::string& output, const TFormFiller& fill)
{
    if (!std::freopen(output.c_str(), "w", stdout))
        std::_Exit(2);
    // Registered before any of the platform's statics are made, so it runs after every one of them.
    std::atexit(SayEnded);
    const bool ownForm =
        end == TProgramEnd::OwnFormFreedAfterUninstalling || end == TProgramEnd::OwnFormFreedAfterTheBackend;
    TCustomForm* own = nullptr;
    {
        TBackend backend;
        InstallWindowSystem(backend);
        TForm* mainForm = nullptr;
        Application()->CreateForm(mainForm);
        mainForm->SetBounds(40, 40, 420, 360);
        FailWhenFreedOffTheMainThread(*mainForm);
        TButtonControl* button = fill(*mainForm);
        if (ownForm) {
            own = new TForm(nullptr);
            own->SetBounds(480, 40, 420, 360);
            fill(*own);
            own->Show();
        }
        mainForm->Show();
        Application()->ProcessMessages();
        std::printf("running\n");
        StartSenders();
        if (end == TProgramEnd::ExitFromAHandler)
            ExitOnClick(*button);
        else if (end == TProgramEnd::ExitFromAnotherThread)
            ExitFromAnotherThread();
        else
            EndFromAQueuedCall(end);
        Application()->Run();
        EndWithTheBackendUp(end, own);
    }
    if (end == TProgramEnd::OwnFormFreedAfterTheBackend)
        delete own;
    std::exit(EndStatus);
}

// The test: the program, in a process of its own, ends with its status and its output written.
template <class TBackend>
void ExpectTheProgramToEndInOrder(TProgramEnd end, const TFormFiller& fill)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TestFolder folder;
    const std::string output = folder.File("output.txt");
    EXPECT_EXIT(RunAndEnd<TBackend>(end, output, fill), ::testing::ExitedWithCode(EndStatus), "");
    EXPECT_EQ(FileContent(output), OutputOfAnOrderlyEnd);
}

} // namespace program_ends
