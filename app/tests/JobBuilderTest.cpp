// The builder's oracle: exact option strings for every profile and for the
// choices that change them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "ClipRow.h"
#include "ConversionTestSupport.h"
#include "app/JobBuilder.h"
#include "app/OptionText.h"
#include "app/tests/ProgramFolder.h"

namespace {

using conversion_test::GreenMarkJpeg;
using conversion_test::GreenMarkPng;

// Every test here uses the same source file and output folder; only the profile row changes.
TCusOutputOptions ClipSettings(int32_t formatIndex) { return ClipRow("/src/clip.avi", "/out/", formatIndex); }

// With two processors, libx264 rows get "-threads 2". The default environment adds no -threads
// option, as FrameRateAndProcessorEdges shows.
TJobEnvironment TwoProcessors()
{
    TJobEnvironment environment;
    environment.ProcessorCount = 2;
    return environment;
}

// Only the option string is compared. File names and presets are checked in tests that call
// BuildOutputOptions directly.
std::string OutputOptions(const TCusOutputOptions& settings, const TJobEnvironment& environment = TwoProcessors())
{
    return BuildOutputOptions(settings, environment).Options;
}

// This is the baseline for the mp4 H.264 row. Several tests expect exactly this string when a
// setting has no effect, such as a bad watermark, a bogus frame rate or an unchecked cut.
const char* const H264Mp4 =
    " -b:a 128k -b:v 947k -ar 44100 -r 25 -c:v libx264 -pix_fmt yuv420p -vf \"scale=640:480\" -threads 2 -sn";
// Matroska's players take any depth and chroma H.264 has: the source's are kept.
const char* const H264Mkv = " -b:a 128k -b:v 947k -ar 44100 -r 25 -c:v libx264 -vf \"scale=640:480\" -threads 2 -sn";
// At 320x240 the automatic video rate is a quarter of the 640x480 rate: 947 becomes 237, and
// Xvid's 1328 becomes 332.
const char* const H264Small =
    " -b:a 128k -b:v 237k -ar 44100 -r 25 -c:v libx264 -pix_fmt yuv420p -vf \"scale=320:240\" -threads 2 -sn";
const char* const XvidSmall =
    " -b:a 128k -b:v 332k -ar 44100 -r 25 -c:v libxvid -pix_fmt yuv420p -vf \"scale=320:240\" -sn";
// The audio-only profiles share this string, and their input options add " -vn".
const char* const AudioOnly = " -b:a 128k -vn -ar 44100 -sn";

class JobBuilderTest : public ::testing::Test {
protected:
    // The green mark pictures are generated once for the whole suite, and each test copies them
    // into its own folder.
    static void SetUpTestSuite() { conversion_test::GenerateGreenMarks(); }
    // Each test gets a fresh folder, so the names and files made by one test never reach the next.
    void SetUp() override { folder = FreshTestFolder("job-builder"); }
    // The file holds one byte, "x". It exists but is not a picture, which the watermark tests rely
    // on.
    std::string Touch(const std::string& name)
    {
        const std::string path = (folder / name).string();
        std::ofstream(path) << "x";
        return path;
    }
    // The test folder's copy of `source` under `name`, all of it or its first `size` bytes.
    std::string CopyAs(const std::string& source, const std::string& name, size_t size = std::string::npos)
    {
        return conversion_test::CopyOf(source, (folder / name).string(), size);
    }
    std::filesystem::path folder;
};

TEST_F(JobBuilderTest, EveryProfileWithEverythingAutomatic)
{
    // This table is indexed by profile row, so its order must follow ClipRow's rows, and the loop
    // below runs over exactly its 19 entries. The 3gp row's pad comes from ComputePad's 22 rows:
    // 480+2*22=524.
    const std::pair<const char*, const char*> rows[] = {
        {"3gp",
         " -b:a 12.2k -b:v 122k -ac 1 -ar 8000 -r 15 -c:a aac -astrict experimental -c:v h263 -pix_fmt yuv420p "
         "-vf \"pad=640:524:0:22:black,scale=176:144\" -sn"},
        {"avi", " -b:a 128k -b:v 1328k -ar 44100 -r 25 -c:v libxvid -pix_fmt yuv420p -vf \"scale=640:480\" -sn"},
        {"flv", H264Mp4},
        {"mkv", H264Mkv},
        {"mov", H264Mp4},
        {"mp4", H264Mp4},
        {"mp4", H264Small},
        {"mp4", XvidSmall},
        {"mp4", H264Small},
        {"mp4", XvidSmall},
        {"mp4",
         " -b:a 128k -b:v 237k -f psp -ar 44100 -r 25 -c:v libx264 -pix_fmt yuv420p -vf \"scale=320:240\" -threads 2 "
         "-sn"},
        {"mp4", " -b:a 128k -b:v 332k -f psp -ar 44100 -r 25 -c:v libxvid -pix_fmt yuv420p -vf \"scale=320:240\" -sn"},
        {"mpg", " -b:a 128k -b:v 1463k -ar 44100 -r 25 -c:v mpeg1video -pix_fmt yuv420p -vf \"scale=640:480\" -sn"},
        {"wmv", " -b:a 128k -b:v 1463k -ar 44100 -r 25 -c:v wmv2 -pix_fmt yuv420p -vf \"scale=640:480\" -sn"},
        {"aac", AudioOnly},
        {"ac3", AudioOnly},
        {"mp3", AudioOnly},
        {"wav", AudioOnly},
        {"wma", AudioOnly},
    };
    for (int32_t row = 0; row < 19; ++row) {
        const TCusOutputOptions settings = ClipSettings(row);
        const TInputOptions input = BuildInputOptions(settings);
        const TOutputOptions output = BuildOutputOptions(settings, TwoProcessors());
        EXPECT_EQ(input.FileName, "/src/clip.avi");
        // Rows 14 and up are the audio-only profiles; they are the only ones that drop video on
        // the input side.
        EXPECT_EQ(input.Options, row < 14 ? "" : " -vn") << row;
        EXPECT_EQ(output.FileName, std::string("/out/clip_new001.") + rows[row].first) << row;
        EXPECT_EQ(output.Options, rows[row].second) << row;
        EXPECT_EQ(output.VideoHookBitsPixel, 32);
        EXPECT_TRUE(input.Presets.empty() && output.Presets.empty());
    }
}

// When the AMR-NB encoder is present, the 3gp row leaves out "-c:a aac -astrict experimental" and
// keeps its other audio options.
TEST_F(JobBuilderTest, ThreeGpKeepsItsOwnAudioWhereAmrNbExists)
{
    TJobEnvironment environment = TwoProcessors();
    environment.AmrNbAvailable = true;
    EXPECT_EQ(OutputOptions(ClipSettings(0), environment),
              " -b:a 12.2k -b:v 122k -ac 1 -ar 8000 -r 15 -c:v h263 -pix_fmt yuv420p "
              "-vf \"pad=640:524:0:22:black,scale=176:144\" -sn");
}

TEST_F(JobBuilderTest, ChoicesThatChangeTheStrings)
{
    TCusOutputOptions clip = ClipSettings(5);
    clip.CutEnabled = clip.CutChecked = true;
    clip.ClipStart = clip.SeekOffset = 500000;
    clip.ClipEnd = 1500000;
    // The clip times are in microseconds: 500000 gives -ss 0.5, and the length (1500000-500000)
    // gives -t 1.
    EXPECT_EQ(BuildInputOptions(clip).Options, " -ss 0.5");
    EXPECT_EQ(
        OutputOptions(clip),
        " -b:a 128k -b:v 947k -t 1 -ar 44100 -r 25 -c:v libx264 -pix_fmt yuv420p -vf \"scale=640:480\" -threads 2 -sn");

    // A cut that is enabled but unchecked changes neither string.
    TCusOutputOptions uncheckedClip = clip;
    uncheckedClip.CutChecked = false;
    EXPECT_EQ(BuildInputOptions(uncheckedClip).Options, "");
    EXPECT_EQ(OutputOptions(uncheckedClip), H264Mp4);

    TCusOutputOptions letterbox = ClipSettings(5);
    letterbox.FrameSize = "320x180";
    letterbox.AspectRatio = "16:9";
    // The rate scales with the area: 947*(320*180)/(640*480) is 177.6, which rounds to 178.
    // ComputePad's 107 columns per side become 106, so the pad width is 640+2*106=852.
    EXPECT_EQ(OutputOptions(letterbox),
              " -b:a 128k -b:v 178k -aspect 16:9 -ar 44100 -r 25 -c:v libx264 -pix_fmt yuv420p "
              "-vf \"pad=852:480:106:0:black,scale=320:180\" -threads 2 -sn");
    // With Stretch set the pad is dropped and only the scale stays.
    letterbox.Stretch = true;
    EXPECT_EQ(OutputOptions(letterbox),
              " -b:a 128k -b:v 178k -aspect 16:9 -ar 44100 -r 25 -c:v libx264 -pix_fmt yuv420p "
              "-vf \"scale=320:180\" -threads 2 -sn");

    TCusOutputOptions rotated = ClipSettings(5);
    rotated.Rotation = "90";
    rotated.WatermarkOn = true;
    rotated.WatermarkFile = CopyAs(GreenMarkPng, "logo.png");
    // The watermark is on and points at a valid picture, yet the expected string has no movie
    // source; the rotation comes after the scale.
    EXPECT_EQ(OutputOptions(rotated),
              " -b:a 128k -b:v 947k -ar 44100 -r 25 -c:v libx264 -pix_fmt yuv420p "
              "-vf \"scale=640:480,nativerotate=90\" -threads 2 -sn");

    TCusOutputOptions rotated3gp = rotated;
    rotated3gp.FormatIndex = 0;
    rotated3gp.WatermarkOn = false;
    // The 3gp profile gets no rotation filter.
    EXPECT_EQ(OutputOptions(rotated3gp).find("nativerotate"), std::string::npos);

    TCusOutputOptions chosen = ClipSettings(1);
    chosen.VideoEncoder = "MPEG4";
    chosen.VideoBitRate = "800";
    chosen.FrameRate = "30";
    chosen.AudioEncoder = "MP3";
    chosen.AudioBitRate = "4.75";
    chosen.SampleRate = "22050";
    chosen.Channels = 2;
    // A fractional bit rate is passed as written ("4.75k"). The display names map to libmp3lame
    // and mpeg4, and mpeg4 gets no -threads option.
    EXPECT_EQ(OutputOptions(chosen),
              " -b:a 4.75k -b:v 800k -ac 2 -ar 22050 -r 30 -c:a libmp3lame -c:v mpeg4 -pix_fmt yuv420p "
              "-vf \"scale=640:480\" -sn");
}

TEST_F(JobBuilderTest, WatermarkOverlaysTheSourceBeforeScaling)
{
    TCusOutputOptions settings = ClipSettings(5);
    settings.WatermarkOn = true;
    settings.WatermarkFile = CopyAs(GreenMarkPng, "logo.png");
    settings.WatermarkX = 530;
    settings.WatermarkY = 420;
    // The overlay is drawn on the source frame, then the result is scaled, so the watermark
    // position is in source pixels.
    EXPECT_EQ(
        OutputOptions(settings),
        " -b:a 128k -b:v 947k -ar 44100 -r 25 -c:v libx264 -pix_fmt yuv420p -vf \"movie=" + settings.WatermarkFile +
            " [watermark]; [in] [watermark] overlay=530:420, scale=640:480 [out]\""
            " -threads 2 -sn");

    // An empty first argument gives the bare overlay chain with no scale.
    EXPECT_EQ(WatermarkFilter("", settings.WatermarkFile, 1, 2),
              "movie=" + settings.WatermarkFile + " [watermark]; [in] [watermark] overlay=1:2 [out]");

    // A watermark file that does not exist removes the overlay and leaves the baseline string.
    settings.WatermarkFile = (folder / "missing.png").string();
    EXPECT_EQ(OutputOptions(settings), H264Mp4);
}

// Only a picture the preview can show is laid over the output: any other file
// would fail the task where the movie source cannot decode it, or be laid at
// 0, 0 where the preview showed nothing.
TEST_F(JobBuilderTest, WatermarkOnlyOfAPngThePreviewCanShow)
{
    // The full PNG size is needed to make a copy that is 20 bytes short.
    const size_t pngSize = FileContent(GreenMarkPng).size();
    std::filesystem::create_directory(folder / "folder.png");
    // Each entry is refused: a JPEG, a PNG with a .jpg name, a cut-off PNG, one holding only the
    // 8-byte signature, a text file, an empty file and a folder. Each must give exactly the
    // baseline string.
    for (const std::string& file :
         {CopyAs(GreenMarkJpeg, "logo.jpg"), CopyAs(GreenMarkPng, "png-named.jpg"),
          CopyAs(GreenMarkPng, "cut.png", pngSize - 20), CopyAs(GreenMarkPng, "signature.png", 8), Touch("text.png"),
          CopyAs(GreenMarkPng, "empty.png", 0), (folder / "folder.png").string()}) {
        TCusOutputOptions settings = ClipSettings(5);
        settings.WatermarkOn = true;
        settings.WatermarkFile = file;
        EXPECT_EQ(OutputOptions(settings), H264Mp4) << file;
    }
    // An upper-case .PNG extension is still accepted.
    EXPECT_NE(WatermarkFilter("", CopyAs(GreenMarkPng, "LOGO.PNG"), 0, 0), "");
}

TEST_F(JobBuilderTest, WatermarkNameIsEscapedForEveryParser)
{
    const std::string name = CopyAs(GreenMarkPng, " a,b;[c]'d=e\\f:g\"h.png");
    // The name is escaped twice: first as a filter option value, then as filter-graph text. The
    // tail checks the combined backslashes for each special character.
    const std::string escaped = EscapeFilterGraphText(EscapeFilterOptionValue(name));
    const std::string tail = "/ a\\,b\\;\\[c\\]\\\\\\'d\\\\=e\\\\\\\\f\\\\:g\"h.png";
    EXPECT_EQ(escaped.substr(escaped.size() - tail.size()), tail);
    const std::string chain = WatermarkFilter("", name, 0, 0);
    EXPECT_EQ(chain, "movie=" + escaped + " [watermark]; [in] [watermark] overlay=0:0 [out]");
    TCusOutputOptions settings = ClipSettings(5);
    settings.WatermarkOn = true;
    settings.WatermarkFile = name;
    // The chain is cut before its last 6 characters, " [out]", the scale is put in its place, and
    // the whole value is quoted as the builder quotes it.
    EXPECT_NE(OutputOptions(settings).find(
                  "-vf " + QuoteOptionValue(chain.substr(0, chain.size() - 6) + ", scale=640:480 [out]")),
              std::string::npos);
}

TEST_F(JobBuilderTest, FrameRateAndProcessorEdges)
{
    TCusOutputOptions fast3gp = ClipSettings(0);
    fast3gp.SourceFrameRate = 30.0;
    // A 30 fps source does not raise the 3gp profile's rate above 15.
    EXPECT_NE(OutputOptions(fast3gp).find(" -r 15 "), std::string::npos);

    TJobEnvironment oneProcessor;
    // A default environment adds no -threads option.
    EXPECT_EQ(OutputOptions(ClipSettings(5), oneProcessor),
              " -b:a 128k -b:v 947k -ar 44100 -r 25 -c:v libx264 -pix_fmt yuv420p -vf \"scale=640:480\" -sn");

    // Zero, a rate under one, a negative value, NaN and infinity are all ignored, and the
    // profile's 25 fps is kept.
    for (const double bogusRate : {0.0, 0.4, -25.0, std::nan(""), double(INFINITY)}) {
        TCusOutputOptions noRate = ClipSettings(5);
        noRate.SourceFrameRate = bogusRate;
        EXPECT_EQ(OutputOptions(noRate), H264Mp4) << bogusRate;
    }

    TCusOutputOptions bogus = ClipSettings(3);
    bogus.SourceWidth = 3840;
    bogus.SourceHeight = 2160;
    bogus.SourceFrameRate = 300;
    // A 4K source at 300 fps reaches the 3000k cap and does not overflow.
    EXPECT_NE(OutputOptions(bogus).find(" -b:v 3000k "), std::string::npos);

    TCusOutputOptions noAudioRate = ClipSettings(16);
    noAudioRate.SourceAudioBitRate = 1000;
    noAudioRate.SourceSampleRate = -1;
    noAudioRate.Channels = 1;
    // A source audio rate of 1000 bit/s gives 64k, and a negative sample rate gives 44100.
    EXPECT_EQ(OutputOptions(noAudioRate), " -b:a 64k -vn -ac 1 -ar 44100 -sn");
}

// The encoders as Debian's FFmpeg has them: H.264, Xvid and Windows Media
// refuse an odd side of a 4:2:0 picture, the MPEG encoders take it. Only an
// automatic size with an odd side is asked about.
TEST_F(JobBuilderTest, AutomaticSizeIsOneTheEncoderTakes)
{
    std::vector<std::string> asked;
    TJobEnvironment environment = TwoProcessors();
    // The fake encoder records each trial and accepts any size for codecs whose names start with
    // "mpeg", and otherwise only sizes with both sides even.
    environment.VideoAccepted = [&asked](const TVideoTrial& trial) {
        asked.push_back(trial.Codec + " " + std::to_string(trial.Width) + "x" + std::to_string(trial.Height));
        return trial.Codec.starts_with("mpeg") || (trial.Width % 2 == 0 && trial.Height % 2 == 0);
    };
    const struct {
        int32_t Row;
        int32_t Width;
        int32_t Height;
        const char* VideoEncoder;
        const char* Expected; // from "-b:v" on
        const char* Asked;
    } cases[] = {
        {1, 641, 361, "", "-b:v 996k -ar 44100 -r 25 -c:v libxvid -pix_fmt yuv420p -vf \"scale=640:360\" -sn",
         "libxvid 641x361"},
        {13, 641, 361, "", "-b:v 1097k -ar 44100 -r 25 -c:v wmv2 -pix_fmt yuv420p -vf \"scale=640:360\" -sn",
         "wmv2 641x361"},
        {5, 1919, 1081, "",
         "-b:v 3000k -ar 44100 -r 25 -c:v libx264 -pix_fmt yuv420p -vf \"scale=1918:1080\" -threads 2 -sn",
         "libx264 1919x1081"},
        {3, 361, 641, "", "-b:v 710k -ar 44100 -r 25 -c:v libx264 -vf \"scale=360:640\" -threads 2 -sn",
         "libx264 361x641"},
        {2, 640, 361, "",
         "-b:v 710k -ar 44100 -r 25 -c:v libx264 -pix_fmt yuv420p -vf \"scale=640:360\" -threads 2 -sn",
         "libx264 640x361"},
        {1, 3, 5, "", "-b:v 0k -ar 44100 -r 25 -c:v libxvid -pix_fmt yuv420p -vf \"scale=2:4\" -sn", "libxvid 3x5"},
        {4, 1, 1, "", "-b:v 0k -ar 44100 -r 25 -c:v libx264 -pix_fmt yuv420p -vf \"scale=2:2\" -threads 2 -sn",
         "libx264 1x1"},
        // Sizes the encoder takes stay as they were.
        {12, 641, 361, "", "-b:v 1102k -ar 44100 -r 25 -c:v mpeg1video -pix_fmt yuv420p -vf \"scale=641:361\" -sn",
         "mpeg1video 641x361"},
        {1, 641, 361, "MPEG4", "-b:v 1288k -ar 44100 -r 25 -c:v mpeg4 -pix_fmt yuv420p -vf \"scale=641:361\" -sn",
         "mpeg4 641x361"},
        {1, 640, 480, "", "-b:v 1328k -ar 44100 -r 25 -c:v libxvid -pix_fmt yuv420p -vf \"scale=640:480\" -sn", ""},
        // A profile's own size is not the source's.
        {7, 641, 361, "",
         "-b:v 332k -ar 44100 -r 25 -c:v libxvid -pix_fmt yuv420p -vf \"pad=642:482:0:60:black,scale=320:240\" -sn",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Row) + " " + std::to_string(c.Width) + "x" + std::to_string(c.Height));
        TCusOutputOptions settings = ClipSettings(c.Row);
        settings.SourceWidth = c.Width;
        settings.SourceHeight = c.Height;
        settings.VideoEncoder = c.VideoEncoder;
        // The trials are cleared for each case, so at most one trial, and only the first, is
        // checked per build.
        asked.clear();
        EXPECT_EQ(OutputOptions(settings, environment), std::string(" -b:a 128k ") + c.Expected);
        EXPECT_EQ(asked.empty() ? "" : asked.front(), c.Asked);
        EXPECT_LE(asked.size(), 1u);
    }
}

TEST_F(JobBuilderTest, OutputNamesNeverCollide)
{
    const std::string dir = folder.string() + "/";
    TCusOutputOptions settings = ClipSettings(5);
    settings.OutputFolder = dir;

    std::vector<std::string> batch;
    TJobEnvironment environment = TwoProcessors();
    // Names already handed out in this batch count as taken even though no file exists yet, so the
    // second build moves on to 002.
    environment.OutputNameInUse = [&](const std::string& name) {
        for (const std::string& taken : batch)
            if (SameOutputName(taken, name))
                return true;
        return false;
    };
    batch.push_back(BuildOutputOptions(settings, environment).FileName);
    batch.push_back(BuildOutputOptions(settings, environment).FileName);
    EXPECT_EQ(batch[0], dir + "clip_new001.mp4");
    EXPECT_EQ(batch[1], dir + "clip_new002.mp4");

    // A file on disk also takes the name.
    Touch("clip_new001.mp4");
    EXPECT_EQ(BuildOutputOptions(settings, TwoProcessors()).FileName, dir + "clip_new002.mp4");

    // Once 001 to 999 are taken, the counter goes on to four digits.
    for (int32_t n = 2; n <= 999; ++n)
        Touch("clip_new" + ZeroPad3(n) + ".mp4");
    EXPECT_EQ(BuildOutputOptions(settings, TwoProcessors()).FileName, dir + "clip_new1000.mp4");

    // With no output folder, the source's own folder is used, and only the last extension is
    // removed from the source name.
    settings.OutputFolder.clear();
    settings.SourceFile = dir + "movie.part.avi";
    EXPECT_EQ(BuildOutputOptions(settings, TwoProcessors()).FileName, dir + "movie.part_new001.mp4");
}

// A link holds its name whether or not its target exists, and so does a
// folder; a name too long to look up ends the search for the engine to
// refuse.
TEST_F(JobBuilderTest, EveryDirectoryEntryHoldsItsName)
{
    const std::string dir = folder.string() + "/";
    TCusOutputOptions settings = ClipSettings(5);
    settings.OutputFolder = dir;
    // A dangling link, a link to a real file and a folder each count as taken, so the search ends
    // at 004.
    std::filesystem::create_symlink(folder / "gone.mp4", folder / "clip_new001.mp4");
    std::filesystem::create_symlink(Touch("there.mp4"), folder / "clip_new002.mp4");
    std::filesystem::create_directory(folder / "clip_new003.mp4");
    EXPECT_EQ(BuildOutputOptions(settings, TwoProcessors()).FileName, dir + "clip_new004.mp4");

    // A 300-character name is too long to look up, so the first number is returned without
    // searching.
    const std::string longName(300, 'n');
    settings.SourceFile = "/src/" + longName + ".avi";
    EXPECT_EQ(BuildOutputOptions(settings, TwoProcessors()).FileName, dir + longName + "_new001.mp4");
}

} // namespace
