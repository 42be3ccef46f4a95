#include "platform/core/HeldNames.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/TestFolders.h"

namespace held_names {

// An empty placeholder made for `path`, and its hold.
THeldName MakePlaceholder(const std::string& path)
{
    std::ofstream(path).close();
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return THeldName(path, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino));
}

// As the process is asked to end, the placeholders of the names still held
// go, and nothing else: not a placeholder let go, nor one written into since.
TEST(HeldNamesTest, TheProcessEndTakesOnlyItsOwnEmptyPlaceholders)
{
    TestFolder folder;
    THeldName held = MakePlaceholder(folder.File("held.mp4"));
    THeldName letGo = MakePlaceholder(folder.File("let-go.mp4"));
    letGo.Release();
    THeldName written = MakePlaceholder(folder.File("written.mp4"));
    std::ofstream(folder.File("written.mp4")) << "pictures";
    THeldName moved = std::move(held);

    RemoveHeldNames();

    EXPECT_FALSE(std::filesystem::exists(folder.File("held.mp4")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("let-go.mp4")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("written.mp4")));
    EXPECT_TRUE(moved.Held());
}

} // namespace held_names
