// The encoder component opening real files: AddTask and SetOutput with
// their error texts, a task whose inputs are joined, and a task for which no
// worker can be made.

#include "engine/tests/FileIOTestSupport.h"

#include "engine/FFEncode.h"
#include "engine/tests/FakeJobs.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <new>
#include <utility>

#include "testing/AddressSpaceLimit.h"
#include "testing/Files.h"

namespace io_tests {

namespace {

// A task that opens a second input after its first, as a join task does.
class TTwoInputTask : public TFFmpeg {
public:
    explicit TTwoInputTask(std::string second) : second_(std::move(second)) {}
    int32_t OpenInput(const std::string& Options, const std::string& FileName, const std::string& Presets) override
    {
        const int32_t result = TFFmpeg::OpenInput(Options, FileName, Presets);
        if (result < 0 || second_.empty())
            return result;
        const int32_t second = TFFmpeg::OpenInput("", second_, "");
        return second < 0 ? second : result;
    }

private:
    std::string second_;
};

// A task for which memory runs short as its worker is made.
class TNoWorkerTask : public TFFmpeg {
protected:
    std::unique_ptr<TConvertThread> CreateWorker() override { throw std::bad_alloc(); }
};

class TFilesEncoder : public VIDArarozo {
public:
    TFilesEncoder() : VIDArarozo(nullptr) {}
    std::string SecondInput;
    bool NextTaskWithoutWorker = false;

protected:
    std::unique_ptr<TFFmpeg> CreateTask() override
    {
        if (std::exchange(NextTaskWithoutWorker, false))
            return std::make_unique<TNoWorkerTask>();
        return std::make_unique<TTwoInputTask>(SecondInput);
    }
};

class EncoderFilesTest : public FileIOTest {
protected:
    int32_t AddTask(const std::string& fileName, const std::string& options)
    {
        TInputOptions input;
        InitInputOptions(input);
        input.Options = options;
        return encoder.AddTask(fileName, &input);
    }
    int32_t SetOutput(int32_t task, const std::string& fileName, const std::string& options, bool join)
    {
        TOutputOptions output;
        InitOutputOptions(output);
        output.Options = options;
        output.Join = join;
        return encoder.SetOutput(task, fileName, &output);
    }
    // The next task: `source` converted into `output`.
    void AddConversion(const std::string& source, const std::string& output, const std::string& options = "")
    {
        const int32_t task = encoder.GetTaskCount();
        ASSERT_EQ(AddTask(source, ""), task) << encoder.LastErrorText;
        ASSERT_EQ(SetOutput(task, output, options, false), 0) << encoder.LastErrorText;
    }
    // Runs the tasks one after another: every notice, the all-done one last.
    std::vector<TTerminateInfo> RunAll()
    {
        std::vector<TTerminateInfo> notices;
        encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) { notices.push_back(info); };
        encoder.StartTask(1);
        EXPECT_TRUE(PumpUntil([&] { return !notices.empty() && notices.back().TaskIndex == -1; }));
        encoder.OnTerminate = nullptr;
        return notices;
    }
    TFilesEncoder encoder;
};

TEST_F(EncoderFilesTest, AddTaskAndSetOutputReportOpeningErrors)
{
    EXPECT_EQ(AddTask(AvFile, "-f nosuchformat"), AVERROR(EINVAL));
    EXPECT_EQ(encoder.LastErrorText, "Unknown input format: \"nosuchformat\"");
    EXPECT_EQ(AddTask(AvFile, "-c:v nosuchdecoder"), -1);
    EXPECT_EQ(encoder.LastErrorText, "Unknown decoder \"nosuchdecoder\"");
    EXPECT_EQ(encoder.GetTaskCount(), 0);

    ASSERT_EQ(AddTask(AvFile, "-ss 0.1"), 0) << encoder.LastErrorText;
    const std::string name = WorkFolder + "encoder.mkv";
    EXPECT_EQ(SetOutput(0, name, "-f nosuchmuxer", false), -1);
    EXPECT_EQ(encoder.LastErrorText, GetErrorText(name, AVERROR(EINVAL)));
    EXPECT_EQ(SetOutput(0, name, "-vn", false), 0) << encoder.LastErrorText;
    EXPECT_EQ(FileContent(name), "") << "a task that has not run holds its name with an empty file";
    const std::string existing = WorkFolder + "existing.mkv";
    WriteFileContent(existing, "kept");
    ASSERT_EQ(AddTask(AvFile, ""), 1) << encoder.LastErrorText;
    EXPECT_EQ(SetOutput(1, existing, "-vn", false), -1);
    EXPECT_EQ(encoder.LastErrorText, GetErrorText(existing, AVERROR(EEXIST)));
    EXPECT_EQ(FileContent(existing), "kept") << "a task writes only a file it made";
    EXPECT_EQ(SetOutput(1, existing, "-vn -y", false), 0) << encoder.LastErrorText;
    EXPECT_EQ(FileContent(existing), "kept") << "asked to overwrite, it is replaced only as the task writes";
    encoder.ClearTasks();
    EXPECT_FALSE(FileExists(name));
    EXPECT_EQ(FileContent(existing), "kept");
}

// Asked to overwrite ("-y", as the ffmpeg tool is), a task replaces the file
// that holds its name.
TEST_F(EncoderFilesTest, ATaskAskedToOverwriteReplacesTheFile)
{
    const std::string existing = WorkFolder + "overwritten.mkv";
    WriteFileContent(existing, "before");
    ASSERT_NO_FATAL_FAILURE(AddConversion(ShortAvFile, existing, "-y"));
    const std::vector<TTerminateInfo> notices = RunAll();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_FALSE(notices[0].Exception) << notices[0].ExceptionMessage;
    EXPECT_EQ(FileContent(existing).substr(0, 4), "\x1a\x45\xdf\xa3") << "a Matroska file";
    encoder.ClearTasks();
}

// The name a task holds is taken anyway before it starts (its empty file
// removed or replaced by another program): the task fails with the reason and
// leaves the other file as it is. One whose file is only gone makes it again.
TEST_F(EncoderFilesTest, ATaskWritesOnlyTheFileItMade)
{
    const std::string replaced = WorkFolder + "replaced.mkv";
    const std::string removed = WorkFolder + "removed.mkv";
    ASSERT_NO_FATAL_FAILURE(AddConversion(ShortAvFile, replaced));
    ASSERT_NO_FATAL_FAILURE(AddConversion(ShortAvFile, removed));
    ASSERT_TRUE(DeleteFile(replaced));
    WriteFileContent(replaced, "another program's");
    ASSERT_TRUE(DeleteFile(removed));

    const std::vector<TTerminateInfo> notices = RunAll();
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_TRUE(notices[0].Exception);
    EXPECT_NE(notices[0].ExceptionMessage.find(GetErrorText(replaced, AVERROR(EEXIST))), std::string::npos)
        << notices[0].ExceptionMessage;
    EXPECT_EQ(FileContent(replaced), "another program's");
    EXPECT_FALSE(notices[1].Exception) << notices[1].ExceptionMessage;
    EXPECT_GT(FileContent(removed).size(), 0u);
    encoder.ClearTasks();
}

// An image sequence's pictures are files its muxer opens by name: one that
// exists is not written over, and the task fails; a picture
// written again and again (update) is the task's own.
TEST_F(EncoderFilesTest, FilesAMuxerOpensAreOnlyTheTasksOwn)
{
    const std::string folder = WorkFolder + "pictures/";
    ASSERT_TRUE(CreateDir(folder));
    const std::string users = folder + "picture-3.png";
    WriteFileContent(users, "the user's");
    ASSERT_NO_FATAL_FAILURE(AddConversion(ShortAvFile, folder + "picture-%d.png", "-an -frames:v 5"));
    ASSERT_NO_FATAL_FAILURE(AddConversion(ShortAvFile, folder + "latest.png", "-an -frames:v 5 -update 1"));

    const std::vector<TTerminateInfo> notices = RunAll();
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_TRUE(notices[0].Exception);
    EXPECT_EQ(notices[0].ExceptionMessage, users + ": File exists");
    EXPECT_EQ(FileContent(users), "the user's");
    EXPECT_GT(FileSizeOf(folder + "picture-2.png"), 0);
    EXPECT_FALSE(notices[1].Exception) << notices[1].ExceptionMessage;
    EXPECT_EQ(FileContent(folder + "latest.png").substr(1, 3), "PNG");
    encoder.ClearTasks();
}

// A batch stopped before a task starts leaves no file for it, at once: the
// empty file that held its name goes with the stop, not only when the tasks
// are cleared.
TEST_F(EncoderFilesTest, AStopLetsGoOfTheNamesOfTasksNotStarted)
{
    const std::string first = WorkFolder + "stopped-first.mkv";
    const std::string second = WorkFolder + "never-started.mkv";
    ASSERT_NO_FATAL_FAILURE(AddConversion(AvFile, first));
    ASSERT_NO_FATAL_FAILURE(AddConversion(AvFile, second));
    bool allDone = false;
    encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) { allDone = allDone || info.TaskIndex == -1; };
    encoder.StartTask(1);
    encoder.Stop(true);
    EXPECT_FALSE(FileExists(second));
    ASSERT_TRUE(PumpUntil([&] { return allDone; }));
    EXPECT_FALSE(FileExists(second));
    encoder.ClearTasks();
}

TEST_F(EncoderFilesTest, JoinedTaskTakesNoSecondOutput)
{
    encoder.SecondInput = AvFile;
    ASSERT_EQ(AddTask(ShortAvFile, ""), 0) << encoder.LastErrorText;
    ASSERT_EQ(SetOutput(0, WorkFolder + "joined.mkv", "", true), 0) << encoder.LastErrorText;
    EXPECT_EQ(SetOutput(0, WorkFolder + "second.mkv", "", true), -1);
    EXPECT_EQ(encoder.LastErrorText, "Cannot join more than one output file.");
    EXPECT_EQ(SetOutput(0, WorkFolder + "second.mkv", "", false), -1) << "a joined task takes no output at all";
    EXPECT_FALSE(FileExists(WorkFolder + "second.mkv"));
}

TEST_F(EncoderFilesTest, JoinOfDifferentStreamsIsRefused)
{
    encoder.SecondInput = SmallVideoFile;
    ASSERT_EQ(AddTask(ShortAvFile, ""), 0) << encoder.LastErrorText;
    const std::string name = WorkFolder + "refused.mkv";
    EXPECT_EQ(SetOutput(0, name, "", true), -1);
    EXPECT_EQ(encoder.LastErrorText, "Cannot join files with diffrent steams state");
    EXPECT_FALSE(FileExists(name));
}

// Memory runs short for a task's worker: the task fails alone with the reason, leaving no
// file, and the next task converts to the end.
TEST_F(EncoderFilesTest, ATaskWithoutAWorkerFailsAloneAndLeavesNoEmptyName)
{
    const std::string lost = WorkFolder + "without-worker.mkv";
    const std::string whole = WorkFolder + "after-it.mkv";
    encoder.NextTaskWithoutWorker = true;
    ASSERT_EQ(AddTask(ShortAvFile, ""), 0) << encoder.LastErrorText;
    ASSERT_EQ(SetOutput(0, lost, "", false), 0) << encoder.LastErrorText;
    ASSERT_EQ(AddTask(ShortAvFile, ""), 1) << encoder.LastErrorText;
    ASSERT_EQ(SetOutput(1, whole, "", false), 0) << encoder.LastErrorText;
    std::vector<TTerminateInfo> notices;
    encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) { notices.push_back(info); };

    encoder.StartTask(1);
    EXPECT_FALSE(FileExists(lost));
    ASSERT_TRUE(PumpUntil([&] { return !notices.empty() && notices.back().TaskIndex == -1; }));

    ASSERT_EQ(notices.size(), 3u);
    EXPECT_TRUE(notices[0].Exception);
    EXPECT_EQ(notices[0].ExceptionMessage, "std::bad_alloc");
    EXPECT_TRUE(notices[1].Finished);
    EXPECT_FALSE(notices[1].Exception) << notices[1].ExceptionMessage;
    const std::string duration =
        media_oracle::ProbeValues(whole, "-show_entries format=duration -of flat")["format.duration"];
    EXPECT_NEAR(std::atof(duration.c_str()), 0.5, 0.05) << duration;
    encoder.ClearTasks();
}

// The threads of this process.
size_t ThreadCount()
{
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

// x264 keeps the threads and pictures of an open that runs out of memory, and every later task
// of the process ran out too. Under an address-space limit (ulimit -v) a 4K task whose encoder
// finds no room fails with the reason before x264 starts anything, no thread stays behind, and
// the small task after it converts.
TEST_F(EncoderFilesTest, ATaskWhoseEncoderFindsNoRoomLeavesNothingBehindForTheNext)
{
    if (!AddressSpaceCanBeLimited)
        GTEST_SKIP() << "the sanitizers' shadow memory leaves no address space to limit";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto batch = [&] {
        const std::string small = WorkFolder + "after-4k.mp4";
        const size_t threadsBefore = ThreadCount();
        std::vector<TTerminateInfo> notices;
        encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) { notices.push_back(info); };
        {
            const TAddressSpaceLimit limit(400 << 20);
            if (!limit.Set() || AddTask(ShortAvFile, "") != 0 ||
                SetOutput(0, WorkFolder + "4k.mp4", "-c:v libx264 -threads 8 -vf scale=3840:2160 -an", false) != 0 ||
                AddTask(ShortAvFile, "") != 1 || SetOutput(1, small, "-c:v libx264 -threads 8 -an", false) != 0)
                return "no batch: " + encoder.LastErrorText;
            encoder.StartTask(1);
            if (!PumpUntil([&] { return !notices.empty() && notices.back().TaskIndex == -1; }))
                return std::string("the batch did not end");
        }
        encoder.ClearTasks();
        std::string faults;
        if (ThreadCount() != threadsBefore)
            faults += Format("%zu threads stay; ", ThreadCount() - threadsBefore);
        if (notices.size() != 3)
            return faults + Format("%zu notices where the two tasks and the batch's end give 3", notices.size());
        if (!notices[1].Finished)
            faults += "the small task: " + notices[1].ExceptionMessage + "; ";
        if (notices[0].ExceptionMessage.find("Out of memory") == std::string::npos)
            faults += "the 4K task: " + notices[0].ExceptionMessage;
        return faults;
    };
    EXPECT_EXIT(
        {
            const std::string fault = batch();
            std::fputs(fault.c_str(), stderr);
            std::exit(fault.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
}

} // namespace

} // namespace io_tests
