#include "platform/core/Exceptions.h"
#include "platform/core/Files.h"
#include "platform/core/ReplacingFileStream.h"

#include "MessageOf.h"
#include "testing/FileSizeLimit.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

class ReplacingFileStreamTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::string(TEST_BINARY_DIR) + "/replacing-stream-test/" +
            testing::UnitTest::GetInstance()->current_test_info()->name();
        ForceDirectories(folder_);
        for (const std::string& name : Entries())
            ::unlink((folder_ + "/" + name).c_str());
    }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        DIR* dir = ::opendir(folder_.c_str());
        while (dirent* entry = dir ? ::readdir(dir) : nullptr)
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.insert(entry->d_name);
        if (dir)
            ::closedir(dir);
        return names;
    }

    static std::string Contents(const std::string& fileName)
    {
        TMemoryStream memory;
        memory.LoadFromFile(fileName);
        return std::string(static_cast<const char*>(memory.Memory()), size_t(memory.Size()));
    }

    static void WriteFile(const std::string& fileName, const std::string& text)
    {
        TFileStream(fileName, fmCreate).WriteBuffer(text.data(), int64_t(text.size()));
    }

    std::string folder_;
};

TEST_F(ReplacingFileStreamTest, CommitReplacesTheTargetAndKeepsItsPermissions)
{
    WriteFile(Path("old.txt"), "the old contents, longer than the new");
    ::chmod(Path("old.txt").c_str(), 0640);
    {
        TReplacingFileStream stream(Path("old.txt"));
        stream.WriteBuffer("new", 3);
        EXPECT_EQ(Contents(Path("old.txt")), "the old contents, longer than the new");
        stream.Commit();
    }
    EXPECT_EQ(Contents(Path("old.txt")), "new");
    struct stat info;
    ASSERT_EQ(::stat(Path("old.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    TReplacingFileStream fresh(Path("fresh.txt"));
    fresh.WriteBuffer("fresh", 5);
    fresh.Commit();
    EXPECT_EQ(Contents(Path("fresh.txt")), "fresh");
    EXPECT_EQ(Entries(), (std::set<std::string>{"old.txt", "fresh.txt"}));
}

// A writer that fails part-way unwinds through the stream without a commit.
TEST_F(ReplacingFileStreamTest, AnUncommittedWriteLeavesTheOldFileAndCreatesNone)
{
    WriteFile(Path("kept.txt"), "kept");
    EXPECT_THROW(
        {
            TReplacingFileStream stream(Path("kept.txt"));
            stream.WriteBuffer("half", 4);
            throw EWriteError("Stream write error");
        },
        EWriteError);
    {
        TReplacingFileStream stream(Path("never.txt"));
        stream.WriteBuffer("half", 4);
    }
    EXPECT_EQ(Contents(Path("kept.txt")), "kept");
    EXPECT_EQ(Entries(), std::set<std::string>{"kept.txt"});
}

// A full disk shows as a short write; a writer that goes on to commit (as one behind a C library's
// callback may) still leaves the old file, and learns why.
TEST_F(ReplacingFileStreamTest, AShortWriteKeepsTheCommitFromReplacingTheTarget)
{
    WriteFile(Path("kept.txt"), "kept");
    {
        const TFileSizeLimit fullDisk(6);
        TReplacingFileStream stream(Path("kept.txt"));
        EXPECT_EQ(stream.WriteFailure(), "");
        EXPECT_EQ(stream.Write("too long", 8), 6);
        EXPECT_EQ(stream.Write("!", 1), 0);
        EXPECT_EQ(stream.WriteFailure(), "Cannot write file \"" + Path("kept.txt") + "\". File too large");
        EXPECT_EQ(MessageOf<EWriteError>([&] { stream.Commit(); }),
                  "Cannot write file \"" + Path("kept.txt") + "\". File too large");
    }
    EXPECT_EQ(Contents(Path("kept.txt")), "kept");
    EXPECT_EQ(Entries(), std::set<std::string>{"kept.txt"});
}

TEST_F(ReplacingFileStreamTest, LinksKeepPointingAtTheNewContents)
{
    WriteFile(Path("real.txt"), "old");
    ASSERT_EQ(::symlink("real.txt", Path("link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("missing.txt", Path("dangling.txt").c_str()), 0);
    for (const char* name : {"link.txt", "dangling.txt"}) {
        TReplacingFileStream stream(Path(name));
        stream.WriteBuffer("new", 3);
        stream.Commit();
    }
    struct stat info;
    ASSERT_EQ(::lstat(Path("link.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::lstat(Path("dangling.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(Contents(Path("real.txt")), "new");
    EXPECT_EQ(Contents(Path("missing.txt")), "new");
}

TEST_F(ReplacingFileStreamTest, TargetsThatCannotBeReplacedAreRefusedUntouched)
{
    ForceDirectories(Path("folder"));
    const struct {
        std::string fileName;
        std::string message;
    } cases[] = {
        {Path("folder"), "Cannot create file \"" + Path("folder") + "\". Is a directory"},
        {"/dev/null", "Cannot create file \"/dev/null\". Not a regular file"},
        {Path("no-such-folder/file.txt"),
         "Cannot create file \"" + Path("no-such-folder/file.txt") + "\". No such file or directory"},
        {"", "Cannot create file \"\". No such file or directory"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageOf<EFCreateError>([&] { TReplacingFileStream stream(c.fileName); }), c.message) << c.fileName;
    EXPECT_EQ(Entries(), std::set<std::string>{"folder"});
}
