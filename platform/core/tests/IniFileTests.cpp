/*
 * Tests TIniFile against real files, each test on its own file in a folder under the build tree.
 * It covers how lines, sections, quotes and names are read, the typed reads, and listing. It also
 * covers writes that rewrite the file around its other lines. A failed write leaves the file byte
 * for byte as it was, and reads afterwards still give the old value. The last tests write through
 * links, in folders the user cannot change, and to another user's file.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/Files.h"
#include "platform/core/IniFile.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

#include "StringListItems.h"
#include "testing/FileSizeLimit.h"
#include "testing/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

class IniFileTest : public testing::Test {
protected:
    // Removes any file left by an earlier run, so each test starts with none. The missing-file
    // test and the check that a refused write creates no file rely on this.
    void SetUp() override
    {
        ForceDirectories(folder_);
        DeleteFile(name_);
    }

    void WriteText(const std::string& text) { TStringStream(text).SaveToFile(name_); }

    std::string ReadText()
    {
        TStringStream content;
        content.LoadFromFile(name_);
        return content.DataString();
    }

    std::string folder_ = std::string(TEST_BINARY_DIR) + "/ini-test/";
    // One file per test, named after it, so no test reads another's file.
    std::string name_ = folder_ + testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
};

TEST_F(IniFileTest, ReadingFollowsTheProfileRules)
{
    // Lines before the first section, and lines starting with ';', are never found. Names and
    // values are trimmed, and names match in any case. A value in matching double or single quotes
    // loses them but keeps its inner spaces; a lone quote stays. Of two keys or two sections with
    // one name, the first wins.
    WriteText("top=ignored\n"
              "; comment=no\n"
              "  [ Messages ]  \n"
              "  Hello  =  Hi there  \n"
              "Quoted=\"  kept  \"\n"
              "Single='x'\n"
              "Half=\"x\n"
              "Empty=\n"
              "hello=second\n"
              ";Hidden=1\n"
              "[messages]\n"
              "Other=from duplicate section\n"
              "[Main]\r\n");
    TIniFile ini(name_);
    const struct {
        const char* section;
        const char* ident;
        const char* expected;
    } cases[] = {
        {"MESSAGES", "hello", "Hi there"},  {"Messages", " Hello ", "Hi there"}, {"Messages", "Quoted", "  kept  "},
        {"Messages", "Single", "x"},        {"Messages", "Half", "\"x"},         {"Messages", "Empty", ""},
        {"Messages", ";Hidden", "default"}, {"Messages", "Other", "default"},    {"", "top", "default"},
        {"Main", "Hello", "default"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.ident, "default"), c.expected) << c.section << "/" << c.ident;
}

TEST_F(IniFileTest, TypedReads)
{
    // ReadInteger takes decimal or a $ or 0x hexadecimal prefix, and gives the default for
    // trailing text such as 12a. ReadFloat needs a '.', so 2,5 gives the default.
    WriteText("[N]\nDec=-12\nHex=$1F\nCHex=0x10\nBad=12a\nOne=1\nZero=0\nWord=True\nF=2.5\nFBad=2,5\n");
    TIniFile ini(name_);
    EXPECT_EQ(ini.ReadInteger("N", "Dec", 0), -12);
    EXPECT_EQ(ini.ReadInteger("N", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("N", "CHex", 0), 16);
    EXPECT_EQ(ini.ReadInteger("N", "Bad", 7), 7);
    EXPECT_EQ(ini.ReadInteger("N", "Missing", 7), 7);
    EXPECT_TRUE(ini.ReadBool("N", "One", false));
    EXPECT_FALSE(ini.ReadBool("N", "Zero", true));
    EXPECT_FALSE(ini.ReadBool("N", "Word", false)); // text is not a number: the default
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "F", 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "FBad", 1), 1);
}

TEST_F(IniFileTest, ListingSectionsAndKeys)
{
    WriteText("[A]\nk1=1\nK2 = \"two\"\n[b]\n[B]\nx=1\n[C]\n;only=comment\n");
    TIniFile ini(name_);
    TStringList list;
    // The stale item shows that each Read call clears the list before filling it.
    list.Add("stale");
    ini.ReadSections(list);
    // [b] and [B] are listed once, under the first spelling. C is listed although it holds only a
    // comment.
    EXPECT_EQ(Items(list), (std::vector<std::string>{"A", "b", "C"}));
    ini.ReadSection("a", list);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"k1", "K2"}));
    ini.ReadSectionValues("A", list);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"k1=1", "K2=two"}));
    EXPECT_TRUE(ini.SectionExists("a"));
    EXPECT_FALSE(ini.SectionExists("B")); // the first [b] has no keys
    // SectionExists asks for a section holding a key, so C, listed above, does not count.
    EXPECT_FALSE(ini.SectionExists("C"));
    EXPECT_TRUE(ini.ValueExists("A", "k2"));
    EXPECT_FALSE(ini.ValueExists("A", "k3"));
}

// Names fold like the rest of the profile rules (accented Latin-1 letters
// too), a key written twice lists twice with the first one's value, and the
// look-ups stay right after each rewrite moves the lines.
TEST_F(IniFileTest, NamesFoldAndLookUpsFollowEveryRewrite)
{
    WriteText("[\xC3\x84rger]\nK=1\nk=2\n[Zw\xC3\xB6lf]\nA=x\n");
    TIniFile ini(name_);
    TStringList list;
    ini.ReadSectionValues("\xC3\xA4RGER", list);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"K=1", "k=1"}));
    EXPECT_EQ(ini.ReadString("ZW\xC3\x96LF", "a", ""), "x");
    ini.WriteString("\xC3\xA4rger", "New", "3");
    ini.EraseSection("\xC3\x84RGER");
    ini.WriteString("Zw\xC3\xB6lf", "B", "y");
    EXPECT_EQ(ini.ReadString("Zw\xC3\xB6lf", "A", ""), "x");
    EXPECT_EQ(ini.ReadString("Zw\xC3\xB6lf", "b", ""), "y");
    EXPECT_FALSE(ini.SectionExists("\xC3\x84rger"));
    ini.ReadSections(list);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"Zw\xC3\xB6lf"}));
}

TEST_F(IniFileTest, WritingRewritesTheFileInPlace)
{
    WriteText("; settings\r\n[LANGUAGE]\r\nDefault=English\r\n\r\n[Other]\r\nx=1\r\n");
    TIniFile ini(name_);
    // A rewritten key takes the spelling given to WriteString, while the header keeps the file's.
    // A new key goes after the section's last key, before its blank line. A new section goes at
    // the end, after a blank line. Lines end in \r\n, as in the file, and WriteBool writes 1.
    ini.WriteString("language", "DEFAULT", "Deutsch");
    ini.WriteString("Language", "Extra", " padded ");
    ini.WriteInteger("New", "Count", -3);
    ini.WriteBool("New", "Flag", true);
    EXPECT_EQ(ReadText(),
              "; settings\r\n[LANGUAGE]\r\nDEFAULT=Deutsch\r\nExtra= padded \r\n\r\n[Other]\r\nx=1\r\n"
              "\r\n[New]\r\nCount=-3\r\nFlag=1\r\n");
    // Written with its spaces, the value reads back trimmed.
    EXPECT_EQ(ini.ReadString("Language", "Extra", ""), "padded");
    ini.DeleteKey("Other", "X");
    // DeleteKey leaves [Other] without keys. EraseSection takes the header, its keys and the blank
    // line after them.
    ini.EraseSection("language");
    EXPECT_EQ(ReadText(), "; settings\r\n[Other]\r\n\r\n[New]\r\nCount=-3\r\nFlag=1\r\n");
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndIsCreatedOnWrite)
{
    TIniFile ini(name_);
    EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.Count(), 0);
    ini.WriteString("S", "K", "v");
    // With no file to follow, lines end in \n.
    EXPECT_EQ(ReadText(), "[S]\nK=v\n");
}

TEST_F(IniFileTest, SeesChangesMadeByOthersAndKeepsTheByteOrderMark)
{
    WriteText("\xEF\xBB\xBF[S]\nK=1\n");
    // The first TIniFile reads the value the second one wrote. The rewrite keeps the UTF-8 byte
    // order mark at the start.
    TIniFile first(name_), second(name_);
    EXPECT_EQ(first.ReadString("S", "K", ""), "1");
    second.WriteString("S", "K", "22");
    EXPECT_EQ(first.ReadString("S", "K", ""), "22");
    EXPECT_EQ(ReadText(), "\xEF\xBB\xBF[S]\nK=22\n");
}

TEST_F(IniFileTest, FailedWriteRaisesAndChangesNothing)
{
    TIniFile ini(folder_ + "no-such-folder/Options.ini");
    EXPECT_THROW(ini.WriteString("S", "K", "v"), EFCreateError);
    // The failed write left no value behind, so the read gives the default.
    EXPECT_EQ(ini.ReadString("S", "K", "none"), "none");
    TIniFile directory(folder_);
    EXPECT_THROW(directory.WriteString("S", "K", "v"), EFCreateError);
    const std::string pipe = folder_ + "pipe.ini";
    DeleteFile(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TIniFile special(pipe); // neither read (which would block) nor replaced
    EXPECT_EQ(special.ReadString("S", "K", "none"), "none");
    EXPECT_THROW(special.WriteString("S", "K", "v"), EFCreateError);
    DeleteFile(pipe);
    TIniFile good(name_);
    // A value holding line breaks is refused with EInvalidArgument, and no file is made.
    EXPECT_THROW(good.WriteString("S", "K", "one\n[Other]\nx=2"), EInvalidArgument);
    EXPECT_FALSE(FileExists(name_));
}

// A full disk fails the write part-way: the file stays byte for byte as it was, and the next write
// that fits goes through the same way, through a link as well.
TEST_F(IniFileTest, AWriteOnAFullDiskLeavesTheFileAsItWas)
{
    const std::string old = "[LANGUAGE]\r\nDefault=1\r\n";
    WriteText(old);
    const std::string link = folder_ + "link-to-" + ExtractFileName(name_);
    DeleteFile(link);
    ASSERT_EQ(::symlink(ExtractFileName(name_).c_str(), link.c_str()), 0);
    TIniFile ini(link);
    {
        // The limit keeps the new file one byte under the old size. Both the rewrite and the added
        // key fail part-way.
        const TFileSizeLimit fullDisk(old.size() - 1);
        EXPECT_THROW(ini.WriteString("LANGUAGE", "Default", "6"), EWriteError);
        EXPECT_THROW(ini.WriteString("LANGUAGE", "Added", "1"), EWriteError);
    }
    EXPECT_EQ(ReadText(), old);
    // After both failures the read gives the value still on disk.
    EXPECT_EQ(ini.ReadString("LANGUAGE", "Default", ""), "1");
    ini.WriteString("LANGUAGE", "Default", "6");
    EXPECT_EQ(ReadText(), "[LANGUAGE]\r\nDefault=6\r\n");
    struct stat info;
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    // The link is still a link: the write went to the file it names.
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    DeleteFile(link);
}

// A settings file with a second name stays one file, one the user may write in a folder the user
// cannot change is written all the same, and another user's file shared through the group stays
// hers.
TEST_F(IniFileTest, AHardLinkedLockedInOrSharedFileIsWrittenInPlace)
{
    WriteText("[S]\nK=1\n");
    const std::string link = folder_ + "second-name.ini";
    DeleteFile(link);
    ASSERT_EQ(::link(name_.c_str(), link.c_str()), 0);
    // Written through its second name, the file changes under its first.
    TIniFile(link).WriteString("S", "K", "2");
    EXPECT_EQ(ReadText(), "[S]\nK=2\n");
    DeleteFile(link);
    if (!CanActAsNobody())
        GTEST_SKIP() << "needs root to act as another user";
    const TNobodysFolder nobodys;
    const std::string locked = nobodys.Path() + "/locked/";
    ForceDirectories(locked);
    TStringStream("[S]\nK=1\n").SaveToFile(locked + "Options.ini");
    ASSERT_EQ(::chmod((locked + "Options.ini").c_str(), 0666), 0);
    EXPECT_EQ(RunAsNobody({},
                          [&] {
                              TIniFile(locked + "Options.ini").WriteString("S", "K", "3");
                              return 0;
                          }),
              0);
    TStringStream written;
    written.LoadFromFile(locked + "Options.ini");
    EXPECT_EQ(written.DataString(), "[S]\nK=3\n");

    // Team is given to RunAsNobody as an extra group, so nobody may write the 0664 file through
    // its group bits.
    constexpr gid_t team = 4321;
    const std::string shared = nobodys.Path() + "/shared/";
    ForceDirectories(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    TStringStream("[S]\nK=1\n").SaveToFile(shared + "Options.ini");
    ASSERT_EQ(::chown((shared + "Options.ini").c_str(), OrdinaryUser, team), 0);
    ASSERT_EQ(::chmod((shared + "Options.ini").c_str(), 0664), 0);
    EXPECT_EQ(RunAsNobody({team},
                          [&] {
                              TIniFile(shared + "Options.ini").WriteString("S", "K", "4");
                              return 0;
                          }),
              0);
    written.LoadFromFile(shared + "Options.ini");
    EXPECT_EQ(written.DataString(), "[S]\nK=4\n");
    struct stat info;
    ASSERT_EQ(::stat((shared + "Options.ini").c_str(), &info), 0);
    // The owner, group and permission bits stay as they were set above.
    EXPECT_EQ(info.st_uid, OrdinaryUser);
    EXPECT_EQ(info.st_gid, team);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
}

} // namespace
