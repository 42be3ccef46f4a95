#pragma once
// What a converter test sets up for itself, since tests run alone, in any
// order and side by side: folders of its own, and the program-wide state
// (the program's folder, the language and the message texts).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/ApplicationGlobals.h"
#include "app/Messages.h"
#include "app/UnitQuorvid.h"

// A fresh folder in the build tree, under `purpose`, for the running test
// alone; ends with "/".
inline std::string FreshTestFolder(const std::string& purpose)
{
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    std::replace(name.begin(), name.end(), '/', '-'); // parameterised tests
    const std::filesystem::path folder = std::filesystem::path(TEST_BINARY_DIR) / purpose / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string() + "/";
}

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
