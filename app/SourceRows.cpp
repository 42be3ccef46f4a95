// The source list of the main window: adding and removing rows, and moving
// the output panel in and out of the record each row owns.

#include <algorithm>

#include "app/ApplicationGlobals.h"
#include "app/ClipTiming.h"
#include "app/CusOutputOptions.h"
#include "app/FormatTable.h"
#include "app/ListChoice.h"
#include "app/Messages.h"
#include "app/OutputNames.h"
#include "app/PreviewGeometry.h"
#include "app/SourceKinds.h"
#include "app/SourceProbe.h"
#include "app/UnitQuorvid.h"
#include "controls/TarqBmpBtn.h"
#include "controls/TarqBtnEdt.h"
#include "controls/TarqCmboBx.h"
#include "controls/TarqListVw.h"
#include "controls/TarqPanel.h"
#include "controls/TarqRadChk.h"
#include "controls/TarqSpnEdt.h"
#include "controls/TarqTrkBar.h"
#include "engine/EncoderAvailable.h"
#include "engine/FFEncode.h"
#include "engine/decode/FFDecode.h"
#include "engine/transcode/vf_rotate.h"
#include "platform/core/Files.h"
#include "platform/core/ScopeExit.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Label.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/TextMeasure.h"

namespace {

// The library folder an installation may carry beside the program.
constexpr const char* LibraryFolder = "LibAV";

} // namespace

// Casts the row's Data back to the record AddSourceFile stored there; the record is owned by
// records_, so the reference holds only until RemoveRow or FreeAllRows erases it.
TCusOutputOptions& TFrmQuorvid::RecordOf(const TListItem& item)
{
    return *static_cast<TCusOutputOptions*>(item.Data());
}

// ---- Adding --------------------------------------------------------------------

void TFrmQuorvid::BtnAddClick(TObject*)
{
    // The libraries load on the first Add, not at start-up; a failed load shows the error and adds
    // nothing, so the next click tries the load again.
    if (!DIVidirov->LibrariesLoaded()) {
        if (!DIVidirov->LoadLibraries(ApplicationFolder + LibraryFolder)) {
            Application()->MessageBox(MS_ErrorLib, MS_Error, MB_ICONERROR);
            return;
        }
        // When the rotate filter cannot be registered the rotation label and list are hidden, and
        // SaveOutputChoices then records "0" as the rotation.
        if (!RegisterRotateFilter(true)) {
            LabelRotate->Hide();
            ComboBoxRotate->Hide();
        }
        // The AMR encoder may only now be known: the profile lists follow it.
        const int32_t row = ComboBoxFormat->ItemIndex();
        FillFormatLists(FormatTableEntry(row, ftExtension), FormatTableEntry(row, ftKind));
    }
    // A cancelled dialog adds nothing; only the dialog's one FileName is taken.
    if (OpenDialogVideo->Execute())
        AddSourceFile(OpenDialogVideo->FileName(), ComboBoxFormat->Text());
}

// The new record starts Valid and not Saved, so the first selection of its row opens the source
// and RestoreFileSettings only clears the cut box instead of restoring a panel.
void TFrmQuorvid::AddSourceFile(const std::string& path, const std::string& formatText)
{
    auto record = std::make_unique<TCusOutputOptions>();
    record->Valid = true;
    record->SourceFile = path;
    TListItems& rows = *ListViewFiles->Items();
    rows.BeginUpdate();
    TListItem* row = rows.Add();
    row->SetCaption(ExtractFileName(path));
    // The row keeps a raw pointer only; moving the unique_ptr into records_ on the next line does
    // not move the record itself, so the pointer stays good.
    row->SetData(record.get());
    records_.push_back(std::move(record));
    row->SetImageIndex(SourceKindIcon(path));
    row->SubItems()->Add(formatText);
    // Sub-items 1 to 3 are the total, clip and progress columns; they must exist so OpenAndShow
    // can write the times at indexes 1 and 2.
    for (int column = 0; column < 3; ++column)
        row->SubItems()->Add("");
    row->SetChecked(true);
    rows.EndUpdate();
    Application()->ProcessMessages();
    // Up and Down go on from the new row, as after a click on it.
    ListViewFiles->SetItemFocused(row);
    ListViewFiles->SetSelected(row);
}

namespace {

// Room around a column's text: the cell's and the header's margins.
constexpr int32_t SourceColumnPadding = 14;
// The designed widths of the file and format columns, whose share of the
// room left they keep.
constexpr int32_t DesignedFileWidth = 150;
constexpr int32_t DesignedFormatWidth = 90;

} // namespace

// The total, clip and progress columns get their widest text plus padding; the file and format
// columns split what is left in the 150 to 90 ratio. Example: client width 700, scroll bar 17,
// total 80, clip 80, progress 60 give rest 463, file 463 × 150 / 240 = 289 and format 174.
void TFrmQuorvid::FitSourceColumns()
{
    TListColumns& columns = *ListViewFiles->Columns();
    // The loop below sets five columns, so a list with fewer columns is left as it is.
    if (columns.Count() < 5)
        return;
    const TFont& font = *ListViewFiles->Font();
    auto widest = [&](int32_t column, std::initializer_list<std::string> texts) {
        int32_t width = MeasureText(font, columns.Items(column)->Caption()).cx;
        for (const std::string& text : texts)
            width = std::max(width, MeasureText(font, text).cx);
        return width + SourceColumnPadding;
    };
    const std::string longestTime = FormatTimeStamp(0);
    const int32_t total = widest(2, {longestTime});
    const int32_t clip = widest(3, {longestTime});
    const int32_t progress = widest(4, {"100%", MS_Error});
    // Clamped at 0 so a narrow list gives the file and format columns zero width rather than a
    // negative one.
    const int32_t rest = std::max(ListViewFiles->ClientWidth() - ScrollBarSize - total - clip - progress, 0);
    // Integer division rounds the file column down and the format column takes the remainder, so
    // the five widths add up to the client width less the scroll bar whenever rest is above 0.
    const int32_t file = rest * DesignedFileWidth / (DesignedFileWidth + DesignedFormatWidth);
    const int32_t widths[] = {file, rest - file, total, clip, progress};
    for (int32_t column = 0; column < 5; ++column)
        columns.Items(column)->SetWidth(widths[column]);
}

// ---- Selecting -----------------------------------------------------------------

void TFrmQuorvid::ListViewFilesSelectItem(TObject*, TListItem* item, bool selected)
{
    // A record marked invalid is never reopened, so clicking its row does nothing, and deselecting
    // it saves nothing.
    if (SuppressEvents || !item || !RecordOf(*item).Valid)
        return;
    TCusOutputOptions& record = RecordOf(*item);
    // Deselection saves the panel and the properties of the decoder's open source into this row's
    // record.
    if (!selected) {
        SaveFileSettings(record);
        return;
    }
    // Selecting the current row again does not reopen the source, so the play position stays.
    if (item == CurrentRow)
        return;
    CurrentRow = item;
    // Only a video source is shown; any other kind marks the record invalid for good, and
    // CurrentRow still points at that row.
    if (OpenAndShow(record.SourceFile) == skVideo) {
        item->SetImageIndex(IconVideo);
        RestoreFileSettings(record);
    } else {
        record.Valid = false;
        item->SetImageIndex(IconOther);
    }
    FocusTrackBar();
}

// ---- Removing ------------------------------------------------------------------

void TFrmQuorvid::BtnClearClick(TObject*)
{
    // The menu opens 2 pixels in from the button's left edge, just under its bottom, converted to
    // screen coordinates for Popup.
    const TPoint below = BtnClear->ClientToScreen(TPoint{2, BtnClear->Height()});
    PopupMenuRemove->Popup(below.X, below.Y);
}

// CurrentRow is cleared first so nothing reaches a deleted row; the record's address is taken
// before the row goes, then erasing it from records_ destroys the record.
void TFrmQuorvid::RemoveRow(TListItem* item)
{
    if (item == CurrentRow)
        CurrentRow = nullptr;
    const TCusOutputOptions* record = &RecordOf(*item);
    item->Delete();
    std::erase_if(records_, [record](const auto& owned) { return owned.get() == record; });
}

// The rows are cleared before records_, so no row is left pointing at a destroyed record.
void TFrmQuorvid::FreeAllRows()
{
    CurrentRow = nullptr;
    ListViewFiles->Items()->Clear();
    records_.clear();
}

// SuppressEvents keeps the list's selection events from saving into or opening records while they
// go; the guard lowers the flag even if clearing throws, before the player and lists are reset.
void TFrmQuorvid::PM_RemoveallClick(TObject*)
{
    SuppressEvents = true;
    {
        const TScopeExit endSuppress([&] { SuppressEvents = false; });
        FreeAllRows();
    }
    ResetPlayer();
    ResetOutputChoices();
}

void TFrmQuorvid::PM_RemoveSelectedClick(TObject* sender)
{
    // Tag 0 removes the checked rows, tag 1 the unchecked ones.
    const bool removeChecked = static_cast<TComponent*>(sender)->Tag() == 0;
    SuppressEvents = true;
    {
        const TScopeExit endSuppress([&] { SuppressEvents = false; });
        TListItems& rows = *ListViewFiles->Items();
        // Walking from the last index down keeps the indexes still to visit from shifting.
        // Example: four rows with rows 1 and 2 checked and tag 0: index 3 stays, 2 and 1 go, 0
        // stays.
        for (int32_t index = rows.Count() - 1; index >= 0; --index)
            if (rows[index]->Checked() == removeChecked)
                RemoveRow(rows[index]);
    }
    // If the selected row survived the removal, the player keeps showing it.
    ResetWhenNothingSelected();
}

void TFrmQuorvid::ResetWhenNothingSelected()
{
    if (ListViewFiles->Selected())
        return;
    ResetPlayer();
    ResetOutputChoices();
}

// ---- The record and the panel --------------------------------------------------

void TFrmQuorvid::SaveFileSettings(TCusOutputOptions& record)
{
    // Invalid records never become Saved, so RestoreFileSettings treats them as new.
    if (!record.Valid)
        return;
    record.Saved = true;
    record.BarMax = TrackBarPlay->Max();
    record.BarPosition = TrackBarPlay->Position();
    record.BarSelStart = TrackBarPlay->SelStart();
    record.BarSelEnd = TrackBarPlay->SelEnd();
    record.CurrentPTS = CurrentPTS;
    // Reads from whatever file the decoder has open, with the stream indexes OpenSource recorded,
    // so it needs the row's own source still open.
    ReadSourceProperties(*DIVidirov->Decoder(), VideoStreamIndex, AudioStreamIndex, record);
    SaveOutputChoices(record);
    record.CutEnabled = CheckBoxCut->Enabled();
    record.CutChecked = CheckBoxCut->Checked();
    record.ClipStart = ClipStart;
    record.ClipEnd = ClipEnd;
    record.SeekOffset = SeekOffset(FirstPTS, ClipStart, record.SourceVideoDelay);
    // The watermark counts as on only when its box is both enabled and checked; the path and
    // placement are kept either way.
    record.WatermarkOn = CheckBoxWatermark->Enabled() && CheckBoxWatermark->Checked();
    record.WatermarkFile = EditPathWatermark->Text();
    record.WatermarkPosition = ComboBoxPostion->ItemIndex();
    record.MarginX = SpinEditX->IntValue();
    record.MarginY = SpinEditY->IntValue();
    const TPoint watermark = WatermarkSourcePosition();
    record.WatermarkX = watermark.X;
    record.WatermarkY = watermark.Y;
}

// Most lists are saved by their shown text, since FillFormatLists refills the encoder, frame rate,
// frame size and audio bit rate lists per format and their indexes would not hold; the format and
// channel lists keep an index.
void TFrmQuorvid::SaveOutputChoices(TCusOutputOptions& record) const
{
    record.OutputFolder = OutputFolderOf(EditPath->Text());
    record.FormatIndex = ComboBoxFormat->ItemIndex();
    record.VideoEncoder = ChoiceText(*ComboBoxEncoder);
    record.FrameSize = ChoiceText(*ComboBoxFrameSize);
    record.VideoBitRate = ChoiceText(*ComboBoxVideoBitRate);
    record.FrameRate = ChoiceText(*ComboBoxFrameRate);
    record.AspectRatio = ChoiceText(*ComboBoxAspectRatio);
    record.AudioEncoder = ChoiceText(*ComboBoxAudioEncoder);
    record.AudioBitRate = ChoiceText(*ComboBoxAudioBitRate);
    record.SampleRate = ChoiceText(*ComboBoxAudioSR);
    record.Stretch = CheckBoxStretch->Checked();
    record.Channels = ComboBoxAudioChannel->ItemIndex();
    record.Rotation = ComboBoxRotate->Visible() ? ComboBoxRotate->Text() : "0";
}

// Saved fields are written under SuppressEvents so change handlers such as ComboBoxFormatChange
// stay quiet mid-restore; the needed handlers are then run once by hand after the flag drops.
void TFrmQuorvid::RestoreFileSettings(TCusOutputOptions& record)
{
    if (!record.Valid)
        return;
    if (!record.Saved) {
        CheckBoxCut->SetChecked(false);
        CheckBoxCutClick(CheckBoxCut);
        return;
    }
    SuppressEvents = true;
    {
        const TScopeExit endSuppress([&] { SuppressEvents = false; });
        ClipStart = record.ClipStart;
        ClipEnd = record.ClipEnd;
        CurrentPTS = record.CurrentPTS;
        RestoreOutputChoices(record);
        CheckBoxWatermark->SetChecked(record.WatermarkOn);
        EditPathWatermark->SetText(record.WatermarkFile);
        ComboBoxPostion->SetItemIndex(record.WatermarkPosition);
        SpinEditX->SetValue(record.MarginX);
        SpinEditY->SetValue(record.MarginY);
        CheckBoxCut->SetEnabled(record.CutEnabled);
        // The cut box is checked only if it was enabled when saved.
        CheckBoxCut->SetChecked(record.CutEnabled && record.CutChecked);
        // The maximum goes first so the saved position and selection are set within this source's
        // range, not the previous one's.
        TrackBarPlay->SetMax(record.BarMax);
        TrackBarPlay->SetPosition(record.BarPosition);
        TrackBarPlay->SetSelStart(record.BarSelStart);
        TrackBarPlay->SetSelEnd(record.BarSelEnd);
    }
    // The lists were refilled quietly: the panels still need the profile's layout.
    LayOutForProfile();
    LabelPTS->SetCaption(FormatTimeStamp(CurrentPTS));
    // The click handlers are called directly because the quiet writes above raised none.
    CheckBoxCutClick(CheckBoxCut);
    ShowClipMarks();
    SeekToTime(CurrentPTS);
    CheckBoxWatermarkClick(CheckBoxWatermark);
}

// FillFormatLists runs after the format index is set and before the SelectText calls, so the
// per-format lists hold the saved texts' items when they are selected.
void TFrmQuorvid::RestoreOutputChoices(const TCusOutputOptions& record)
{
    EditPath->SetText(record.OutputFolder);
    ComboBoxFormat->SetItemIndex(record.FormatIndex);
    FillFormatLists(FormatTableEntry(record.FormatIndex, ftExtension), FormatTableEntry(record.FormatIndex, ftKind));
    SelectText(*ComboBoxRotate, record.Rotation);
    SelectText(*ComboBoxFrameSize, record.FrameSize);
    CheckBoxStretch->SetChecked(record.Stretch);
    SelectText(*ComboBoxVideoBitRate, record.VideoBitRate);
    SelectText(*ComboBoxAudioBitRate, record.AudioBitRate);
    SelectText(*ComboBoxFrameRate, record.FrameRate);
    SelectText(*ComboBoxAudioSR, record.SampleRate);
    ComboBoxAudioChannel->SetItemIndex(record.Channels);
    SelectText(*ComboBoxEncoder, record.VideoEncoder);
    SelectText(*ComboBoxAspectRatio, record.AspectRatio);
    SelectText(*ComboBoxAudioEncoder, record.AudioEncoder);
}

// ---- Opening a source ----------------------------------------------------------

void TFrmQuorvid::ResetPlayer()
{
    // The decoder exists only once the libraries have loaded, so before the first Add there is
    // nothing to close.
    if (DIVidirov->LibrariesLoaded())
        DIVidirov->Decoder()->CloseFile();
    FrameBitmap()->SetSize(0, 0);
    FillPreviewBackground();
    PanelViewBk->Hide();
    Duration = 0;
    FirstPTS = UnsetStart;
    ClipStart = UnsetStart;
    ClipEnd = UnsetEnd;
    FrameCount = 0;
    LastBarPosition = 0;
    CurrentPTS = 0;
    EnablePlayerControls(false, false);
    LabelPTS->SetCaption(FormatTimeStamp(0));
}

// Resetting the player first means a failed open leaves the player empty; the kind is returned as
// int32_t.
int32_t TFrmQuorvid::OpenSource(const std::string& path)
{
    ResetPlayer();
    TFFDecoder& decoder = *DIVidirov->Decoder();
    const TSourceKind kind = OpenSourceKind(decoder, path);
    VideoStreamIndex = decoder.FirstVideoStreamIndex();
    AudioStreamIndex = decoder.FirstAudioStreamIndex();
    return kind;
}

// Any kind but video closes the decoder at once, so only a video source stays open for the track
// bar and SaveFileSettings.
int32_t TFrmQuorvid::OpenAndShow(const std::string& path)
{
    const int32_t kind = OpenSource(path);
    if (kind != skVideo) {
        DIVidirov->Decoder()->CloseFile();
        return kind;
    }
    ProbeSourceTiming();
    // Tag 1 keeps the language from overwriting the file's name.
    LabelFile->SetCaption(path);
    LabelFile->SetTag(1);
    if (CurrentRow) {
        TStrings& columns = *CurrentRow->SubItems();
        // The total column always takes the duration; the clip column takes it only while empty,
        // so a clip length already written is kept on reopening. Example: a new 90-second source
        // shows the text of 90 seconds in both columns.
        columns.SetStrings(1, FormatTimeStamp(Duration));
        if (columns.Strings(2).empty())
            columns.SetStrings(2, columns.Strings(1));
    }
    RefreshWatermark();
    FocusTrackBar();
    return kind;
}
