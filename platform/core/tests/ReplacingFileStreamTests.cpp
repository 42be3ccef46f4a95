#include "platform/core/Exceptions.h"
#include "platform/core/Files.h"
#include "platform/core/ReplacingFileStream.h"

#include "MessageOf.h"
#include "testing/Commands.h"
#include "testing/FileSizeLimit.h"
#include "testing/Unprivileged.h"

#include <csignal>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <set>

class ReplacingFileStreamTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::string(TEST_BINARY_DIR) + "/replacing-stream-test/" +
            testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder_);
        ForceDirectories(folder_);
    }

    // The tests that act as nobody keep their files where that user can reach them.
    void MoveToNobodysFolder()
    {
        nobodysFolder_.emplace();
        folder_ = nobodysFolder_->Path();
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

    // Writes `text` over the file and commits, or only writes; 0 when that went through, for a
    // child process to answer.
    static int Save(const std::string& fileName, const std::string& text, bool commit = true)
    {
        try {
            TReplacingFileStream stream(fileName);
            stream.WriteBuffer(text.data(), int64_t(text.size()));
            if (commit)
                stream.Commit();
            return 0;
        } catch (const Exception&) {
            return 1;
        }
    }

    static struct stat StatOf(const std::string& fileName)
    {
        struct stat info {};
        EXPECT_EQ(::lstat(fileName.c_str(), &info), 0) << fileName;
        return info;
    }

    std::string folder_;

private:
    std::optional<TNobodysFolder> nobodysFolder_;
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

// A process killed while it writes, before its stream can remove anything, leaves no name beside
// the file it was replacing.
TEST_F(ReplacingFileStreamTest, AWriterKilledOnTheWayLeavesNothingBehind)
{
    WriteFile(Path("kept.txt"), "kept");
    EXPECT_EXIT(
        {
            TReplacingFileStream stream(Path("kept.txt"));
            stream.WriteBuffer("half", 4);
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(Contents(Path("kept.txt")), "kept");
    EXPECT_EQ(Entries(), std::set<std::string>{"kept.txt"});
}

namespace replacing_stream_mounts {

// Answers what `work` returns (0 to 125) in a child process that sees a /proc with nothing in it,
// as in a container or a chroot without one; -1 when the child cannot have its own mounts.
int WithoutProc(const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const bool ownMounts = ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
        ::_exit(ownMounts ? work() : 126);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 126)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace replacing_stream_mounts

// The new file is named through /proc: where there is none, the save still replaces the file,
// keeping its permissions, and leaves nothing beside it.
TEST_F(ReplacingFileStreamTest, WithoutProcASaveStillReplacesTheFileAndLeavesNothingBehind)
{
    using namespace replacing_stream_mounts;
    WriteFile(Path("old.txt"), "the old contents");
    ::chmod(Path("old.txt").c_str(), 0640);
    const int result = WithoutProc([&] {
        if (Save(Path("old.txt"), "new") != 0)
            return 1;
        return Contents(Path("old.txt")) == "new" && (StatOf(Path("old.txt")).st_mode & 07777) == 0640 &&
                Entries() == std::set<std::string>{"old.txt"}
            ? 0
            : 2;
    });
    if (result < 0)
        GTEST_SKIP() << "this process cannot have mounts of its own";
    EXPECT_EQ(result, 0);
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

// The temporary beside a target must fit wherever the target's name does: 250 bytes, in ASCII and
// in Chinese (83 characters of 3 bytes and one more byte), new and over an existing file.
TEST_F(ReplacingFileStreamTest, NamesAsLongAsTheFileSystemTakesAreSaved)
{
    std::string chinese;
    for (int i = 0; i < 83; ++i)
        chinese += "\xE5\x9B\xBE"; // 图
    for (const std::string& name : {std::string(250, 'a'), chinese + "x"}) {
        ASSERT_EQ(name.size(), 250u);
        ASSERT_EQ(Save(Path(name), "first"), 0);
        EXPECT_EQ(Contents(Path(name)), "first");
        ASSERT_EQ(Save(Path(name), "second"), 0);
        EXPECT_EQ(Contents(Path(name)), "second");
        EXPECT_EQ(Entries(), std::set<std::string>{name});
        ::unlink(Path(name).c_str());
    }
}

// A hard link is written in place: every name of the file sees the new contents. What fails before
// the commit still leaves it as it was.
TEST_F(ReplacingFileStreamTest, AHardLinkStaysOneFile)
{
    WriteFile(Path("one.txt"), "the old contents");
    ASSERT_EQ(::link(Path("one.txt").c_str(), Path("two.txt").c_str()), 0);
    EXPECT_EQ(Save(Path("two.txt"), "uncommitted", false), 0);
    {
        const TFileSizeLimit fullDisk(4);
        EXPECT_EQ(Save(Path("two.txt"), "too long for the disk"), 1);
    }
    EXPECT_EQ(Contents(Path("one.txt")), "the old contents");
    ASSERT_EQ(Save(Path("two.txt"), "new"), 0);
    EXPECT_EQ(Contents(Path("one.txt")), "new");
    EXPECT_EQ(StatOf(Path("one.txt")).st_ino, StatOf(Path("two.txt")).st_ino);
    EXPECT_EQ(StatOf(Path("one.txt")).st_nlink, 2u);
    EXPECT_EQ(Entries(), (std::set<std::string>{"one.txt", "two.txt"}));
}

TEST_F(ReplacingFileStreamTest, ALoopOfLinksIsRefusedAndLeftAsItWas)
{
    ASSERT_EQ(::symlink("second.txt", Path("first.txt").c_str()), 0);
    ASSERT_EQ(::symlink("first.txt", Path("second.txt").c_str()), 0);
    EXPECT_EQ(MessageOf<EFCreateError>([&] { TReplacingFileStream stream(Path("first.txt")); }),
              "Cannot create file \"" + Path("first.txt") + "\". Too many levels of symbolic links");
    EXPECT_EQ(Entries(), (std::set<std::string>{"first.txt", "second.txt"}));
    for (const char* name : {"first.txt", "second.txt"}) {
        EXPECT_TRUE(S_ISLNK(StatOf(Path(name)).st_mode)) << name;
        EXPECT_EQ(std::filesystem::read_symlink(Path(name)).string(),
                  std::string(name) == "first.txt" ? "second.txt" : "first.txt");
    }
}

// A user who may write a file but not change its folder (a locked folder, another user's file in
// a sticky one) writes it in place, as other programs do; the folder gains nothing and the file
// keeps its owner. A write that is not committed leaves it as it was.
TEST_F(ReplacingFileStreamTest, AWritableFileInAFolderTheUserCannotChangeIsWrittenInPlace)
{
    if (!CanActAsNobody())
        GTEST_SKIP() << "needs root to act as another user";
    MoveToNobodysFolder();
    for (const mode_t folderMode : {mode_t(0755), mode_t(01777)}) {
        const std::string folder = Path(folderMode == 0755 ? "locked" : "sticky");
        ForceDirectories(folder);
        ASSERT_EQ(::chmod(folder.c_str(), folderMode), 0);
        const std::string file = folder + "/picture.txt";
        WriteFile(file, "the old contents");
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        EXPECT_EQ(RunAsNobody({}, [&] { return Save(file, "uncommitted", false); }), 0);
        EXPECT_EQ(Contents(file), "the old contents");
        EXPECT_EQ(RunAsNobody({}, [&] { return Save(file, "new"); }), 0) << folder;
        EXPECT_EQ(Contents(file), "new");
        EXPECT_EQ(StatOf(file).st_uid, 0u);
        EXPECT_EQ(std::filesystem::directory_iterator(folder)->path().filename(), "picture.txt");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    }
}

namespace replacing_stream_attributes {

// The ACL as getfacl lists it, without the header that names the file.
std::string AclOf(const std::string& fileName)
{
    return CommandOutput("getfacl --absolute-names --omit-header --numeric '" + fileName + "'");
}

std::string AttributeOf(const std::string& fileName, const char* name)
{
    std::string value(256, '\0');
    const ssize_t size = ::getxattr(fileName.c_str(), name, value.data(), value.size());
    value.resize(size < 0 ? 0 : size_t(size));
    return value;
}

constexpr char OriginAttribute[] = "user.xdg.origin.url";
constexpr char Origin[] = "https://example.org/picture.jpg";

} // namespace replacing_stream_attributes

// A file shared through an ACL (a named user, the group held back by the mask) and marked with an
// attribute, as a browser marks a download, stays so; so does one that lacks the ACL its folder
// would give a new file.
TEST_F(ReplacingFileStreamTest, AFileKeepsItsAclAndAttributes)
{
    using namespace replacing_stream_attributes;
    const std::string shared = Path("shared.jpg");
    WriteFile(shared, "the old contents");
    ASSERT_EQ(::chown(shared.c_str(), 0, 4321), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0640), 0);
    if (!RunTool("setfacl -m u:1:rw '" + shared + "'") ||
        ::setxattr(shared.c_str(), OriginAttribute, Origin, sizeof Origin - 1, 0) != 0)
        GTEST_SKIP() << "the build tree's file system keeps no ACL or no user attributes";
    const std::string acl = AclOf(shared);
    ASSERT_NE(acl.find("user:1:rw-"), std::string::npos);
    ASSERT_EQ(StatOf(shared).st_mode & 07777, 0660u) << "the mask shows as the group's bits";
    ASSERT_EQ(Save(shared, "new"), 0);
    EXPECT_EQ(Contents(shared), "new");
    EXPECT_EQ(AclOf(shared), acl);
    EXPECT_EQ(AttributeOf(shared, OriginAttribute), Origin);
    EXPECT_EQ(StatOf(shared).st_mode & 07777, 0660u);
    EXPECT_EQ(StatOf(shared).st_gid, 4321u);

    ForceDirectories(Path("inheriting"));
    ASSERT_TRUE(RunTool("setfacl -d -m u:1:rw '" + Path("inheriting") + "'"));
    const std::string plain = Path("inheriting/plain.jpg");
    WriteFile(plain, "the old contents");
    ASSERT_TRUE(RunTool("setfacl -b '" + plain + "'"));
    ::chmod(plain.c_str(), 0600);
    ASSERT_EQ(Save(plain, "new"), 0);
    EXPECT_EQ(AclOf(plain), "user::rw-\ngroup::---\nother::---\n\n");
    EXPECT_EQ(StatOf(plain).st_mode & 07777, 0600u);
    EXPECT_EQ(Entries(), (std::set<std::string>{"shared.jpg", "inheriting"}));
}

// A user outside the file's group (one whom the permissions for all, or an ACL entry, let write)
// could not make the new file the group's: the file is written in place and keeps its owner,
// group, permissions and ACL.
TEST_F(ReplacingFileStreamTest, AFileTheNewOneCannotStandForIsWrittenInPlace)
{
    using namespace replacing_stream_attributes;
    if (!CanActAsNobody())
        GTEST_SKIP() << "needs root to act as another user";
    MoveToNobodysFolder();
    ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
    WriteFile(Path("group.txt"), "the old contents");
    ASSERT_EQ(::chown(Path("group.txt").c_str(), 0, 4321), 0);
    ASSERT_EQ(::chmod(Path("group.txt").c_str(), 0666), 0);
    WriteFile(Path("acl.txt"), "the old contents");
    ASSERT_EQ(::chmod(Path("acl.txt").c_str(), 0644), 0);
    if (!RunTool("setfacl -m u:" + std::to_string(NobodyUser) + ":rw '" + Path("acl.txt") + "'"))
        GTEST_SKIP() << "the temporary folder's file system keeps no ACL";
    const std::string acl = AclOf(Path("acl.txt"));
    for (const char* name : {"group.txt", "acl.txt"}) {
        const struct stat before = StatOf(Path(name));
        EXPECT_EQ(RunAsNobody({}, [&] { return Save(Path(name), "new"); }), 0) << name;
        EXPECT_EQ(Contents(Path(name)), "new") << name;
        const struct stat after = StatOf(Path(name));
        EXPECT_EQ(after.st_ino, before.st_ino) << name;
        EXPECT_EQ(after.st_uid, 0u) << name;
        EXPECT_EQ(after.st_gid, before.st_gid) << name;
        EXPECT_EQ(after.st_mode, before.st_mode) << name;
    }
    EXPECT_EQ(AclOf(Path("acl.txt")), acl);
    EXPECT_EQ(Entries(), (std::set<std::string>{"group.txt", "acl.txt"}));
}

// A picture of one user that another may write, through an ACL entry or through the group bits of
// a team's setgid folder, stays hers when he saves it: owner, group, permissions and ACL, so that
// she can still write it and set its permissions. The new file could not be given her as owner: it
// is written in place.
TEST_F(ReplacingFileStreamTest, AFileSharedWithAnotherUserKeepsItsOwner)
{
    using namespace replacing_stream_attributes;
    if (!CanActAsNobody())
        GTEST_SKIP() << "needs root to act as other users";
    MoveToNobodysFolder();
    constexpr gid_t team = 4321;
    ASSERT_EQ(::chown(folder_.c_str(), OrdinaryUser, team), 0);
    ASSERT_EQ(::chmod(folder_.c_str(), 02775), 0);
    const struct {
        const char* Name;
        mode_t Mode;
        bool SharedThroughAcl;
    } files[] = {{"team-0664.jpg", 0664, false}, {"team-0660.jpg", 0660, false}, {"acl-0640.jpg", 0640, true}};
    std::set<std::string> names;
    for (const auto& shared : files) {
        SCOPED_TRACE(shared.Name);
        const std::string file = Path(shared.Name);
        WriteFile(file, "the old contents");
        ASSERT_EQ(::chown(file.c_str(), OrdinaryUser, team), 0);
        ASSERT_EQ(::chmod(file.c_str(), shared.Mode), 0);
        if (shared.SharedThroughAcl && !RunTool("setfacl -m u:" + std::to_string(NobodyUser) + ":rw '" + file + "'")) {
            std::cout << "the temporary folder's file system keeps no ACL: " << shared.Name << " is left out\n";
            ::unlink(file.c_str());
            continue;
        }
        names.insert(shared.Name);
        const struct stat before = StatOf(file);
        const std::string acl = AclOf(file);
        EXPECT_EQ(RunAsNobody({team}, [&] { return Save(file, "his"); }), 0);
        EXPECT_EQ(Contents(file), "his");
        const struct stat after = StatOf(file);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, OrdinaryUser);
        EXPECT_EQ(after.st_gid, team);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(AclOf(file), acl);
        EXPECT_EQ(RunAsUser(OrdinaryUser, OrdinaryGroup, {team},
                            [&] {
                                return Save(file, "hers") == 0 && ::chmod(file.c_str(), before.st_mode & 07777) == 0
                                    ? 0
                                    : 1;
                            }),
                  0);
        EXPECT_EQ(Contents(file), "hers");
        EXPECT_EQ(StatOf(file).st_uid, OrdinaryUser);
        EXPECT_EQ(AclOf(file), acl);
    }
    EXPECT_EQ(Entries(), names);
}
