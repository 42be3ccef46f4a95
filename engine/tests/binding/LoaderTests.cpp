/*
 * Checks the FFmpeg library loader by running the probe program once per scenario and reading its
 * report. Each scenario names a source on the command line: the system, a folder, a single library
 * from a folder, or a replaced library. Folders are built from copies of the system libraries
 * under the build tree. Tests then hold the reported keys to expected values, including the paths
 * each library was mapped from and the error text when loading fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/Commands.h"

namespace {

namespace fs = std::filesystem;

using TReport = std::map<std::string, std::vector<std::string>>;

// Runs the loader probe in a process of its own and collects its
// "key: value" lines.
TReport RunProbe(const std::string& arguments)
{
    TReport report;
    std::istringstream lines(ShellOutput(std::string(LOADER_PROBE) + " " + arguments));
    // Splits at the first ": ", so a value may hold more, as the error messages do; lines without
    // it are dropped and a repeated key keeps every value in order.
    for (std::string text; std::getline(lines, text);) {
        const size_t colon = text.find(": ");
        if (colon != std::string::npos)
            report[text.substr(0, colon)].push_back(text.substr(colon + 2));
    }
    return report;
}

std::string Value(const TReport& report, const std::string& key)
{
    const auto found = report.find(key);
    return found == report.end() || found->second.empty() ? "<none>" : found->second.front();
}

const char* const SystemLibraryFolder = "/usr/lib/x86_64-linux-gnu/";

// A library folder holding copies of the named system libraries.
std::string MakeLibraryFolder(const std::string& name, const std::vector<std::string>& files)
{
    // Removed first, since copy_file fails on an existing target; canonical follows the soname
    // link so the real file is copied under the soname.
    const fs::path folder = fs::path(TEST_BINARY_DIR) / name / "LibAV";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const std::string& file : files)
        fs::copy_file(fs::canonical(SystemLibraryFolder + file), folder / file);
    return folder.string();
}

TEST(Loader, LoadsEverythingFromTheSystem)
{
    const TReport report = RunProbe("system");
    EXPECT_EQ(Value(report, "loaded"), "true") << Value(report, "error");
    EXPECT_EQ(Value(report, "check"), "ok");
    EXPECT_EQ(Value(report, "entry bound"), "true");
    // On a system load the entry point binds but the optional one does not, and after unloading
    // the checks report avcodec as not loaded.
    EXPECT_EQ(Value(report, "optional bound"), "false");
    EXPECT_EQ(Value(report, "avutil count"), "1");
    EXPECT_EQ(Value(report, "after unload"), "Library avcodec not loaded.");
}

TEST(Loader, MapsOnlyTheBundledCopies)
{
    const std::string folder =
        MakeLibraryFolder("bundle-full",
                          {"libavutil.so.57", "libswresample.so.4", "libswscale.so.6", "libavcodec.so.59",
                           "libavformat.so.59", "libpostproc.so.56", "libavfilter.so.8", "libavdevice.so.59"});
    const TReport report = RunProbe("folder " + folder);
    EXPECT_EQ(Value(report, "loaded"), "true") << Value(report, "error");
    EXPECT_EQ(Value(report, "avutil count"), "1");
    // Every library comes from the folder copies, with a single avutil mapped.
    EXPECT_EQ(Value(report, "avutil"), folder + "/libavutil.so.57");
    EXPECT_EQ(Value(report, "avfilter"), folder + "/libavfilter.so.8");
}

TEST(Loader, ALibraryLoadedAloneTakesItsBundledDependencies)
{
    const std::string folder =
        MakeLibraryFolder("bundle-codec", {"libavutil.so.57", "libswresample.so.4", "libavcodec.so.59"});
    // Only avcodec is asked for; its avutil and swresample dependencies still resolve to the
    // folder.
    const TReport report = RunProbe("codec-only " + folder);
    EXPECT_EQ(Value(report, "loaded"), "true") << Value(report, "error");
    EXPECT_EQ(Value(report, "avutil count"), "1");
    EXPECT_EQ(Value(report, "avutil"), folder + "/libavutil.so.57");
    EXPECT_EQ(Value(report, "swresample"), folder + "/libswresample.so.4");
}

TEST(Loader, TakesWhatTheFolderLacksFromTheSystem)
{
    const std::string folder = MakeLibraryFolder("bundle-partial", {"libavutil.so.57"});
    const TReport report = RunProbe("folder " + folder);
    EXPECT_EQ(Value(report, "loaded"), "true") << Value(report, "error");
    EXPECT_EQ(Value(report, "avutil count"), "1");
    EXPECT_EQ(Value(report, "avutil"), folder + "/libavutil.so.57");
    // The folder lacks avfilter, so it comes from the system under its full versioned file name.
    EXPECT_EQ(Value(report, "avfilter"), std::string(SystemLibraryFolder) + "libavfilter.so.8.44.100");
}

TEST(Loader, AMissingEntryPointUnloadsTheWholeSet)
{
    const std::string fake = FAKE_AVFILTER;
    // The replacement avfilter lacks avfilter_graph_alloc; the load fails, names the symbol and
    // file, and leaves no library of the set loaded.
    const TReport report = RunProbe("override 2 " + fake);
    EXPECT_EQ(Value(report, "loaded"), "false");
    EXPECT_EQ(Value(report, "error"),
              "Load function avfilter_graph_alloc@" + fake + " error: " + fake +
                  ": undefined symbol: avfilter_graph_alloc");
    EXPECT_EQ(Value(report, "any loaded"), "false");
    EXPECT_EQ(Value(report, "check"), "Library avcodec not loaded.");
    EXPECT_EQ(Value(report, "entry bound"), "false");
    EXPECT_EQ(Value(report, "avfilter count"), "0");
}

TEST(Loader, AMissingLibraryNamesTheFileAndTheReason)
{
    // A library that cannot be found fails with its name and the system's reason.
    const TReport report = RunProbe("override 2 libnosuchfilter.so.8");
    EXPECT_EQ(Value(report, "loaded"), "false");
    EXPECT_EQ(Value(report, "error"),
              "Load library libnosuchfilter.so.8 error: libnosuchfilter.so.8: cannot "
              "open shared object file: No such file or directory");
    EXPECT_EQ(Value(report, "check"), "Library avcodec not loaded.");
}

} // namespace
