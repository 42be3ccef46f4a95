#pragma once
// A headless window system for the converter's tests, each test with a
// program folder of its own.

#include <gtest/gtest.h>

#include "app/tests/ProgramFolder.h"
#include "imaging/core/QkStartup.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/ui/Application.h"
#include "platform/ui/WindowSystem.h"

class AppUiTest : public ::testing::Test {
protected:
    AppUiTest()
    {
        InstallWindowSystem(backend);
        Application()->ResetTerminated();
        LibraryStaticInit();
        UseOwnProgramFolder();
    }
    ~AppUiTest() override
    {
        LibraryStaticFinal();
        UninstallWindowSystem();
    }

    void Pump() { Application()->ProcessMessages(); }

    THeadlessBackend backend;
};
