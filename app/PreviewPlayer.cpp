// The preview's pictures: stepping and seeking through the source, the track
// bar and its keys, and drawing each picture as the source or as the output
// would show it.

#include <algorithm>
#include <cstdint>

#include "app/FormatTable.h"
#include "app/Messages.h"
#include "app/PreviewGeometry.h"
#include "app/PreviewLayout.h"
#include "app/UnitQuorvid.h"
#include "controls/TarqBmpBtn.h"
#include "controls/TarqCmboBx.h"
#include "controls/TarqPanel.h"
#include "controls/TarqRadChk.h"
#include "controls/TarqTrkBar.h"
#include "engine/FFEncode.h"
#include "engine/decode/FFDecode.h"
#include "imaging/core/BrelvixProc.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/Types.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Menus.h"

namespace {

// The preview area's sky blue, shown while no picture is drawn.
constexpr TColor PreviewBackground = 0xF0CAA6;

// These values are the tags of the preview menu items. BtnPreview stores the chosen tag, and
// ShowCurrentFrame reads it to draw either the source as it is or the output frame.
enum PreviewMode : int32_t { pmOutput = 0, pmSource = 1 };

} // namespace

// ---- Stepping ------------------------------------------------------------------

bool TFrmQuorvid::ShowDecoded(bool decoded)
{
    // Returns the decoder's answer, so every stepping call tells its caller whether a new picture
    // arrived; on false the previous picture stays.
    if (decoded)
        ShowCurrentFrame();
    return decoded;
}

bool TFrmQuorvid::NextFrame() { return ShowDecoded(DIVidirov->Decoder()->Decode(VideoStreamIndex)); }

bool TFrmQuorvid::NextKeyFrame() { return ShowDecoded(DIVidirov->Decoder()->DecodeNextKeyFrame(VideoStreamIndex)); }

bool TFrmQuorvid::PreviousKeyFrame()
{
    return ShowDecoded(DIVidirov->Decoder()->DecodePreviousKeyFrame(VideoStreamIndex));
}

bool TFrmQuorvid::LastPicture()
{
    // SyncingBar makes the bar's change handler ignore the SetPosition below and keeps
    // ShowCurrentFrame from moving the thumb itself. The scope guard clears it even if decoding
    // throws.
    SyncingBar = true;
    const TScopeExit endSync([&] { SyncingBar = false; });
    const bool shown = ShowDecoded(DIVidirov->Decoder()->DecodeLastPicture(VideoStreamIndex));
    if (shown)
        TrackBarPlay->SetPosition(TrackBarPlay->Max());
    // Recorded whether or not the thumb moved, so the next change compares against where the bar
    // really is.
    LastBarPosition = TrackBarPlay->Position();
    return shown;
}

void TFrmQuorvid::SeekToTime(int64_t time)
{
    // A failed seek leaves the shown picture and time unchanged.
    if (DIVidirov->Decoder()->DecodeAt(time, VideoStreamIndex))
        ShowCurrentFrame();
}

void TFrmQuorvid::BtnPrvKeyFrameClick(TObject*)
{
    PreviousKeyFrame();
    // Focus goes back to the track bar after each button click, so the arrow keys keep reaching
    // TrackBarPlayKeyDown.
    FocusTrackBar();
}

void TFrmQuorvid::BtnNextFrameClick(TObject*)
{
    NextFrame();
    FocusTrackBar();
}

void TFrmQuorvid::BtnNextKeyFrameClick(TObject*)
{
    NextKeyFrame();
    FocusTrackBar();
}

// ---- The track bar -------------------------------------------------------------

int64_t TFrmQuorvid::BarTime() const
{
    const int32_t max = TrackBarPlay->Max();
    // A bar with no range maps to time 0 instead of dividing by zero.
    if (max < 1)
        return 0;
    // Position over range times Duration: at position 250 of 1000 with Duration 8000000 the time
    // is 2000000.
    return Round(static_cast<long double>(TrackBarPlay->Position()) / max * Duration);
}

void TFrmQuorvid::SyncBarToTime()
{
    const int32_t max = TrackBarPlay->Max();
    // The inverse of BarTime: CurrentPTS 2000000 of 8000000 on a range of 1000 gives 250. The only
    // caller checks Duration > 0 first.
    const int64_t position = Round(static_cast<long double>(max) * CurrentPTS / Duration);
    SyncingBar = true;
    const TScopeExit endSync([&] { SyncingBar = false; });
    // A time past Duration would put the thumb beyond Max, so the position is capped there. The
    // lower bound only keeps the narrowing cast in range.
    TrackBarPlay->SetPosition(static_cast<int32_t>(std::clamp<int64_t>(position, INT32_MIN, max)));
}

void TFrmQuorvid::TrackBarPlayChange(TObject*)
{
    // Set while the form changes controls in code, so those changes decode nothing.
    if (SuppressEvents)
        return;
    TFFDecoder& decoder = *DIVidirov->Decoder();
    // Without pictures to decode (no video stream, or an mp3), the bar only sets the shown time.
    if (decoder.VideoStreamCount() == 0 || decoder.GetInputFormatName() == "mp3") {
        CurrentPTS = BarTime();
        LabelPTS->SetCaption(FormatTimeStamp(CurrentPTS));
        return;
    }
    const int32_t position = TrackBarPlay->Position();
    // A change made by code (SyncingBar) or one to the same position decodes nothing.
    if (!SyncingBar && TrackBarPlay->Enabled() && position != LastBarPosition) {
        // The bar stays where the user put it while the picture follows. Its
        // far end stands for the last picture: the file's duration may end
        // before it, as an MPEG program stream's does.
        SyncingBar = true;
        try {
            // The step decides how to decode. With LastBarPosition 40, position 41 decodes the
            // next frame, 39 the previous one, Max the last picture, and any other position seeks
            // to its time.
            if (position == TrackBarPlay->Max())
                ShowDecoded(decoder.DecodeLastPicture(VideoStreamIndex));
            else if (position == LastBarPosition + 1)
                ShowDecoded(decoder.Decode(VideoStreamIndex));
            else if (position == LastBarPosition - 1)
                ShowDecoded(decoder.DecodePreviousFrame(VideoStreamIndex));
            else
                SeekToTime(BarTime());
        } catch (...) {
            // The bar state is reset before rethrowing; otherwise SyncingBar would stay set and
            // every later move would be ignored.
            LastBarPosition = TrackBarPlay->Position();
            SyncingBar = false;
            throw;
        }
    }
    LastBarPosition = TrackBarPlay->Position();
    SyncingBar = false;
}

void TFrmQuorvid::TrackBarPlayKeyDown(TObject*, uint16_t& key, TShiftState shift)
{
    // Each handled key is set to 0 so the track bar does not also move its thumb.
    const bool shifted = (shift & ssShift) != 0;
    if (key == VK_RIGHT && BtnNextKeyFrame->Enabled()) {
        key = 0;
        (shifted ? BtnNextFrame : BtnNextKeyFrame)->Click();
    } else if (key == VK_LEFT && BtnPrvKeyFrame->Enabled()) {
        key = 0;
        // Shift+Left is consumed but steps nowhere, since there is no single-frame back button.
        if (!shifted)
            BtnPrvKeyFrame->Click();
    } else if (key == VK_END && BtnNextKeyFrame->Enabled()) {
        // Also where the thumb is at the far end already: a picture before
        // the last one can stand there.
        key = 0;
        LastPicture();
    }
}

// ---- Drawing -------------------------------------------------------------------

void TFrmQuorvid::ShowCurrentFrame()
{
    TFFDecoder& decoder = *DIVidirov->Decoder();
    // A picture without a time stamp keeps the previous time.
    if (decoder.CurrentPTS() != NoTimeStamp) {
        CurrentPTS = decoder.CurrentPTS();
        // FirstPTS takes the first time stamp seen and is set only once per source, while it still
        // holds UnsetStart.
        if (FirstPTS == UnsetStart)
            FirstPTS = CurrentPTS;
    }
    LabelPTS->SetCaption(FormatTimeStamp(CurrentPTS));
    // While the bar drives decoding it stays where the user put it. Duration > 0 keeps
    // SyncBarToTime from dividing by zero.
    if (!SyncingBar && Duration > 0)
        SyncBarToTime();
    TBitmap& frame = *FrameBitmap();
    // If the frame cannot be copied, the previous picture remains.
    if (decoder.CopyToBitmap(frame)) {
        if (BtnPreview->Tag() == pmSource) {
            // Source mode draws the frame at its own size, stretched to fit and without rotation.
            DrawPreviewFrame(frame, Rect(0, 0, frame.Width(), frame.Height()), true, "0");
        } else {
            // Output mode uses the size and rotation the current format, frame size and rotate
            // choices would give.
            const TOutputFrame output = OutputFrame();
            DrawPreviewFrame(frame, Rect(0, 0, output.Width, output.Height), CheckBoxStretch->Checked(),
                             output.Rotation);
        }
    }
    PanelViewBk->Show();
}

TOutputFrame TFrmQuorvid::OutputFrame() const
{
    // The format combo's row indexes FormatTable, which gives the extension and kind.
    const int32_t row = ComboBoxFormat->ItemIndex();
    TOutputChoice choice;
    choice.Extension = FormatTableEntry(row, ftExtension);
    choice.Kind = FormatTableEntry(row, ftKind);
    choice.FrameSizeIndex = ComboBoxFrameSize->ItemIndex();
    choice.FrameSizeText = ComboBoxFrameSize->Text();
    choice.FrameSizeVisible = ComboBoxFrameSize->Visible();
    choice.RotateEnabled = ComboBoxRotate->Enabled();
    choice.RotateText = ComboBoxRotate->Text();
    return OutputFrameOf(choice, FrameBitmap()->Width(), FrameBitmap()->Height());
}

void TFrmQuorvid::DrawPreviewFrame(TBitmap& frame, const TRect& output, bool stretch, const std::string& rotation)
{
    // The layout fits the frame into PanelViewBk's client area and gives the panel's rectangle,
    // the picture's rectangle and its rotation angle.
    const TPreviewLayout layout =
        LayOutPreview(frame.Width(), frame.Height(), output, stretch, rotation, PanelViewBk->ClientRect());
    // An empty preview area, output or frame leaves nothing to draw.
    if (frame.Width() <= 0 || frame.Height() <= 0 || layout.Empty())
        return;
    TBitmap& picture = *ImagePlay->Picture()->Bitmap();
    // The panel, image and bitmap are resized only when the layout changes, not on every frame.
    if (PanelPlayBk->Width() != layout.Frame.Width() || PanelPlayBk->Height() != layout.Frame.Height() ||
        ImagePlay->Width() != layout.Picture.Width() || ImagePlay->Height() != layout.Picture.Height()) {
        PanelPlayBk->SetBoundsRect(layout.Frame);
        ImagePlay->SetBoundsRect(layout.Picture);
        picture.SetSize(layout.Picture.Width(), layout.Picture.Height());
    }
    // A rotated preview is resampled to the picture size in the work bitmap, then rotated there.
    // An unrotated one is stretched straight into the picture.
    if (layout.Angle != 0) {
        workBitmap_->CopyFromTBitmap(frame);
        BrelvixProc->Resample(layout.PictureWidth, layout.PictureHeight, rfNone);
        BrelvixProc->Rotate(layout.Angle, true, 0, static_cast<TColor>(-1));
        picture.Canvas()->Draw(0, 0, workBitmap_->GetVclBitmap());
    } else {
        picture.Canvas()->StretchDraw(Rect(0, 0, layout.PictureWidth, layout.PictureHeight), &frame);
    }
    // The scales give picture pixels per frame pixel: a 1920-wide frame drawn 640 wide gives 1/3.
    PreviewScaleX = double(layout.PictureWidth) / frame.Width();
    PreviewScaleY = double(layout.PictureHeight) / frame.Height();
}

void TFrmQuorvid::FillPreviewBackground()
{
    TBitmap& picture = *ImagePlay->Picture()->Bitmap();
    // The bitmap is matched to the image's size so the fill covers the whole visible area.
    if (picture.Width() != ImagePlay->Width() || picture.Height() != ImagePlay->Height())
        picture.SetSize(ImagePlay->Width(), ImagePlay->Height());
    picture.Canvas()->Brush()->SetColor(PreviewBackground);
    picture.Canvas()->FillRect(Rect(0, 0, picture.Width(), picture.Height()));
}

void TFrmQuorvid::RefreshPreview()
{
    // A hidden preview area leaves nothing to refresh.
    if (!PanelViewBk->Visible())
        return;
    ShowCurrentFrame();
    RefreshWatermark();
}

// ---- Source or output ----------------------------------------------------------

void TFrmQuorvid::BtnPreviewClick(TObject*)
{
    // The point (0, Height) in button coordinates is the button's lower-left corner, so the menu
    // opens just below it.
    const TPoint below = BtnPreview->ClientToScreen(TPoint{0, BtnPreview->Height()});
    PopupMenuPreview->Popup(below.X, below.Y);
}

void TFrmQuorvid::PM_OutputVideoClick(TObject* sender)
{
    const auto* item = static_cast<TMenuItem*>(sender);
    // Choosing the mode already shown changes nothing. A new one sets a caption such as "Preview -
    // " plus the item's caption and redraws.
    if (item->Tag() != BtnPreview->Tag()) {
        BtnPreview->SetCaption(MS_Preview + " - " + item->Caption());
        BtnPreview->SetTag(item->Tag());
        RefreshPreview();
    }
    FocusTrackBar();
}

void TFrmQuorvid::ImagePlayClick(TObject*) { FocusTrackBar(); }

void TFrmQuorvid::ComboBoxFrameSizeChange(TObject*)
{
    // Frame size changes made by code do not redraw the preview.
    if (!SuppressEvents)
        RefreshPreview();
}
