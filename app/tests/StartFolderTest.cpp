/*
 * Checks how VideosFolderFrom picks a starting folder from a user-dirs file and a home folder: the
 * videos folder it names, with $HOME replaced, when that exists; otherwise home; otherwise the
 * root. Each result ends in one slash.
 */
#include "app/StartFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/tests/ProgramFolder.h"

namespace fs = std::filesystem;

class StartFolderTest : public ::testing::Test {
protected:
    // Only Videos is made, so a file naming any other folder has to fall back.
    StartFolderTest() { fs::create_directories(home + "/Videos"); }

    void WriteUserDirs(const std::string& text) { std::ofstream(userDirs) << text; }

    const std::string root = FreshTestFolder("start-folder");
    const std::string home = root + "home";
    const std::string userDirs = root + "user-dirs.dirs";
};

TEST_F(StartFolderTest, VideosFolderFromTheUserDirsFile)
{
    WriteUserDirs("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                  "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
    EXPECT_EQ(VideosFolderFrom(userDirs, home), home + "/Videos/");
    // An absolute path that already ends in a slash is not given a second one.
    WriteUserDirs("XDG_VIDEOS_DIR=\"" + home + "/Videos/\"\n");
    EXPECT_EQ(VideosFolderFrom(userDirs, home), home + "/Videos/");
}

TEST_F(StartFolderTest, FallsBackToHomeThenRoot)
{
    WriteUserDirs("XDG_VIDEOS_DIR=\"$HOME/Films\"\n"); // not there
    EXPECT_EQ(VideosFolderFrom(userDirs, home), home + "/");
    EXPECT_EQ(VideosFolderFrom(root + "no-such-file", home), home + "/");
    // The root is the result when neither the file nor the home folder exists, or when home is
    // empty.
    EXPECT_EQ(VideosFolderFrom(root + "no-such-file", root + "no-home"), "/");
    EXPECT_EQ(VideosFolderFrom(root + "no-such-file", ""), "/");
}
