/*
 * Tests releasing the shared TWAIN source-manager state, both by whether the module stays mapped
 * in the process and by the debug log lines written. SetUp clears a per-process log, points the
 * debug log at it, loads the module and resolves DSM_Entry. TearDown frees the module only if a
 * test left it loaded.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "imaging/core/QkSettings.h"
#include "imaging/formats/media/QkTwainShared.h"
#include "imaging/formats/tests/OracleTestSupport.h"

namespace {

bool ModuleLoaded()
{
    // RTLD_NOLOAD returns a handle only if the module is already mapped, without loading it; the
    // dlclose balances the reference that call took.
    void* handle = dlopen(SOURCE_MANAGER_MODULE, RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

// The log's lines without their date and time.
std::vector<std::string> LogMessages(const std::string& path)
{
    std::vector<std::string> messages;
    std::istringstream log(FileContent(path));
    for (std::string line; std::getline(log, line);)
        messages.push_back(line.substr(line.find(" : ") + 3));
    return messages;
}

} // namespace

class TwainShared : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove(log);
        DebugLogFileName = log;
        shared.SourceManager = LoadDynamicLibrary(SOURCE_MANAGER_MODULE);
        ASSERT_NE(shared.SourceManager, nullptr) << DynamicLibraryError();
        shared.SourceManagerEntry = GetLibrarySymbol(shared.SourceManager, "DSM_Entry");
    }
    void TearDown() override
    {
        if (shared.SourceManager != nullptr)
            FreeDynamicLibrary(shared.SourceManager);
        DebugLogFileName.clear();
        std::filesystem::remove(log);
    }

    // The process id keeps parallel test runs from sharing a log.
    const std::string log = std::string(TEST_BINARY_DIR) + "/twain-" + std::to_string(getpid()) + ".log";
    TQkTwainShared shared;
};

TEST_F(TwainShared, ReleaseUnloadsTheSourceManager)
{
    ReleaseTwainShared(shared);
    EXPECT_EQ(shared.SourceManager, nullptr);
    EXPECT_EQ(shared.SourceManagerEntry, nullptr);
    EXPECT_FALSE(ModuleLoaded());
    EXPECT_EQ(LogMessages(log),
              (std::vector<std::string>{"QKTW_UnloadSourceManager", "  QKTW_UnloadSourceManager : Unload OK"}));
}

TEST_F(TwainShared, UnforcedUnloadKeepsTheModuleForLaterUse)
{
    TQkTwainContext context{tsManagerLoaded, shared.SourceManager, shared.SourceManagerEntry, &shared};
    // An unforced unload clears only the context's pointer; the shared state keeps the module.
    EXPECT_TRUE(UnloadSourceManager(context, false));
    EXPECT_EQ(context.SourceManager, nullptr);
    EXPECT_NE(shared.SourceManager, nullptr);
    EXPECT_TRUE(ModuleLoaded());
    EXPECT_EQ(LogMessages(log),
              (std::vector<std::string>{"QKTW_UnloadSourceManager",
                                        "  QKTW_UnloadSourceManager not Unloaded, for future uses"}));
}

TEST_F(TwainShared, NothingToReleaseOrNoLogTouchesNothing)
{
    TQkTwainShared empty;
    ReleaseTwainShared(empty);
    // Releasing state with nothing loaded writes no log at all.
    EXPECT_FALSE(std::filesystem::exists(log));
    DebugLogFileName.clear();
    // With no log file name the module is still unloaded, but nothing is written.
    ReleaseTwainShared(shared);
    EXPECT_FALSE(ModuleLoaded());
    EXPECT_FALSE(std::filesystem::exists(log));
}
