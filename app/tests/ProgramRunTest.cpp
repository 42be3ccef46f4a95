// The program body's way out: whatever ends the run, the windows and the window system go before
// the desktop they live on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "app/ConverterProgram.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/core/Exceptions.h"
#include "platform/core/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/WindowSystem.h"

namespace {

// Runs the program on a desktop that is gone once the run ends, as the program's own is, and
// exits with the run's status; with 3 when anything still stood on that desktop, which the exit
// would tear down after it.
[[noreturn]] void RunAndExit()
{
    int status = 0;
    {
        THeadlessBackend backend;
        // Calls sent to the main thread run inside the message loop, where nothing catches them.
        std::thread([] { QueueInMainThread([] { throw Exception("the run broke"); }); }).join();
        status = RunConverter(backend);
        if (WindowSystemInstalled() || Application()->ComponentCount() != 0)
            status = 3;
    }
    std::exit(status);
}

TEST(ProgramRunTest, AnErrorEscapingTheRunEndsWithItsMessageAndStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndExit(), testing::ExitedWithCode(1), "converter: the run broke");
}

} // namespace
