// The "Water Mark" and "Edit" tabs: a PNG laid over the picture at one of
// nine places, or a quarter-turn rotation; choosing one clears the other.

#include "app/PreviewLayout.h"
#include "app/UnitQuorvid.h"
#include "app/WatermarkPicture.h"
#include "controls/TarqBtnEdt.h"
#include "controls/TarqCmboBx.h"
#include "controls/TarqPanel.h"
#include "controls/TarqRadChk.h"
#include "controls/TarqSpnEdt.h"
#include "engine/FFEncode.h"
#include "engine/decode/FFDecode.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Image.h"

namespace {

// The middle column and the middle row ignore their margin.
bool UsesMarginX(int32_t placement) { return (placement >= 0 && placement <= 2) || (placement >= 6 && placement <= 8); }

// Placements run 0 to 8: the X margin counts for 0-2 and 6-8 and the Y margin for every placement
// but 1, 4 and 7, so 4 uses neither, 1 only X and 3 only Y.
bool UsesMarginY(int32_t placement) { return placement >= 0 && placement <= 8 && placement % 3 != 1; }

} // namespace

// Checking resets the rotation under SuppressEvents so that ComboBoxRotateChange does not run and
// uncheck the box again. The loop enables both margins, and the call to ComboBoxPostionChange then
// disables the ones the placement ignores. Unchecking disables all four controls.
void TFrmQuorvid::CheckBoxWatermarkClick(TObject*)
{
    if (SuppressEvents)
        return;
    const bool active = CheckBoxWatermark->Checked();
    if (active) {
        // A watermark and a rotation exclude each other.
        SuppressEvents = true;
        ComboBoxRotate->SetItemIndex(0);
        SuppressEvents = false;
    }
    for (TControl* control : std::initializer_list<TControl*>{EditPathWatermark, ComboBoxPostion, SpinEditX, SpinEditY})
        control->SetEnabled(active);
    if (active)
        ComboBoxPostionChange(ComboBoxPostion);
    RefreshPreview();
}

// A cancelled dialog leaves the path and the preview as they were.
void TFrmQuorvid::EditPathWatermarkButtonClick(TObject*)
{
    if (!OpenDialogWM->Execute())
        return;
    EditPathWatermark->SetText(OpenDialogWM->FileName());
    RefreshPreview();
}

// A typed path counts as a picked one: the preview shows the picture where the output will
// have it, and the position saved for the conversion is the one shown.
void TFrmQuorvid::EditPathWatermarkChange(TObject*)
{
    if (!SuppressEvents)
        RefreshWatermark();
}

void TFrmQuorvid::ComboBoxPostionChange(TObject*)
{
    if (SuppressEvents)
        return;
    const int32_t placement = ComboBoxPostion->ItemIndex();
    SpinEditX->SetEnabled(UsesMarginX(placement));
    SpinEditY->SetEnabled(UsesMarginY(placement));
    // The enabled state of the margin spins follows the placement always, but the mark is only
    // moved while the preview and the mark both show.
    if (PanelViewBk->Visible() && ImageWatermark->Visible())
        PlaceWatermarkPreview(placement, SpinEditX->IntValue(), SpinEditY->IntValue());
}

void TFrmQuorvid::SpinEditXChange(TObject*)
{
    if (SuppressEvents || !PanelViewBk->Visible() || !ImageWatermark->Visible())
        return;
    PlaceWatermarkPreview(ComboBoxPostion->ItemIndex(), SpinEditX->IntValue(), SpinEditY->IntValue());
}

void TFrmQuorvid::ComboBoxRotateChange(TObject*)
{
    // Changes made while the list is disabled are ignored. The text "0" is the unrotated entry;
    // any other angle turns the watermark off.
    if (SuppressEvents || !ComboBoxRotate->Enabled())
        return;
    if (ComboBoxRotate->Text() != "0" && CheckBoxWatermark->Visible()) {
        // Quietly: the watermark's controls keep their state.
        SuppressEvents = true;
        CheckBoxWatermark->SetChecked(false);
        SuppressEvents = false;
    }
    // The background is refilled before the frame is drawn again at the new angle.
    FillPreviewBackground();
    RefreshPreview();
}

bool TFrmQuorvid::LoadWatermarkPreview(const std::string& path)
{
    // The mark is hidden first, so a hidden preview or a file that fails to load leaves it hidden.
    // A failed load also leaves the old picture in place.
    ImageWatermark->Hide();
    if (!PanelViewBk->Visible() || !LoadWatermarkPicture(*ImageWatermark->Picture(), path))
        return false;
    ImageWatermark->Show();
    return true;
}

// The margins are in source pixels, and WatermarkPreviewBounds maps them into the preview through
// PreviewScaleX and PreviewScaleY, relative to where ImagePlay sits inside PanelPlayBk.
void TFrmQuorvid::PlaceWatermarkPreview(int32_t placement, int32_t marginX, int32_t marginY)
{
    TWatermarkPreview preview;
    preview.Placement = placement;
    preview.MarginX = marginX;
    preview.MarginY = marginY;
    preview.PngWidth = ImageWatermark->Picture()->Width();
    preview.PngHeight = ImageWatermark->Picture()->Height();
    preview.ScaleX = PreviewScaleX;
    preview.ScaleY = PreviewScaleY;
    preview.Frame = PanelPlayBk->BoundsRect();
    preview.Picture = TPoint{ImagePlay->Left(), ImagePlay->Top()};
    ImageWatermark->SetBoundsRect(WatermarkPreviewBounds(preview));
}

bool TFrmQuorvid::WatermarkShown() const
{
    return CheckBoxWatermark->Visible() && CheckBoxWatermark->Enabled() && CheckBoxWatermark->Checked() &&
        ImageWatermark->Visible() && PanelViewBk->Visible();
}

TPoint TFrmQuorvid::WatermarkSourcePosition() const
{
    if (!WatermarkShown())
        return {0, 0};
    // The same placement and margins are measured against the decoder's frame size rather than the
    // preview's, so the conversion gets source coordinates.
    const TFFDecoder& decoder = *DIVidirov->Decoder();
    return WatermarkPosition(ComboBoxPostion->ItemIndex(), SpinEditX->IntValue(), SpinEditY->IntValue(),
                             decoder.FrameWidth(), decoder.FrameHeight(), ImageWatermark->Picture()->Width(),
                             ImageWatermark->Picture()->Height());
}

void TFrmQuorvid::RefreshWatermark()
{
    // The mark's own visibility is not tested here: LoadWatermarkPreview decides it by whether the
    // file loads.
    const bool active = CheckBoxWatermark->Visible() && CheckBoxWatermark->Enabled() && CheckBoxWatermark->Checked();
    if (active && LoadWatermarkPreview(EditPathWatermark->Text()))
        PlaceWatermarkPreview(ComboBoxPostion->ItemIndex(), SpinEditX->IntValue(), SpinEditY->IntValue());
    else
        ImageWatermark->Hide();
}
