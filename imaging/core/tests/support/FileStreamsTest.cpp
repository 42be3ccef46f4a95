/*
 * These tests cover three things. A named file stream writes, reopens and reports failed opens as
 * message text. A temporary stream leaves no entry in its folder and gives only its owner read and
 * write permission. MakeTempFileName creates a private regular file and never writes through a
 * symbolic link placed at the name it draws. Each test works inside its own TestFolder. The link
 * test reseeds the shared random source so that a second call draws the same name as the first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/core/support/QkFileStreams.h"
#include "imaging/core/support/QkRandom.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Files.h"
#include "testing/TestFolders.h"

namespace {

// Returns the EFOpenError message, or "opened" when construction succeeds. The stream dies at the
// end of the try block, so the file is closed again before returning. Any other exception type
// propagates to the test.
std::string OpenErrorText(const std::string& fileName, uint16_t mode)
{
    try {
        TQkWideFileStream stream(fileName, mode);
    } catch (const EFOpenError& error) {
        return error.Message();
    }
    return "opened";
}

TEST(WideFileStream, CreatesWritesAndReopens)
{
    TestFolder folder;
    const std::string name = folder.File("data.bin");
    {
        // The inner block closes the writing stream, so the reopen below sees all five bytes.
        TQkWideFileStream stream(name, fmCreate);
        stream.WriteBuffer("hello", 5);
    }
    TQkWideFileStream stream(name, fmOpenRead | fmShareDenyNone);
    char read[5];
    stream.ReadBuffer(read, 5);
    EXPECT_EQ(std::string(read, 5), "hello");
    EXPECT_EQ(stream.Size(), 5);
    // A stream opened only for reading answers a write with 0 rather than throwing.
    EXPECT_EQ(stream.Write("x", 1), 0);
}

TEST(WideFileStream, BadModesAndMissingFilesGiveTheOpenError)
{
    TestFolder folder;
    const std::string name = folder.File("data.bin");
    {
        TQkWideFileStream create(name, fmCreate);
    }
    // Rejected modes give the same message as a failed open, ending with the system's reason text.
    EXPECT_EQ(OpenErrorText(name, 3), "Cannot open file \"" + name + "\". Invalid argument");
    EXPECT_EQ(OpenErrorText(name, 0x50), "Cannot open file \"" + name + "\". Invalid argument");
    EXPECT_EQ(OpenErrorText(name, fmOpenReadWrite | fmShareDenyNone), "opened");
    EXPECT_EQ(OpenErrorText(folder.File("missing"), fmOpenRead),
              "Cannot open file \"" + folder.File("missing") + "\". No such file or directory");
    // The failure kind follows the operation: opening a folder for reading raises the open error,
    // while creating under a missing folder raises the create error.
    EXPECT_THROW(TQkWideFileStream(folder.Path(), fmOpenRead), EFOpenError);
    EXPECT_THROW(TQkWideFileStream(folder.File("no/such/folder"), fmCreate), EFCreateError);
}

TEST(TemporaryFileStream, HasNoNameAndLeavesNothingBehind)
{
    TestFolder folder;
    {
        TQkTemporaryFileStream stream(folder.Path(), "IMG");
        stream.WriteBuffer("abc", 3);
        stream.SetPosition(0);
        char read[3];
        stream.ReadBuffer(read, 3);
        EXPECT_EQ(std::string(read, 3), "abc");
        EXPECT_EQ(folder.EntryCount(), 0u);
        // On Linux, /proc/self/fd/<handle> links to the open file, and the kernel adds "(deleted)"
        // once its name is unlinked. This shows the data lives only in the open handle.
        const std::string link = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(stream.Handle()));
        EXPECT_NE(link.find("(deleted)"), std::string::npos) << link;
        struct stat info {};
        ASSERT_EQ(fstat(stream.Handle(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(folder.EntryCount(), 0u);
}

TEST(TemporaryFileStream, AMissingFolderRaisesTheInputOutputError)
{
    TestFolder folder;
    try {
        TQkTemporaryFileStream stream(folder.File("missing"), "IMG");
        FAIL() << "created";
    } catch (const EInOutError& error) {
        // The message names the folder and the name pattern rather than a drawn name.
        EXPECT_EQ(error.Message(), "Unable to create " + folder.File("missing") + "/IMG-*.tmp");
    }
}

TEST(MakeTempFileName, CreatesAPrivateFileWithTheDrawnName)
{
    TestFolder folder;
    const std::string name = MakeTempFileName("IMG", folder.Path());
    // Only the length and the prefix are checked, since the drawn part differs from run to run.
    EXPECT_EQ(ExtractFileName(name).size(), std::string("IMG-12345678.tmp").size());
    EXPECT_EQ(ExtractFileName(name).substr(0, 4), "IMG-");
    struct stat info {};
    ASSERT_EQ(lstat(name.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(MakeTempFileName, NeverFollowsALinkPlantedAtTheDrawnName)
{
    TestFolder folder;
    // Seeding twice with the same value makes the second call draw the planted name first. The
    // call must then pick another name, without creating the link's target or replacing the link.
    SetRandSeed(1234);
    const std::string drawn = MakeTempFileName("IMG", folder.Path());
    std::filesystem::remove(drawn);
    const std::string victim = folder.File("victim");
    std::filesystem::create_symlink(victim, drawn);

    SetRandSeed(1234);
    const std::string name = MakeTempFileName("IMG", folder.Path());
    EXPECT_NE(name, drawn);
    EXPECT_FALSE(std::filesystem::exists(victim));
    EXPECT_TRUE(std::filesystem::is_symlink(drawn));
}

TEST(MakeTempFileName, AMissingFolderRaisesTheCreateError)
{
    TestFolder folder;
    EXPECT_THROW(MakeTempFileName("IMG", folder.File("missing")), EFCreateError);
}

} // namespace
