// The encoder component opening real files: AddTask and SetOutput with
// their error texts, a task whose inputs are joined, and a task for which no
// worker can be made.

#include "engine/tests/FileIOTestSupport.h"

#include "engine/FFEncode.h"
#include "engine/tests/FakeJobs.h"

#include <new>
#include <utility>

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
    EXPECT_EQ(FileSizeOf(name), 0);
    encoder.ClearTasks();
    EXPECT_FALSE(FileExists(name)) << "the task's release deletes the output it never wrote";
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

// Memory runs short for a task's worker: the task fails alone with the reason, its reserved
// output name goes at once, and the next task converts to the end.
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

} // namespace

} // namespace io_tests
