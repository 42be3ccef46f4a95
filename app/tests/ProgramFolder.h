#pragma once
// What a converter test sets up for itself, since tests run alone, in any
// order and side by side: folders of its own, and the program-wide state
// (the program's folder, the language and the message texts).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/ApplicationGlobals.h"
#include "app/Messages.h"
#include "app/UnitQuorvid.h"
#include "testing/TestFolders.h"

// The program as it starts, with a fresh program folder of the running
// test's own that holds the shipped language files: no language applied yet
// and every message in English. What the program writes beside itself
// ("Options.ini") then stays apart from the tests running beside this one.
inline void UseOwnProgramFolder()
{
    ApplicationFolder = FreshTestFolder("program-folders");
    std::filesystem::copy(std::filesystem::path(TEST_BINARY_DIR) / "Languages", ApplicationFolder + "Languages");
    LanguageIndex = 0;
    RestoreDefaultMessages();
}

// The main window as the program makes it, in the language it starts with.
// Being made, it takes the running program's folder as its own; the test's
// folder is put back, so that what the window writes stays the test's.
inline TFrmQuorvid* CreateMainWindow()
{
    const std::string folder = ApplicationFolder;
    TFrmQuorvid* form = CreateForm<TFrmQuorvid>(nullptr);
    ApplicationFolder = folder;
    return form;
}
