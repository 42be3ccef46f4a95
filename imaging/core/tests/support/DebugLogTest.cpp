/*
 * Tests the debug log appender and the file-existence check against real files in a temporary test
 * folder. The log tests set the global DebugLogFileName, call AppendDebugLog and then clear the
 * name so later code sees logging off. The existence test switches FileExistsCompatibility in the
 * same way and restores it at the end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "imaging/core/QkSettings.h"
#include "imaging/core/support/QkDebugLog.h"
#include "imaging/core/support/QkTextRoutines.h"
#include "testing/TestFolders.h"

namespace {

std::string Contents(const std::string& name)
{
    std::ifstream file(name);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(DebugLog, CreatesTheFileAndAppendsLines)
{
    TestFolder folder;
    DebugLogFileName = folder.File("debug.log");
    AppendDebugLog("first");
    AppendDebugLog("second");
    // An empty file name turns logging off, so the third line must not appear in the file.
    DebugLogFileName.clear();
    AppendDebugLog("not written");
    // Each line is a date and time, then " : ", then the message.
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d : first\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d : second\n)");
    EXPECT_TRUE(std::regex_match(Contents(folder.File("debug.log")), line)) << Contents(folder.File("debug.log"));
}

TEST(DebugLog, AFailingWriteIsIgnored)
{
    TestFolder folder;
    // Writing to a folder or into a missing directory fails, and the append must swallow that
    // failure.
    DebugLogFileName = folder.Path();
    EXPECT_NO_THROW(AppendDebugLog("into a folder"));
    DebugLogFileName = folder.File("missing/debug.log");
    EXPECT_NO_THROW(AppendDebugLog("into a missing folder"));
    DebugLogFileName.clear();
}

TEST(QkFileExists, FilesButNotFolders)
{
    TestFolder folder;
    std::ofstream(folder.File("present.txt")) << "x";
    // Both existence modes must agree that folders and absent paths do not count as files.
    for (const bool compatibility : {false, true}) {
        FileExistsCompatibility = compatibility;
        EXPECT_TRUE(QkFileExists(folder.File("present.txt")));
        EXPECT_FALSE(QkFileExists(folder.Path()));
        EXPECT_FALSE(QkFileExists(folder.File("absent.txt")));
    }
    FileExistsCompatibility = false;
}

} // namespace
