// Two converters at once (two windows, or a window and another program on the
// engine) converting sources of one name into one folder: each row holds its
// output's name from the moment it is set up, so neither writes over the
// other's file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ClipRow.h"
#include "ConversionTestSupport.h"
#include "app/ConversionTask.h"
#include "app/FormatTable.h"
#include "platform/core/Files.h"

using namespace conversion_test;

namespace shared_output_folder {

constexpr int32_t Mp4Row = 5;

// A folder of its own for the test's sources and outputs, empty.
std::string EmptyFolder(const std::string& name)
{
    const std::string folder = MediaFolder + name + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The file of the encoder's first task.
std::string OutputOf(VIDArarozo& encoder)
{
    TOutputOptions output;
    encoder.GetOutputOptions(0, 0, output);
    return output.FileName;
}

class SharedOutputFolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        LoadEngineLibraries();
        GenerateClip();
    }
};

// The first converter's row is set up and waits; the second converts a
// source of the same name, from another card, into the same folder, then the
// first runs: both files are kept, each whole. The second took the name the
// first held and wrote it, and the first cut it as it started.
TEST_F(SharedOutputFolderTest, TwoConvertersKeepEachOthersFiles)
{
    const std::string folder = EmptyFolder("shared-output");
    const std::string firstCard = EmptyFolder("card-1");
    const std::string secondCard = EmptyFolder("card-2");
    const std::string first = CopyOf(Clip, firstCard + "MVI_0001.avi");
    const std::string second = CopyOf(Clip, secondCard + "MVI_0001.avi");
    ASSERT_EQ(FormatTableEntry(Mp4Row, ftExtension), "mp4");

    VIDArarozo waiting(nullptr);
    ASSERT_EQ(AddConversionTask(waiting, ClipRow(first, folder, Mp4Row), MachineJobEnvironment(waiting)), "");
    VIDArarozo running(nullptr);
    ASSERT_EQ(AddConversionTask(running, ClipRow(second, folder, Mp4Row), MachineJobEnvironment(running)), "");
    EXPECT_EQ(OutputOf(waiting), folder + "MVI_0001_new001.mp4");
    EXPECT_EQ(OutputOf(running), folder + "MVI_0001_new002.mp4");

    RunToEnd(running);
    const std::string secondBytes = FileContent(OutputOf(running));
    RunToEnd(waiting);

    EXPECT_EQ(FileContent(OutputOf(running)), secondBytes) << "the second converter's file was written over";
    for (VIDArarozo* encoder : {&waiting, &running}) {
        SCOPED_TRACE(OutputOf(*encoder));
        EXPECT_NEAR(HeldSeconds(OutputOf(*encoder), "v:0"), 1.0, 0.05);
        EXPECT_NEAR(HeldSeconds(OutputOf(*encoder), "a:0"), 1.0, 0.05);
    }
}

// A name another program took between its choice and the row's hold on it
// (a file of the user's that appeared meanwhile) is passed over: the row
// takes the next free one and shows it, and the user's file stays as it was.
TEST_F(SharedOutputFolderTest, ANameTakenBeforeItIsHeldIsPassedOver)
{
    const std::string folder = EmptyFolder("taken-name");
    const std::string taken = folder + "clip_new001.mp4";
    const TCusOutputOptions row = ClipRow(Clip, folder, Mp4Row);
    VIDArarozo encoder(nullptr);
    TJobEnvironment environment = MachineJobEnvironment(encoder);
    // The check that finds a name free answers before the other program writes.
    const TOutputNameInUse inUse = environment.OutputNameInUse;
    environment.OutputNameInUse = [&](const std::string& name) {
        const bool used = inUse(name);
        if (!used && name == taken && !FileExists(taken))
            WriteFileContent(taken, "the user's");
        return used;
    };

    ASSERT_EQ(AddConversionTask(encoder, row, environment), "");
    EXPECT_EQ(OutputOf(encoder), folder + "clip_new002.mp4");
    RunToEnd(encoder);
    EXPECT_EQ(FileContent(taken), "the user's");
    EXPECT_NEAR(HeldSeconds(OutputOf(encoder), "v:0"), 1.0, 0.05);
}

} // namespace shared_output_folder
