#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "app/ConversionTask.h"
#include "app/PreviewGeometry.h"
#include "app/tests/LoadedWindow.h"
#include "controls/TarqBmpBtn.h"
#include "controls/TarqBtnEdt.h"
#include "controls/TarqPanel.h"
#include "controls/TarqRadChk.h"
#include "controls/TarqTrkBar.h"
#include "imaging/core/BrelvixProc.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Menus.h"

using namespace preview_test;

namespace {

// The video pictures' times as ffprobe lists them, in µs from the stream's
// start: every picture's, or the key frames' alone. A picture it lists
// without a time (a program stream's last) takes its predecessor's time and
// step again, as the ffmpeg tool gives it.
std::vector<int64_t> ProbedFrameTimes(const std::string& file, bool keyFrames = false)
{
    const std::string quoted = " \"" + file + "\"";
    const double start = std::atof(ShellOutput("ffprobe -v error -select_streams v:0 -show_entries "
                                               "stream=start_time -of csv=p=0" +
                                               quoted)
                                       .c_str());
    std::istringstream lines(ShellOutput(media_oracle::SingleThreadFfprobe +
                                         " -select_streams v:0 -show_entries "
                                         "frame=key_frame,best_effort_timestamp_time -of csv=p=0" +
                                         quoted));
    std::vector<int64_t> times;
    std::vector<int64_t> all;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() <= 2)
            continue;
        const size_t count = all.size();
        if (line.compare(2, 3, "N/A") != 0)
            all.push_back(std::llround((std::atof(line.c_str() + 2) - start) * 1e6));
        else if (count >= 2)
            all.push_back(2 * all[count - 1] - all[count - 2]);
        else
            continue;
        if (!keyFrames || line[0] == '1')
            times.push_back(all.back());
    }
    return times;
}

// The decoded picture as ffmpeg's own decoder gives picture `index`: the
// mean difference of the colour bytes.
double MeanDifferenceFromFfmpeg(TBitmap& frame, const std::string& file, int32_t index)
{
    const std::string pixels =
        ShellOutput(media_oracle::SingleThreadFfmpeg + " -i \"" + file + "\" -vf \"select=eq(n\\," +
                    std::to_string(index) + ")\" -frames:v 1 -f rawvideo -pix_fmt bgra -");
    const size_t rowBytes = static_cast<size_t>(frame.Width()) * 4;
    if (pixels.size() != rowBytes * frame.Height())
        return 255;
    double total = 0;
    for (int32_t y = 0; y < frame.Height(); ++y) {
        const uint8_t* row = frame.ScanLine(y);
        for (size_t x = 0; x < rowBytes; ++x)
            if (x % 4 != 3)
                total += std::abs(int(row[x]) - int(uint8_t(pixels[y * rowBytes + x])));
    }
    return total / (double(frame.Width()) * frame.Height() * 3);
}

bool IsRed(TColor color) { return (color & 0xFF) > 180 && ((color >> 8) & 0xFF) < 80 && ((color >> 16) & 0xFF) < 80; }

// The colour of the first picture of `file` at (x, y), as the ffmpeg tool decodes it.
TColor PixelOf(const std::string& file, int32_t x, int32_t y)
{
    const std::string rgb =
        ShellOutput("ffmpeg -nostdin -v error -i \"" + file + "\" -frames:v 1 -vf crop=2:2:" + std::to_string(x) + ":" +
                    std::to_string(y) + " -f rawvideo -pix_fmt rgb24 -");
    // 2 x 2: the chroma planes of a 1 x 1 crop would be empty.
    if (rgb.size() != 12)
        return clNone;
    return TColor(uint8_t(rgb[0]) | uint8_t(rgb[1]) << 8 | uint8_t(rgb[2]) << 16);
}

// Converts the window's first row as it is set now into a fresh `folder`;
// false when the task was refused.
bool ConvertRow(TFrmQuorvid& form, const std::string& folder)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    form.EditPath->SetText(folder);
    TCusOutputOptions& record = TFrmQuorvid::RecordOf(*form.ListViewFiles->Items()->Item(0));
    form.SaveFileSettings(record);
    VIDArarozo encoder(nullptr);
    if (!AddConversionTask(encoder, record, MachineJobEnvironment(encoder)).empty())
        return false;
    conversion_test::RunToEnd(encoder);
    return true;
}

} // namespace

class PreviewPlayerTest : public LoadedWindowTest {
protected:
    std::string Shown() const { return form->LabelPTS->Caption(); }
    void MoveBar(int32_t position) { form->TrackBarPlay->SetPosition(position); }
    uint16_t PressOnBar(uint16_t key, TShiftState shift)
    {
        form->TrackBarPlay->OnKeyDown(form->TrackBarPlay, key, shift);
        return key;
    }
    TBitmap& Picture() { return *form->ImagePlay->Picture()->Bitmap(); }
};

TEST_F(PreviewPlayerTest, SteppingShowsEveryTimeFfprobeLists)
{
    const std::vector<int64_t> probed = ProbedFrameTimes(VideoClip);
    ASSERT_EQ(probed.size(), 50u);
    Add(VideoClip);
    ASSERT_TRUE(form->PanelViewBk->Visible());
    std::vector<std::string> shown{Shown()};
    while (form->NextFrame())
        shown.push_back(Shown());
    std::vector<std::string> expected;
    for (int64_t time : probed)
        expected.push_back(FormatTimeStamp(time));
    // The last B-frames come out of the codec too.
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(form->FirstPTS, probed.front());
}

TEST_F(PreviewPlayerTest, PicturesWithoutTimeStampsKeepThePreviousTime)
{
    Add(UntimedClip);
    ASSERT_TRUE(form->PanelViewBk->Visible());
    int32_t pictures = 1;
    while (form->NextFrame())
        ++pictures;
    EXPECT_EQ(pictures, 25);
    EXPECT_EQ(Shown(), "00:00:00.000");
    EXPECT_EQ(form->CurrentPTS, 0);
    EXPECT_EQ(form->FirstPTS, UnsetStart);
    EXPECT_EQ(SeekOffset(form->FirstPTS, 400'000, 0), 400'000);
}

TEST_F(PreviewPlayerTest, FirstAndLastPicturesMatchFfmpegs)
{
    Add(VideoClip);
    EXPECT_LT(MeanDifferenceFromFfmpeg(*form->FrameBitmap(), VideoClip, 0), 1.0);
    while (form->NextFrame()) {}
    EXPECT_LT(MeanDifferenceFromFfmpeg(*form->FrameBitmap(), VideoClip, 49), 1.0);
}

TEST_F(PreviewPlayerTest, BarStepsDecodeOnePictureAndJumpsSeek)
{
    const std::vector<int64_t> probed = ProbedFrameTimes(VideoClip);
    Add(VideoClip);
    ASSERT_EQ(form->TrackBarPlay->Max(), 50);
    MoveBar(1);
    EXPECT_EQ(Shown(), FormatTimeStamp(probed[1]));
    MoveBar(2);
    EXPECT_EQ(Shown(), FormatTimeStamp(probed[2]));
    MoveBar(1);
    EXPECT_EQ(Shown(), FormatTimeStamp(probed[1]));
    // The bar stays where the user put it.
    EXPECT_EQ(form->TrackBarPlay->Position(), 1);

    for (int32_t position : {25, 37, 10, 49}) {
        MoveBar(position);
        const int64_t time = std::llround(double(position) / 50 * form->Duration);
        int64_t first = -1;
        for (int64_t probedTime : probed)
            if (probedTime >= time && (first < 0 || probedTime < first))
                first = probedTime;
        EXPECT_EQ(Shown(), FormatTimeStamp(first)) << position;
        EXPECT_EQ(form->LastBarPosition, position);
    }
}

TEST_F(PreviewPlayerTest, EndKeyAndThumbAtTheFarRightShowTheLastPicture)
{
    form->Show();
    Pump();
    TTarqTrackBar& bar = *form->TrackBarPlay;
    // A program stream's duration ends before its last picture, which comes
    // out of the codec without a time.
    const std::string programClip = MediaFolder + "preview-groups.vob";
    Generate(programClip,
             "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i sine=duration=2 -c:v mpeg2video -bf 2 "
             "-g 12 -c:a mp2 -b:a 32k -f vob");
    // MPEG-TS seeks past its last key frame when asked for the end.
    for (const std::string& clip : {VideoClip, TransportClip, programClip}) {
        SCOPED_TRACE(clip);
        const std::vector<int64_t> probed = ProbedFrameTimes(clip);
        form->PM_RemoveallClick(form->PM_Removeall);
        Add(clip);
        Pump();
        // A click on the picture hands the keys to the bar, as every preview control does.
        backend.Click(form->ImagePlay->ClientToScreen(TPoint{10, 10}));
        Pump();
        ASSERT_TRUE(bar.Focused());
        const auto expectLastPicture = [&](const char* how) {
            EXPECT_EQ(bar.Position(), bar.Max()) << how;
            EXPECT_EQ(Shown(), FormatTimeStamp(probed.back())) << how;
            EXPECT_EQ(form->CurrentPTS, probed.back()) << how;
            EXPECT_LT(MeanDifferenceFromFfmpeg(*form->FrameBitmap(), clip, int32_t(probed.size()) - 1), 1.0) << how;
        };
        backend.PressKey(VK_END);
        Pump();
        expectLastPicture("End");
        // A picture before the last one can put the thumb at the far end
        // already (the program stream's does): End still goes on to the last.
        form->SeekToTime(probed[probed.size() - 3]);
        EXPECT_EQ(Shown(), FormatTimeStamp(probed[probed.size() - 3]));
        backend.PressKey(VK_END);
        Pump();
        expectLastPicture("End near the end");
        // Left steps back from there by key frames.
        std::vector<int64_t> keyFrames = ProbedFrameTimes(clip, true);
        while (!keyFrames.empty() && keyFrames.back() >= probed.back())
            keyFrames.pop_back();
        ASSERT_GE(keyFrames.size(), 3u);
        for (size_t back = 1; back <= 2; ++back) {
            backend.PressKey(VK_LEFT);
            Pump();
            EXPECT_EQ(Shown(), FormatTimeStamp(keyFrames[keyFrames.size() - back])) << back;
        }
        backend.PressKey(VK_END);
        Pump();

        backend.PressKey(VK_HOME);
        Pump();
        EXPECT_EQ(Shown(), FormatTimeStamp(probed.front()));

        // Dragged past the end of the track.
        const TRect thumb = bar.ThumbRect();
        const int32_t middle = (thumb.Top + thumb.Bottom) / 2;
        const TPoint grip = bar.ClientToScreen(TPoint{(thumb.Left + thumb.Right) / 2, middle});
        const TPoint beyond = bar.ClientToScreen(TPoint{bar.Width() + 40, middle});
        backend.MouseDown(grip);
        backend.MouseMove(TPoint{(grip.X + beyond.X) / 2, grip.Y});
        backend.MouseMove(beyond);
        backend.MouseUp(beyond);
        Pump();
        expectLastPicture("drag");
    }
}

TEST_F(PreviewPlayerTest, ArrowKeysStepByKeyFrames)
{
    Add(VideoClip);
    // Key frames every 12 pictures at 25 fps.
    EXPECT_EQ(PressOnBar(VK_RIGHT, 0), 0);
    EXPECT_EQ(Shown(), "00:00:00.480");
    EXPECT_EQ(PressOnBar(VK_RIGHT, ssShift), 0);
    EXPECT_EQ(Shown(), "00:00:00.520");
    EXPECT_EQ(PressOnBar(VK_RIGHT, 0), 0);
    EXPECT_EQ(Shown(), "00:00:00.960");
    // Shift+Left is swallowed; Left goes back a key frame.
    EXPECT_EQ(PressOnBar(VK_LEFT, ssShift), 0);
    EXPECT_EQ(Shown(), "00:00:00.960");
    EXPECT_EQ(PressOnBar(VK_LEFT, 0), 0);
    EXPECT_EQ(Shown(), "00:00:00.480");
    EXPECT_EQ(PressOnBar(VK_UP, 0), VK_UP);

    form->PM_RemoveallClick(form->PM_Removeall);
    EXPECT_EQ(PressOnBar(VK_RIGHT, 0), VK_RIGHT); // nothing to step through
}

// A transport stream whose only key frame is its first picture: Right has no
// key frame to go to and leaves the picture, and the next frame follows it.
TEST_F(PreviewPlayerTest, RightStaysWhereNoKeyFrameFollows)
{
    const std::string clip = MediaFolder + "preview-one-key.ts";
    Generate(clip,
             "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v libx264 -bf 2 -g 1000 "
             "-x264-params scenecut=0 -pix_fmt yuv420p");
    Add(clip);
    EXPECT_EQ(PressOnBar(VK_RIGHT, 0), 0);
    EXPECT_EQ(Shown(), "00:00:00.000");
    EXPECT_LT(MeanDifferenceFromFfmpeg(*form->FrameBitmap(), clip, 0), 1.0);
    EXPECT_EQ(PressOnBar(VK_RIGHT, ssShift), 0);
    EXPECT_EQ(Shown(), "00:00:00.040");
    EXPECT_LT(MeanDifferenceFromFfmpeg(*form->FrameBitmap(), clip, 1), 1.0);
}

TEST_F(PreviewPlayerTest, OutputModeDrawsTheOutputFrame)
{
    const struct {
        const char* profile;
        const char* rotation;
        bool stretch;
        TRect frame, picture;
    } cases[] = {
        {"3GP - 3GP Video", "0", false, Rect(74, 0, 293, 180), Rect(0, 8, 219, 172)},
        {"3GP - 3GP Video", "0", true, Rect(74, 0, 293, 180), Rect(0, 0, 219, 180)},
        {"3GP - 3GP Video", "90", false, Rect(74, 0, 293, 180), Rect(0, 8, 219, 172)},
        {"MP4 - iPhone H.264 Video", "0", false, Rect(64, 0, 303, 180), Rect(0, 0, 239, 180)},
        {"AVI - AVI Movie", "90", false, Rect(116, 0, 251, 180), Rect(0, 0, 135, 180)},
    };
    Add(VideoClip);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.rotation);
        ChooseProfile(ProfileRow(c.profile));
        Choose(*form->ComboBoxRotate, c.rotation);
        form->ComboBoxRotateChange(form->ComboBoxRotate);
        form->CheckBoxStretch->SetChecked(c.stretch);
        form->ComboBoxFrameSizeChange(form->CheckBoxStretch);
        EXPECT_EQ(form->PanelPlayBk->BoundsRect(), c.frame);
        EXPECT_EQ(form->ImagePlay->BoundsRect(), c.picture);
        EXPECT_EQ(Picture().Width(), c.picture.Width());
        EXPECT_EQ(Picture().Height(), c.picture.Height());
    }
}

TEST_F(PreviewPlayerTest, SourceModeDrawsTheFrameUnchanged)
{
    ChooseProfile(ProfileRow("3GP - 3GP Video"));
    Add(VideoClip);
    ASSERT_EQ(form->PanelPlayBk->Width(), 219);
    form->PM_SourceVideo->Click();
    EXPECT_EQ(form->BtnPreview->Caption(), MS_Preview + " - " + form->PM_SourceVideo->Caption());
    EXPECT_EQ(form->BtnPreview->Tag(), 1);
    EXPECT_EQ(form->PanelPlayBk->BoundsRect(), Rect(64, 0, 303, 180));
    EXPECT_EQ(form->ImagePlay->BoundsRect(), Rect(0, 0, 239, 180));
    EXPECT_DOUBLE_EQ(form->PreviewScaleX, 239.0 / 640);
    form->PM_OutputVideo->Click();
    EXPECT_EQ(form->BtnPreview->Caption(), MS_Preview + " - " + form->PM_OutputVideo->Caption());
    EXPECT_EQ(form->BtnPreview->Tag(), 0);
    EXPECT_EQ(form->PanelPlayBk->Width(), 219);
}

// Where the output ("nativerotate", clockwise) puts the top-left marker.
struct TPreviewTurn {
    const char* rotation;
    bool right, bottom;
};

// Two rotations a test: the second turns a preview the first has turned
// already, so the undo count after both shows that turning keeps no copies.
struct TPreviewTurnGroup {
    const char* name;
    TPreviewTurn first, second;
};

class RotatedPreviewTest : public PreviewPlayerTest, public ::testing::WithParamInterface<TPreviewTurnGroup> {};

TEST_P(RotatedPreviewTest, TurnsLikeTheOutput)
{
    const TPreviewTurnGroup& group = GetParam();
    ChooseProfile(ProfileRow("AVI - AVI Movie"));
    Add(MarkerClip);
    for (const TPreviewTurn& c : {group.first, group.second}) {
        SCOPED_TRACE(c.rotation);
        Choose(*form->ComboBoxRotate, c.rotation);
        form->ComboBoxRotateChange(form->ComboBoxRotate);
        const int32_t w = Picture().Width();
        const int32_t h = Picture().Height();
        const TCanvas& canvas = *Picture().Canvas();
        const std::string folder = MediaFolder + "turned-" + group.name + "/";
        ASSERT_TRUE(ConvertRow(*form, folder));
        const std::string output = folder + "marker_new001.avi";
        const auto probed = conversion_test::Probe(output, "v:0");
        const int32_t ow = std::atoi(probed.at("width").c_str());
        const int32_t oh = std::atoi(probed.at("height").c_str());
        for (bool right : {false, true})
            for (bool bottom : {false, true}) {
                const bool marked = right == c.right && bottom == c.bottom;
                const char* corner =
                    right ? (bottom ? "bottom right" : "top right") : (bottom ? "bottom left" : "top left");
                EXPECT_EQ(IsRed(canvas.Pixels(right ? w - w / 8 : w / 8, bottom ? h - h / 8 : h / 8)), marked)
                    << "preview " << corner;
                EXPECT_EQ(IsRed(PixelOf(output, right ? ow - ow / 8 : ow / 8, bottom ? oh - oh / 8 : oh / 8)), marked)
                    << "output " << corner;
            }
    }
    // One undo copy per operation, never read back.
    EXPECT_LE(form->BrelvixProc->GetUndoCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Rotations, RotatedPreviewTest,
                         ::testing::Values(TPreviewTurnGroup{"0and90", {"0", false, false}, {"90", true, false}},
                                           TPreviewTurnGroup{"180and270", {"180", true, true}, {"270", false, true}}),
                         [](const ::testing::TestParamInfo<TPreviewTurnGroup>& group) {
                             return std::string(group.param.name);
                         });

// A phone clip is previewed, sized and converted upright, as players show it.
TEST_F(PreviewPlayerTest, PhoneClipPreviewsAndConvertsUpright)
{
    ChooseProfile(ProfileRow("AVI - AVI Movie"));
    Add(PhoneClip);
    TBitmap& frame = *form->FrameBitmap();
    ASSERT_EQ(frame.Width(), 480);
    ASSERT_EQ(frame.Height(), 640);
    EXPECT_LT(MeanDifferenceFromFfmpeg(frame, PhoneClip, 0), 1.0);
    EXPECT_TRUE(IsRed(Picture().Canvas()->Pixels(Picture().Width() * 7 / 8, Picture().Height() / 8)));
    EXPECT_FALSE(IsRed(Picture().Canvas()->Pixels(Picture().Width() / 8, Picture().Height() / 8)));
    const std::string folder = MediaFolder + "upright/";
    ASSERT_TRUE(ConvertRow(*form, folder));
    const std::string output = folder + "phone-marker_new001.avi";
    const auto probed = conversion_test::Probe(output, "v:0");
    const int32_t width = std::atoi(probed.at("width").c_str()), height = std::atoi(probed.at("height").c_str());
    // The frame size follows the upright source.
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 640);
    EXPECT_TRUE(IsRed(PixelOf(output, width * 7 / 8, height / 8)));
    EXPECT_FALSE(IsRed(PixelOf(output, width / 8, height / 8)));
}

TEST_F(PreviewPlayerTest, ResetClearsThePreview)
{
    Add(VideoClip);
    form->PM_RemoveallClick(form->PM_Removeall);
    EXPECT_FALSE(form->PanelViewBk->Visible());
    EXPECT_EQ(form->FrameBitmap()->Width(), 0);
    EXPECT_EQ(Picture().Canvas()->Pixels(1, 1), TColor(0xF0CAA6));
    // An empty frame draws nothing.
    const TRect before = form->ImagePlay->BoundsRect();
    form->DrawPreviewFrame(*form->FrameBitmap(), Rect(0, 0, 640, 480), true, "90");
    EXPECT_EQ(form->ImagePlay->BoundsRect(), before);
}
