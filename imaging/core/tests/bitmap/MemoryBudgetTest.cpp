#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/BrelvixProc.h"
#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkCgroup.h"
#include "imaging/core/bitmap/QkPixelBudget.h"
#include "imaging/core/tests/QkBitmapTestSupport.h"
#include "imaging/core/transform/QkResample.h"
#include "testing/TestFolders.h"

// Unity builds join test files: a named namespace keeps these helpers apart.
namespace memory_budget {

constexpr int64_t Unlimited = std::numeric_limits<int64_t>::max();

// Writes the files of a made-up cgroup file system into the folder: each
// entry is a path below it and the file's first line.
void WriteTree(const TestFolder& folder, const std::vector<std::pair<std::string, std::string>>& files)
{
    for (const auto& [path, text] : files) {
        const std::filesystem::path file = folder.File(path);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    }
}

TEST(CgroupMemoryLimit, IsTheTightestOfTheProcessCgroupAndThoseAboveIt)
{
    struct Case {
        const char* Name;
        const char* Membership;
        std::vector<std::pair<std::string, std::string>> Files;
        int64_t Limit;
    };
    const std::vector<Case> cases = {
        {"v2, a parent's limit below the own one",
         "0::/box/run\n",
         {{"box/memory.max", "300000000"}, {"box/run/memory.max", "400000000"}},
         300000000},
        {"v2, no number anywhere",
         "0::/box/run\n",
         {{"box/memory.max", "max"}, {"box/run/memory.max", "max"}},
         Unlimited},
        {"v1 beside an empty v2 hierarchy",
         "9:name=systemd:/\n4:memory:/sessions/one\n0::/\n",
         {{"memory/memory.limit_in_bytes", "9223372036854771712"},
          {"memory/sessions/memory.limit_in_bytes", "9223372036854771712"},
          {"memory/sessions/one/memory.limit_in_bytes", "419430400"}},
         419430400},
        {"v1 in a container that sees its own cgroup at the top",
         "12:cpu,memory:/docker/4f2a\n",
         {{"memory/memory.limit_in_bytes", "314572800"}},
         314572800},
        {"no cgroup", "", {}, Unlimited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TestFolder root;
        WriteTree(root, c.Files);
        EXPECT_EQ(CgroupMemoryLimit(c.Membership, root.Path()), c.Limit);
    }
}

// A cgroup file is read from the folder the memory limit is read from: the
// process's own, or the top in a container that sees its cgroup there.
TEST(ReadCgroupFile, FindsTheFolderTheMemoryLimitIsReadFrom)
{
    struct Case {
        const char* Name;
        const char* Membership;
        std::string Quota;
    };
    const std::vector<Case> cases = {
        {"own folder", "0::/box/run\n", "50000 100000"},
        {"container", "0::/docker/4f2a\n", "200000 100000"},
        {"no cgroup v2", "4:memory:/box/run\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TestFolder root;
        WriteTree(root, {{"cpu.max", "200000 100000"}, {"box/run/cpu.max", "50000 100000"}});
        EXPECT_EQ(ReadCgroupFile("cpu.max", c.Membership, root.Path()), c.Quota);
    }
}

// The pixel budget and the bitmap threshold are the test's; temporary files
// go to a test folder.
class MemoryBudgetTest : public ::testing::Test {
protected:
    MemoryBudgetTest()
    {
        TemporaryDirectory = folder.Path();
        MemoryThresholdOverride = int64_t(1) << 40;
    }
    ~MemoryBudgetTest() override
    {
        SetPixelMemoryBudget(-1);
        MemoryThresholdOverride = -1;
        TemporaryDirectory.clear();
    }
    // Room for `bytes` more than the process's bitmaps hold now.
    static void AllowMore(int64_t bytes) { SetPixelMemoryBudget(PixelMemoryHeld() + bytes); }

    TestFolder folder;
};

// 3 MB of pixels each.
constexpr int32_t Side = 1000;

TEST_F(MemoryBudgetTest, BitmapsAliveTogetherGoToFilesPastTheBudget)
{
    AllowMore(5000000);
    const int64_t before = PixelMemoryHeld();
    auto first = std::make_unique<TQkBitmap>(Side, Side, qk24RGB);
    EXPECT_EQ(first->Location(), qkMemory);
    TQkBitmap second(Side, Side, qk24RGB);
    EXPECT_EQ(second.Location(), qkFile) << "together they pass the budget";
    EXPECT_LE(PixelMemoryHeld(), before + 5000000);
    FillPattern(second);
    TQkBitmap copy(Side, Side, qk24RGB);
    EXPECT_EQ(copy.Location(), qkFile);
    copy.Assign(&second);
    EXPECT_EQ(RowBytes(copy), RowBytes(second));

    first.reset();
    EXPECT_EQ(PixelMemoryHeld(), before);
    TQkBitmap third(Side, Side, qk24RGB);
    EXPECT_EQ(third.Location(), qkMemory) << "the first gave its memory back";
}

TEST_F(MemoryBudgetTest, WithoutRoomOrATemporaryFileAnAllocationIsRefused)
{
    AllowMore(5000000);
    const TQkBitmap first(Side, Side, qk24RGB);
    const int64_t held = PixelMemoryHeld();
    TemporaryDirectory = folder.File("missing");
    TQkBitmap refused;
    EXPECT_FALSE(refused.Allocate(Side, Side, qk24RGB));
    EXPECT_TRUE(refused.IsEmpty());
    EXPECT_EQ(PixelMemoryHeld(), held);
}

// A resample whose result does not fit beside its source writes it into a
// file through the file's mapping, on several workers, and gives the bytes
// a result in memory has; where no file can be had, the operation says why
// and leaves the image as it was.
TEST_F(MemoryBudgetTest, AResultPastTheBudgetIsMadeInAFileOrRefused)
{
    TQkBitmap source(Side, Side, qk24RGB);
    FillPattern(source);
    for (const TResampleFilter filter : {rfLanczos3, rfFastLinear}) {
        SCOPED_TRACE(filter);
        TQkBitmap inMemory(1500, 1400, qk24RGB);
        ASSERT_EQ(inMemory.Location(), qkMemory);
        ASSERT_TRUE(ResampleBitmap(source, inMemory, filter, nullptr, TQkProgressEvent()));

        TQkBitmap image;
        image.Assign(&source);
        TBrelvixProc proc(nullptr);
        proc.AttachBitmap(&image);
        AllowMore(1000000);
        ASSERT_TRUE(proc.Resample(1500, 1400, filter)) << proc.LastError();
        EXPECT_EQ(image.Location(), qkFile);
        EXPECT_EQ(RowBytes(image), RowBytes(inMemory));

        image.Assign(&source);
        TemporaryDirectory = folder.File("missing");
        EXPECT_FALSE(proc.Resample(1500, 1400, filter));
        EXPECT_EQ(proc.LastError(), "There is not enough memory or temporary file space for the result");
        EXPECT_EQ(RowBytes(image), RowBytes(source));
        TemporaryDirectory = folder.Path();
        SetPixelMemoryBudget(-1);
    }
}

} // namespace memory_budget
