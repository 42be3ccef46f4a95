// Runs under a virtual X display: a program on the desktop's own windows ends, by exit() or by
// returning from main, with its main form up while threads send calls to the main thread, and
// ends with the status it asked for.

#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/backend/SdlBackend.h"
#include "platform/core/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/WindowSystem.h"

namespace program_end_display {

enum class TProgramEnd { ExitFromTheLoop, ReturnLeavingTheWindowSystem, ReturnAfterUninstalling };

constexpr int EndStatus = 3;
constexpr int SenderCount = 12;

void NothingAtExit() {}

// Threads that send calls to the main thread for as long as the process lives, as a program's
// workers do.
void StartSenders()
{
    for (int sender = 0; sender < SenderCount; ++sender)
        std::thread([] {
            for (;;)
                RunInMainThread([] {});
        }).detach();
}

// A program's main: its main form made by the application and shown, the loop run, and the end.
// Returning from main frees what main holds (the backend) and then exits.
[[noreturn]] void EndWithTheMainFormUp(TProgramEnd end)
{
    // Made before any of the platform's statics, so it runs after every one of them at the end.
    std::atexit(NothingAtExit);
    {
        TSdlBackend backend;
        InstallWindowSystem(backend);
        TForm* form = nullptr;
        Application()->CreateForm(form);
        form->SetBounds(50, 50, 200, 100);
        form->Show();
        Application()->ProcessMessages();
        StartSenders();
        QueueInMainThread([end] {
            if (end == TProgramEnd::ExitFromTheLoop)
                std::exit(EndStatus);
            Application()->Terminate();
        });
        Application()->Run();
        if (end == TProgramEnd::ReturnAfterUninstalling)
            UninstallWindowSystem();
    }
    std::exit(EndStatus);
}

} // namespace program_end_display

using namespace program_end_display;

class ProgramEndDisplay : public ::testing::TestWithParam<TProgramEnd> {};

TEST_P(ProgramEndDisplay, AProgramEndingWithItsMainFormUpEndsWithItsStatus)
{
    {
        const TSdlBackend probe;
        ASSERT_NE(probe.X11(), nullptr) << "No X server is reachable on this display";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndWithTheMainFormUp(GetParam()), ::testing::ExitedWithCode(EndStatus), "");
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramEndDisplay,
                         ::testing::Values(TProgramEnd::ExitFromTheLoop, TProgramEnd::ReturnLeavingTheWindowSystem,
                                           TProgramEnd::ReturnAfterUninstalling),
                         [](const ::testing::TestParamInfo<TProgramEnd>& end) {
                             switch (end.param) {
                             case TProgramEnd::ExitFromTheLoop: return std::string("ExitFromTheLoop");
                             case TProgramEnd::ReturnLeavingTheWindowSystem:
                                 return std::string("ReturnLeavingTheWindowSystem");
                             case TProgramEnd::ReturnAfterUninstalling: return std::string("ReturnAfterUninstalling");
                             }
                             return std::string();
                         });
