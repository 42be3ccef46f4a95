/*
 * Builds the running test's name from googletest's current test info and makes an empty folder
 * named after it under a given parent.
 */
#include "testing/RunningTest.h"

#include <gtest/gtest.h>

#include <algorithm>

std::string RunningTestName()
{
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    // A parameterised name such as "Prefix/Suite.Case/0" would otherwise make nested folders.
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
}

std::filesystem::path FreshFolderOfRunningTest(const std::filesystem::path& parent)
{
    const std::filesystem::path folder = parent / RunningTestName();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
