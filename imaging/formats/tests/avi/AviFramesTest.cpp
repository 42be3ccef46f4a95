#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/avi/QkAviReader.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/OracleTestSupport.h"
#include "imaging/formats/tests/async/RecordingView.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/ui/Form.h"
#include "testing/MediaOracle.h"

// Unity builds join test files: a named namespace keeps these helpers and
// tests apart.
namespace avi_frames {

const TSuiteFolder AviFolder("avi-frames");

std::string Made(const std::string& name, const std::string& command)
{
    return command + " -f avi " + AviFolder.Path(name);
}

std::string MakeClip(const std::string& name, const std::string& rate, const std::string& codec, int frames = 14)
{
    return Made(name,
                "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=" + rate + " -frames:v " +
                    std::to_string(frames) + " " + codec);
}

// Frame `index` as the ffmpeg tool decodes it: bgr24 rows, top first.
std::string ToolFrame(const std::string& name, int index)
{
    return CommandOutput(media_oracle::SingleThreadFfmpeg + " -i " + AviFolder.Path(name) + " -vf 'select=eq(n\\," +
                         std::to_string(index) + ")' -frames:v 1 -pix_fmt bgr24 -f rawvideo -");
}

// Every picture the ffmpeg tool decodes from a 64x48 file, in the order it
// gives them, as ToolFrame gives one.
std::vector<std::string> ToolPictures(const std::string& name)
{
    const std::string all = CommandOutput(media_oracle::SingleThreadFfmpeg + " -i " + AviFolder.Path(name) +
                                          " -fps_mode passthrough -pix_fmt bgr24 -f rawvideo -");
    const size_t size = 64 * 48 * 3;
    std::vector<std::string> pictures;
    for (size_t at = 0; at + size <= all.size(); at += size)
        pictures.push_back(all.substr(at, size));
    return pictures;
}

// The frames whose chunks hold data, as ffprobe numbers the packets.
std::vector<int> FramesWithData(const std::string& name)
{
    std::istringstream numbers(CommandOutput(
        "ffprobe -v error -select_streams v:0 -show_entries packet=dts -of csv=p=0 " + AviFolder.Path(name)));
    std::vector<int> frames;
    for (int frame; numbers >> frame;)
        frames.push_back(frame);
    return frames;
}

// The image's bgr rows, top first.
std::string OurFrame(TQkBitmap& bitmap)
{
    std::string bytes;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        bytes.append(reinterpret_cast<const char*>(bitmap.GetScanline(y)), size_t(bitmap.GetWidth()) * 3);
    return bytes;
}

// A copy of the file without its index, as a capture that stopped before
// writing it leaves it.
std::string WithoutIndex(const std::string& name)
{
    const std::string whole = FileContent(AviFolder.Path(name));
    const std::string copy = "noindex-" + name;
    WriteFileContent(AviFolder.Path(copy), whole.substr(0, whole.rfind("idx1")));
    return copy;
}

// A copy of the file whose first chunk is empty, its picture's bytes left
// as padding: every file the ffmpeg tool writes starts with a picture.
std::string WithEmptyFirstChunk(const std::string& name)
{
    std::string bytes = FileContent(AviFolder.Path(name));
    const auto word = [&bytes](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
        return value;
    };
    const auto setWord = [&bytes](size_t at, uint32_t value) {
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = char(value >> (8 * i));
    };
    const size_t chunk = bytes.find("00dc", bytes.find("movi"));
    const uint32_t size = word(chunk + 4);
    setWord(chunk + 4, 0);
    bytes.replace(chunk + 8, 4, "JUNK");
    setWord(chunk + 12, size - 8 + (size & 1));
    // The index's entry of that chunk: id, flags, offset, size.
    setWord(bytes.find("00dc", bytes.rfind("idx1")) + 12, 0);
    const std::string copy = "empty-first-" + name;
    WriteFileContent(AviFolder.Path(copy), bytes);
    return copy;
}

// A select filter that drops the tool's pictures `frames`, leaving their
// chunks empty.
std::string Dropping(const std::vector<int>& frames)
{
    std::string dropped;
    for (int frame : frames)
        dropped += (dropped.empty() ? "eq(n," : "+eq(n,") + std::to_string(frame) + ")";
    return "-vf \"select='not(" + dropped + ")'\" -fps_mode passthrough ";
}

// The frames dropped from the source of variable rate: two, then five.
const std::vector<int> VariableRateGaps = {7, 8, 20, 21, 22, 23, 24};
const std::string BPyramid = "-x264-params bframes=3:b-pyramid=normal ";
const std::string WithMp3 = "-f lavfi -i sine=duration=1.6 -c:a libmp3lame ";

std::string MakeVariableRateSource()
{
    return "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 33 " + Dropping(VariableRateGaps) +
        "-c:v ffv1 -f matroska " + AviFolder.Path("variable.mkv");
}

// The source of variable rate converted as the tool does without being
// asked for a rate.
std::string Converted(const std::string& name, const std::string& codec)
{
    return Made(name, "ffmpeg -v error -y -i " + AviFolder.Path("variable.mkv") + " " + codec);
}

// For each of `frames` frames, the place in display order of the picture
// shown: the last whose time is at or before the frame, -1 before the first.
std::vector<int> PicturesShown(const std::vector<int>& times, int frames)
{
    std::vector<int> shown(static_cast<size_t>(frames), -1);
    for (size_t n = 0; n < times.size(); ++n)
        std::fill(shown.begin() + std::clamp(times[n], 0, frames), shown.end(), int(n));
    return shown;
}

// The times the tool gives the pictures it decodes, in frames, the first at
// the first frame with data: a codec that reorders pictures starts its
// times late. A picture without one (the last a codec hands out) comes a
// frame after the one before.
std::vector<int> ToolTimes(const std::string& name)
{
    std::istringstream lines(CommandOutput(media_oracle::SingleThreadFfprobe +
                                           " -select_streams v:0 -show_entries "
                                           "frame=best_effort_timestamp -of default=nw=1:nk=1 " +
                                           AviFolder.Path(name)));
    std::vector<int> times;
    for (std::string line; std::getline(lines, line);)
        times.push_back(line.rfind("N/A", 0) == 0 ? times.back() + 1 : std::stoi(line));
    const int start = FramesWithData(name).front() - times.front();
    for (int& time : times)
        time += start;
    return times;
}

// The frames of the source that a select filter dropping `dropped` and
// keeping `frames` pictures leaves, which are the kept pictures' times.
std::vector<int> KeptFrames(const std::vector<int>& dropped, int frames)
{
    std::vector<int> kept;
    for (int n = 0; int(kept.size()) < frames; ++n)
        if (std::find(dropped.begin(), dropped.end(), n) == dropped.end())
            kept.push_back(n);
    return kept;
}

// The picture the tool shows for each frame of a file with dropped frames,
// by the times it reads: the last one that has a picture, none before the
// first.
std::vector<std::string> ToolFramesShown(const std::string& name)
{
    const std::vector<std::string> pictures = ToolPictures(name);
    const std::vector<int> withData = FramesWithData(name);
    std::vector<std::string> shown;
    for (int n : PicturesShown(ToolTimes(name), withData.empty() ? 0 : withData.back() + 1))
        shown.push_back(n < 0 ? std::string() : pictures.at(size_t(n)));
    return shown;
}

class AviFrames : public FormatsTest {
protected:
    static void SetUpTestSuite()
    {
        MakeFiles(AviFolder.Name,
                  {MakeClip("bgr24.avi", "25", "-c:v rawvideo -pix_fmt bgr24"),
                   MakeClip("bgra.avi", "30000/1001", "-c:v rawvideo -pix_fmt bgra"),
                   MakeClip("rgb555.avi", "25", "-c:v rawvideo -pix_fmt rgb555le"),
                   MakeClip("pal8.avi", "25", "-c:v rawvideo -pix_fmt pal8"),
                   MakeClip("mjpeg.avi", "30000/1001", "-c:v mjpeg -q:v 3"),
                   MakeClip("mpeg4.avi", "25", "-c:v mpeg4 -g 12 -q:v 4"),
                   MakeClip("mpeg4-b.avi", "25", "-c:v mpeg4 -g 12 -bf 2 -q:v 4", 30),
                   MakeClip("h264.avi", "25", "-c:v libx264", 30),
                   MakeClip("mpeg2.avi", "25", "-c:v mpeg2video -g 12 -bf 2 -q:v 4", 30),
                   MakeClip("mpeg1.avi", "25", "-c:v mpeg1video -g 12 -bf 2 -q:v 4", 30),
                   MakeClip("dropped.avi", "25", Dropping({3, 4, 5}) + "-c:v mpeg4 -g 12 -q:v 4", 20),
                   MakeClip("dropped-b.avi", "25", Dropping({7, 8}) + "-c:v mpeg4 -g 12 -bf 2 -q:v 4", 20),
                   MakeClip("dropped-mjpeg.avi", "25", Dropping({3, 4, 20}) + "-c:v mjpeg -q:v 3", 24),
                   MakeVariableRateSource(),
                   Converted("variable-mpeg4.avi", "-c:v mpeg4 -bf 2 -q:v 4"),
                   Converted("variable-mpeg2.avi", "-c:v mpeg2video -bf 2 -q:v 4"),
                   Converted("variable-h264.avi", "-c:v libx264 " + BPyramid),
                   Converted("variable-h264-mp3.avi", WithMp3 + "-c:v libx264 " + BPyramid),
                   Converted("variable-mpeg4-mp3.avi", WithMp3 + "-c:v mpeg4 -bf 2"),
                   Made("audio.avi", "ffmpeg -v error -y -f lavfi -i sine=duration=0.3"),
                   "ffmpeg -v error -y -f lavfi -i testsrc=size=16x8 -frames:v 1 -f image2 -c:v png " +
                       AviFolder.Path("picture.avi")});
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(AviFolder.Name); }

    void SetUp() override
    {
        FormatsTest::SetUp();
        Renew();
    }
    void TearDown() override
    {
        io.reset();
        FormatsTest::TearDown();
    }
    // A new component, as a program loading one file has.
    void Renew()
    {
        io = std::make_unique<TBrelvixIO>(nullptr);
        io->OnFinishWork = [this](TObject*) { ++finishes; };
        finishes = 0;
    }

    std::unique_ptr<TBrelvixIO> io;
    int finishes = 0;
};

TEST_F(AviFrames, OpenAnswersTheFrameCountAndDelay)
{
    struct Case {
        const char* file;
        int32_t delay;
    };
    for (const Case& c : {Case{"bgr24.avi", 40}, Case{"mjpeg.avi", 33}, Case{"mpeg4.avi", 40}}) {
        SCOPED_TRACE(c.file);
        const int32_t counted = std::stoi(CommandOutput(media_oracle::SingleThreadFfprobe +
                                                        " -count_frames -select_streams v:0 "
                                                        "-show_entries stream=nb_read_frames -of csv=p=0 " +
                                                        AviFolder.Path(c.file)));
        EXPECT_EQ(io->OpenAVIFile(AviFolder.Path(c.file)), counted);
        EXPECT_FALSE(io->Aborting());
        EXPECT_EQ(io->Params().AviFrameCount, counted);
        EXPECT_EQ(io->Params().AviFrameDelayTime, c.delay);
        EXPECT_EQ(io->Params().FileName, AviFolder.Path(c.file));
    }
}

TEST_F(AviFrames, FailedOpensLeaveNothingOpen)
{
    for (const char* file : {"audio.avi", "missing.avi", "picture.avi"}) {
        SCOPED_TRACE(file);
        ASSERT_GT(io->OpenAVIFile(AviFolder.Path("bgr24.avi")), 0);
        EXPECT_EQ(io->OpenAVIFile(AviFolder.Path(file)), 0);
        EXPECT_TRUE(io->Aborting());
        EXPECT_EQ(io->Params().AviFrameCount, 0);
        // The file opened before was closed.
        finishes = 0;
        io->ReadAVIFrame(0);
        EXPECT_TRUE(io->Aborting());
        EXPECT_EQ(finishes, 1);
    }
}

TEST_F(AviFrames, FramesEqualTheToolsDecoding)
{
    struct Case {
        const char* file;
        int index;
        int tolerance;
    };
    const std::vector<Case> cases = {{"bgr24.avi", 0, 0},  {"bgr24.avi", 13, 0}, {"bgra.avi", 7, 0},
                                     {"rgb555.avi", 5, 0}, {"pal8.avi", 4, 0},   {"mjpeg.avi", 0, 2},
                                     {"mjpeg.avi", 13, 2}, {"mpeg4.avi", 0, 2},  {"mpeg4.avi", 11, 2},
                                     {"mpeg4.avi", 12, 2}, {"mpeg4.avi", 13, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " frame " + std::to_string(c.index));
        ASSERT_GT(io->OpenAVIFile(AviFolder.Path(c.file)), c.index);
        io->ReadAVIFrame(c.index);
        ASSERT_FALSE(io->Aborting());
        ASSERT_EQ(io->Bitmap()->GetWidth(), 64);
        ASSERT_EQ(io->Bitmap()->GetHeight(), 48);
        EXPECT_EQ(io->Params().Width, 64);
        EXPECT_EQ(io->Params().StoredHeight, 48);
        EXPECT_LE(LargestDifference(OurFrame(*io->Bitmap()), ToolFrame(c.file, c.index)), c.tolerance);
    }
}

TEST_F(AviFrames, FramesReadOutOfOrderEqualTheFramesReadInOrder)
{
    ASSERT_EQ(io->OpenAVIFile(AviFolder.Path("mpeg4.avi")), 14);
    std::vector<std::string> inOrder;
    for (int index = 0; index < 14; ++index) {
        io->ReadAVIFrame(index);
        ASSERT_FALSE(io->Aborting()) << index;
        inOrder.push_back(OurFrame(*io->Bitmap()));
    }
    for (int index : {9, 0, 5, 4, 13, 12}) {
        io->ReadAVIFrame(index);
        ASSERT_FALSE(io->Aborting()) << index;
        EXPECT_TRUE(OurFrame(*io->Bitmap()) == inOrder[size_t(index)]) << index;
    }
}

// Codecs that reorder pictures hand them out late: frame k is still the
// k-th picture shown, from the first to the last, in order or not.
TEST_F(AviFrames, ReorderingCodecsGiveThePicturesInTheOrderShown)
{
    for (const char* file : {"mpeg4-b.avi", "h264.avi", "mpeg2.avi", "mpeg1.avi"}) {
        SCOPED_TRACE(file);
        const std::vector<std::string> pictures = ToolPictures(file);
        ASSERT_EQ(pictures.size(), 30u);
        ASSERT_EQ(io->OpenAVIFile(AviFolder.Path(file)), 30);
        for (int index = 0; index < 30; ++index) {
            io->ReadAVIFrame(index);
            ASSERT_FALSE(io->Aborting()) << index;
            EXPECT_LE(LargestDifference(OurFrame(*io->Bitmap()), pictures[size_t(index)]), 2) << index;
        }
        // Back to the start, into the middle of a group of pictures, over
        // one, and the pictures shown before the key frame they follow.
        for (int index : {0, 29, 13, 5, 26, 11, 12, 24, 22}) {
            io->ReadAVIFrame(index);
            ASSERT_FALSE(io->Aborting()) << index;
            EXPECT_LE(LargestDifference(OurFrame(*io->Bitmap()), pictures[size_t(index)]), 2) << index;
        }
        io->Params().ImageIndex = 0;
        io->LoadFromFile(AviFolder.Path(file));
        ASSERT_FALSE(io->Aborting());
        EXPECT_LE(LargestDifference(OurFrame(*io->Bitmap()), pictures[0]), 2);
    }
}

// An empty chunk stands for a frame the file dropped: reading it shows the
// picture of the frame before, as a player does, whichever frame was read
// last; the pictures after the gap keep their frames, also in a file
// without an index. Codecs that reorder pictures hand each out late, and a
// file of variable rate leaves its chunks empty where decoding reaches the
// gap, which is not where the pictures shown reach it: a frame shows the
// picture the source has at its time, as the tool reads the file too.
TEST_F(AviFrames, DroppedFramesShowThePictureBeforeThem)
{
    struct Case {
        std::string File;
        std::vector<int> SourceTimes;
    };
    const std::vector<int> variable = KeptFrames(VariableRateGaps, 33);
    const std::vector<Case> cases = {
        {"dropped.avi", KeptFrames({3, 4, 5}, 20)},
        {"dropped-b.avi", KeptFrames({7, 8}, 20)},
        {WithoutIndex("dropped-b.avi"), KeptFrames({7, 8}, 20)},
        {"dropped-mjpeg.avi", KeptFrames({3, 4, 20}, 24)},
        {"variable-mpeg4.avi", variable},
        {"variable-mpeg2.avi", variable},
        {"variable-h264.avi", variable},
        {WithoutIndex("variable-h264.avi"), variable},
        {"variable-h264-mp3.avi", variable},
        {"variable-mpeg4-mp3.avi", variable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const std::vector<std::string> pictures = ToolPictures(c.File);
        const std::vector<int> withData = FramesWithData(c.File);
        const int32_t frames = io->OpenAVIFile(AviFolder.Path(c.File));
        ASSERT_EQ(frames, c.SourceTimes.back() + 1);
        ASSERT_LT(int32_t(withData.size()), frames) << "the file has empty chunks";
        const std::vector<int> shown = PicturesShown(c.SourceTimes, frames);
        ASSERT_EQ(PicturesShown(ToolTimes(c.File), frames), shown) << "the tool reads the source's times";
        // In order, then each dropped frame after the last frame, after the
        // first and after the frame past its gap.
        std::vector<int> order(static_cast<size_t>(frames));
        std::iota(order.begin(), order.end(), 0);
        for (int index = 0; index < frames; ++index)
            if (std::find(withData.begin(), withData.end(), index) == withData.end())
                order.insert(order.end(), {frames - 1, index, 0, index, std::min(index + 5, frames - 1), index});
        for (int index : order) {
            finishes = 0;
            io->ReadAVIFrame(index);
            ASSERT_FALSE(io->Aborting()) << index << ": " << io->AviLastError();
            EXPECT_EQ(finishes, 1) << index;
            EXPECT_LE(LargestDifference(OurFrame(*io->Bitmap()), pictures.at(size_t(shown[size_t(index)]))), 2)
                << index;
        }
    }
}

TEST_F(AviFrames, IndexesOutOfRangeAreRefused)
{
    ASSERT_EQ(io->OpenAVIFile(AviFolder.Path("bgr24.avi")), 14);
    io->ReadAVIFrame(2);
    const std::string before = OurFrame(*io->Bitmap());
    for (int32_t index : {14, -1}) {
        finishes = 0;
        io->ReadAVIFrame(index);
        EXPECT_TRUE(io->Aborting()) << index;
        EXPECT_EQ(finishes, 1) << index;
        EXPECT_TRUE(OurFrame(*io->Bitmap()) == before) << index;
    }
}

TEST_F(AviFrames, SampleLayoutFollowsTheStoredBitCount)
{
    struct Case {
        const char* file;
        int32_t bitsPerSample;
        int32_t samplesPerPixel;
    };
    for (const Case& c :
         {Case{"bgr24.avi", 8, 3}, Case{"bgra.avi", 8, 3}, Case{"rgb555.avi", 8, 3}, Case{"pal8.avi", 8, 1}}) {
        SCOPED_TRACE(c.file);
        io->Params().BitsPerSample = 0;
        io->Params().SamplesPerPixel = 0;
        io->OpenAVIFile(AviFolder.Path(c.file));
        io->ReadAVIFrame(1);
        EXPECT_EQ(io->Params().BitsPerSample, c.bitsPerSample);
        EXPECT_EQ(io->Params().SamplesPerPixel, c.samplesPerPixel);
    }
}

TEST_F(AviFrames, DelayOfAZeroRateOrScaleIsZero)
{
    EXPECT_EQ(AviFrameDelay(25, 1), 40);
    EXPECT_EQ(AviFrameDelay(30000, 1001), 33);
    EXPECT_EQ(AviFrameDelay(0, 1), 0);
    EXPECT_EQ(AviFrameDelay(25, 0), 0);
}

// A load reads the one frame, a dropped one as the picture before it.
TEST_F(AviFrames, LoadFromFileReadsTheIndexedFrame)
{
    struct Case {
        const char* File;
        int32_t Index;
    };
    for (const Case& c : {Case{"bgr24.avi", 3}, Case{"dropped-mjpeg.avi", 3}, Case{"dropped-mjpeg.avi", 4},
                          Case{"dropped-mjpeg.avi", 20}}) {
        SCOPED_TRACE(std::string(c.File) + " frame " + std::to_string(c.Index));
        Renew();
        io->Params().ImageIndex = c.Index;
        io->LoadFromFile(AviFolder.Path(c.File));
        ASSERT_FALSE(io->Aborting()) << io->AviLastError();
        EXPECT_EQ(io->Params().FileType, ioAVI);
        EXPECT_EQ(finishes, 1);
        EXPECT_LE(LargestDifference(OurFrame(*io->Bitmap()), ToolFramesShown(c.File)[size_t(c.Index)]), 2);
        // The file was closed again.
        io->ReadAVIFrame(0);
        EXPECT_TRUE(io->Aborting());
        EXPECT_EQ(io->AviLastError(), "no AVI file is open");
    }
}

// Frames dropped before the first picture have none to show: a read or a
// load of one fails with the reason and leaves the image as it was.
TEST_F(AviFrames, FramesBeforeTheFirstPictureFail)
{
    const std::string file = WithEmptyFirstChunk("mjpeg.avi");
    const std::string reason = "frame 0 has no picture: the file dropped every frame up to it";
    ASSERT_EQ(io->OpenAVIFile(AviFolder.Path(file)), 14);
    io->ReadAVIFrame(1);
    ASSERT_FALSE(io->Aborting()) << io->AviLastError();
    EXPECT_LE(LargestDifference(OurFrame(*io->Bitmap()), ToolFrame("mjpeg.avi", 1)), 2);
    const std::string before = OurFrame(*io->Bitmap());
    finishes = 0;
    io->ReadAVIFrame(0);
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(io->AviLastError(), reason);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(OurFrame(*io->Bitmap()) == before);

    Renew();
    io->Params().ImageIndex = 0;
    io->LoadFromFile(AviFolder.Path(file));
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(io->AviLastError(), reason);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(io->Bitmap()->IsEmpty());
}

// A cut file has lost its index: its frames are counted from the start.
TEST_F(AviFrames, CutFilesFailCleanly)
{
    for (const char* file : {"mjpeg.avi", "h264.avi"}) {
        const std::string whole = FileContent(AviFolder.Path(file));
        for (size_t length : {size_t(0), size_t(11), size_t(200), size_t(2000), whole.size() / 2, whole.size() - 7}) {
            SCOPED_TRACE(std::string(file) + " cut at " + std::to_string(length));
            const std::string cut = AviFolder.Path("cut-" + std::to_string(getpid()) + ".avi");
            {
                std::ofstream stream(cut, std::ios::binary | std::ios::trunc);
                stream.write(whole.data(), std::streamsize(length));
            }
            const int32_t frames = io->OpenAVIFile(cut);
            EXPECT_EQ(frames == 0, io->Aborting());
            for (int32_t index : {0, frames / 2, frames - 1, 1}) {
                io->ReadAVIFrame(index);
                if (!io->Aborting()) {
                    EXPECT_EQ(io->Bitmap()->GetWidth(), 64);
                }
            }
            io->CloseAVIFile();
            std::filesystem::remove(cut);
        }
    }
}

// An asynchronous read handed to a worker ends before the file it reads is
// closed.
class AsyncAviFrames : public AviFrames {
protected:
    void SetUp() override
    {
        InstallWindowSystem(backend);
        AviFrames::SetUp();
        view->SetParent(form.get());
        io->SetAttachedBrelvix(view.get());
        io->SetAsynchronous(true);
    }
    void TearDown() override
    {
        AviFrames::TearDown();
        view.reset();
        form.reset();
        UninstallWindowSystem();
    }

    THeadlessBackend backend;
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    std::unique_ptr<TRecordingView> view = std::make_unique<TRecordingView>();
};

TEST_F(AsyncAviFrames, CloseWaitsForTheHandedOffRead)
{
    ASSERT_EQ(io->OpenAVIFile(AviFolder.Path("bgr24.avi")), 14);
    io->ReadAVIFrame(6);
    io->CloseAVIFile();
    EXPECT_FALSE(io->Aborting());
    EXPECT_TRUE(OurFrame(view->image) == ToolFrame("bgr24.avi", 6));
    DeliverPostedMessages();
    EXPECT_EQ(std::count(view->messages.begin(), view->messages.end(), TRecordedMessage{QKM_IOFINISHWORK, 0}), 1);
}

} // namespace avi_frames
