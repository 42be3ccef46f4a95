// The change rules: each handler reads its page's controls into the working
// copy and, when something changed, previews it while Lock Preview is
// ticked. Nothing reacts while the dialog fills its own controls.

#include <cmath>

#include "imaging/views/BrelvixView.h"
#include "imaging/views/previews/IOPreviews.h"
#include "imaging/views/previews/QkPreviewChoices.h"
#include "platform/core/Strings.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TrackBar.h"

namespace {

// The quality used when Edit22 or Edit16 holds no number.
constexpr int32_t DefaultJpegQuality = 50;
// The position used when Edit15 holds no number; 1000 positions give a rate of 1.0.
constexpr int32_t DefaultJpeg2000Position = 1000;
// J2000Rate is kept as the track bar position divided by this number. For example, position 250
// gives a rate of 0.25.
constexpr double RatePositions = 1000;

// StrToIntDef turns empty or non-numeric text into `invalid`, which is 0 unless the caller passes
// its own default.
int32_t NumberIn(const TEdit& edit, int32_t invalid = 0) { return StrToIntDef(edit.Text(), invalid); }

// A number beyond the track bar's range is held to it, and the edit says so.
void ShowHeldNumber(TEdit& edit, const TTrackBar& bar, int32_t typed)
{
    // When the bar took the typed value unchanged, the edit is left alone so that the user's text
    // is not rewritten under them.
    if (bar.Position() != typed)
        edit.SetText(IntToStr(bar.Position()));
}

// Rounding to the nearest position lets a rate from an earlier division compare equal to the bar's
// integer position. For example, 0.1234 becomes 123.
int32_t RatePosition(double rate) { return static_cast<int32_t>(std::lround(rate * RatePositions)); }

// Stores `value` and reports whether it differed.
template <class T>
bool Store(T& field, T value)
{
    // An equal value leaves the field untouched and reports false, so that a handler re-run by its
    // own write-back stops early.
    if (field == value)
        return false;
    field = value;
    return true;
}

bool StoreLayout(TQkPreviewWorkingCopy& w, const TQkColorChoice& layout)
{
    // The second store uses `|=`, not `||`, so bits are stored even when samples already changed.
    bool changed = Store(w.SamplesPerPixel, layout.Samples);
    changed |= Store(w.BitsPerSample, layout.Bits);
    return changed;
}

} // namespace

void TfIOPreviews::Changed()
{
    // With Lock Preview unticked, a change only marks the result stale. The colour pickers then
    // recompute it before offering its palette.
    if (!chkLockPreview->Checked()) {
        PreviewOutdated = true;
        return;
    }
    // The result view is repainted after the recompute so that it shows the new image.
    UpdatePreview();
    Brelvix2->Invalidate();
}

// Several handlers call this even when nothing changed. Nothing in these rules turns Apply off
// again.
void TfIOPreviews::EnableApply() { Button4->SetEnabled(true); }

// Lists change the layout only when they are the sender, the user's pick.
bool TfIOPreviews::TakeListLayout(const TComboBox& list, std::span<const TQkColorChoice> entries, TObject* sender)
{
    // Working.Layout() is passed as the value to keep, so that a list that is not the sender gives
    // back the current layout and StoreLayout reports no change.
    return StoreLayout(Working, ChosenLayout(entries, list.ItemIndex(), sender == &list, Working.Layout()));
}

bool TfIOPreviews::TakeGifBits(const TComboBox& list, TObject* sender)
{
    // GIF stores only a bit count; samples stay 1, and only the Bits of the chosen layout are
    // taken.
    const TQkColorChoice kept{1, Working.GifBits};
    return Store(Working.GifBits, ChosenLayout(GifColorChoices(), list.ItemIndex(), sender == &list, kept).Bits);
}

// ---- JPEG ----

void TfIOPreviews::TrackBar13Change(TObject*)
{
    if (!ControlsReady)
        return;
    TQkPreviewWorkingCopy& w = Working;
    // The whole JPEG page is read at once. Each `|=` still runs its Store, so every field is
    // updated.
    bool changed = Store(w.JpegQuality, TrackBar13->Position());
    changed |= Store(w.JpegColorSpace, ComboBox13->ItemIndex());
    changed |= Store(w.JpegDCTMethod, ComboBox1->ItemIndex());
    changed |= Store(w.JpegOptimalHuffman, CheckBox2->Checked());
    changed |= Store(w.JpegProgressive, CheckBox3->Checked());
    // Edit23 holding no number stores a smoothing of 0.
    changed |= Store(w.JpegSmooth, NumberIn(*Edit23));
    // Returning here when nothing changed keeps the write-back below from looping through
    // Edit22Change.
    if (!changed)
        return;
    // This write fires Edit22Change, which returns at once because quality and smoothing now both
    // match the working copy.
    Edit22->SetText(IntToStr(w.JpegQuality));
    Changed();
    EnableApply();
}

void TfIOPreviews::Edit22Change(TObject*)
{
    if (!ControlsReady)
        return;
    // Text that is not a number counts as quality 50.
    const int32_t quality = NumberIn(*Edit22, DefaultJpegQuality);
    // Smoothing is compared too, so a new Edit23 value still reaches TrackBar13Change when the
    // quality is unchanged.
    if (quality == Working.JpegQuality && NumberIn(*Edit23) == Working.JpegSmooth)
        return;
    TrackBar13->SetPosition(quality);
    // The direct call stores the bar's position now. If SetPosition also raised the bar's change
    // event, this call finds nothing changed and returns.
    TrackBar13Change(TrackBar13);
    ShowHeldNumber(*Edit22, *TrackBar13, quality);
}

void TfIOPreviews::TrackBar2Change(TObject*)
{
    // The simplified JPEG page edits quality alone. An unchanged position returns before any
    // write-back.
    if (!ControlsReady || !Store(Working.JpegQuality, TrackBar2->Position()))
        return;
    // Edit16Change then sees the stored quality and returns.
    Edit16->SetText(IntToStr(Working.JpegQuality));
    Changed();
    EnableApply();
}

void TfIOPreviews::Edit16Change(TObject*)
{
    if (!ControlsReady)
        return;
    const int32_t quality = NumberIn(*Edit16, DefaultJpegQuality);
    if (quality == Working.JpegQuality)
        return;
    TrackBar2->SetPosition(quality);
    TrackBar2Change(TrackBar2);
    ShowHeldNumber(*Edit16, *TrackBar2, quality);
}

// ---- TIFF ----

void TfIOPreviews::ComboBox2Click(TObject* sender)
{
    if (!ControlsReady)
        return;
    // Both indices are taken before the rules move either list, so that a move made by a rule can
    // be detected below.
    const int32_t photometric = ComboBox3->ItemIndex();
    const int32_t colours = ComboBox4->ItemIndex();
    // The two lists are kept in step only when one of them is the sender. The compression list and
    // the edits leave them as they are.
    if (sender == ComboBox3) {
        // Gray keeps a gray depth of 16 bits.
        if (photometric <= PhotometricBlackIsZero && colours > TiffBlackWhite && colours != TiffGray65536)
            ComboBox4->SetItemIndex(TiffGray256);
        else if (photometric == PhotometricRgb || photometric >= PhotometricCmyk)
            ComboBox4->SetItemIndex(TiffTrueColour);
        else if (photometric == PhotometricPalette)
            ComboBox4->SetItemIndex(TiffGray256);
    } else if (sender == ComboBox4) {
        if (colours == TiffBlackWhite && photometric > PhotometricBlackIsZero)
            ComboBox3->SetItemIndex(PhotometricBlackIsZero);
        else if (colours == TiffColours16)
            ComboBox3->SetItemIndex(PhotometricPalette);
        else if (colours == TiffGray256 && (photometric == PhotometricRgb || photometric > PhotometricPalette))
            ComboBox3->SetItemIndex(PhotometricPalette);
    }
    TQkPreviewWorkingCopy& w = Working;
    // Lists the user left alone, and the rules above did not move, keep the
    // layout: it may be one they have no entry for.
    const bool photometricPicked = ComboBox3->ItemIndex() != w.TiffPhotometric;
    const bool coloursPicked = sender == ComboBox4 || ComboBox4->ItemIndex() != colours;
    TQkColorChoice choice = ChosenLayout(TiffColorChoices(), ComboBox4->ItemIndex(), coloursPicked, w.Layout());
    // CMYK forces 4 samples of 8 bits only when a list moved. Editing a text field keeps the
    // existing layout.
    if (ComboBox3->ItemIndex() == PhotometricCmyk && (photometricPicked || coloursPicked))
        choice = {4, 8};
    bool changed = Store(w.TiffCompression, IndexToTiffCompression(ComboBox2->ItemIndex()));
    changed |= Store(w.TiffPhotometric, ComboBox3->ItemIndex());
    changed |= StoreLayout(w, choice);
    // These fields do not alter the pixels written, so they stay outside `changed` and trigger no
    // preview; Apply is still enabled.
    w.TiffImageIndex = NumberIn(*Edit1);
    w.TiffXPos = NumberIn(*Edit2);
    w.TiffYPos = NumberIn(*Edit3);
    w.TiffPageNumber = NumberIn(*Edit7);
    w.TiffPageCount = NumberIn(*Edit8);
    w.TiffDocumentName = Edit4->Text();
    w.TiffImageDescription = Edit5->Text();
    w.TiffPageName = Edit6->Text();
    if (changed)
        Changed();
    EnableApply();
}

void TfIOPreviews::ComboBox16Change(TObject* sender)
{
    if (!ControlsReady)
        return;
    TQkPreviewWorkingCopy& w = Working;
    int32_t compression = IndexToTiffCompression(ComboBox16->ItemIndex());
    int32_t photometric = w.TiffPhotometric;
    TQkColorChoice choice = w.Layout();
    // Picking a fax compression forces black and white: 1 sample of 1 bit and photometric
    // BlackIsZero, with the colour list moved to match.
    if (sender == ComboBox16 && IsFaxCompression(compression)) {
        ComboBox17->SetItemIndex(TiffBlackWhite);
        choice = {1, 1};
        photometric = PhotometricBlackIsZero;
    } else if (sender == ComboBox16 && compression == TiffJpegCompression) {
        ComboBox17->SetItemIndex(TiffSimpleTrueColour);
        choice = {3, 8};
        photometric = PhotometricYCbCr;
    } else {
        // Otherwise the layout comes from ComboBox17, which counts as picked only when it is the
        // sender.
        choice = ChosenLayout(TiffSimpleColorChoices(), ComboBox17->ItemIndex(), sender == ComboBox17, choice);
        // Fax codes only two colours, JPEG only 8-bit RGB.
        const bool faxTooDeep = choice.Bits > 1 && compression <= 4;
        const bool jpegUnfit = compression == TiffJpegCompression && (choice.Bits != 8 || choice.Samples != 3);
        // A layout that does not fit the chosen compression sends the compression back to 0, and
        // the list is moved to index 0 to show it.
        if (faxTooDeep || jpegUnfit) {
            compression = 0;
            ComboBox16->SetItemIndex(0);
        }
    }
    bool changed = Store(w.TiffCompression, compression);
    changed |= Store(w.TiffPhotometric, photometric);
    changed |= StoreLayout(w, choice);
    if (changed)
        Changed();
    EnableApply();
}

// ---- GIF ----

void TfIOPreviews::ComboBox5Click(TObject* sender)
{
    if (!ControlsReady)
        return;
    TQkPreviewWorkingCopy& w = Working;
    bool changed = TakeGifBits(*ComboBox5, sender);
    changed |= Store(w.GifInterlaced, CheckBox5->Checked());
    // The position and timing fields do not change the pixels, so they stay outside `changed`.
    w.GifImageIndex = NumberIn(*Edit9);
    w.GifXPos = NumberIn(*Edit10);
    w.GifYPos = NumberIn(*Edit11);
    w.GifDelayTime = NumberIn(*Edit12);
    // The result shows the transparent colour as the save makes it.
    changed |= Store(w.GifTransparent, CheckBox4->Checked());
    // The transparent-colour label and panel work only while transparency is ticked. Panel3Click
    // likewise previews a new colour only in that case.
    Label34->SetEnabled(w.GifTransparent);
    Panel3->SetEnabled(w.GifTransparent);
    if (changed)
        Changed();
    EnableApply();
}

void TfIOPreviews::ComboBox18Change(TObject* sender)
{
    if (!ControlsReady)
        return;
    // The simplified GIF page edits the bit count alone.
    if (TakeGifBits(*ComboBox18, sender))
        Changed();
    EnableApply();
}

// ---- BMP, PCX, PNG, Targa ----

void TfIOPreviews::ComboBox6Change(TObject* sender)
{
    if (!ControlsReady)
        return;
    // ComboBox7 is the colour list, so it alone is checked as sender. Any non-zero compression
    // index is stored as 1.
    bool changed = TakeListLayout(*ComboBox7, BmpColorChoices(), sender);
    changed |= Store(Working.BmpCompression, ComboBox6->ItemIndex() != 0 ? 1 : 0);
    if (changed)
        Changed();
    EnableApply();
}

void TfIOPreviews::ComboBox8Change(TObject* sender)
{
    if (!ControlsReady)
        return;
    // The PCX page follows the same pattern: ComboBox9 holds the colours and ComboBox8 the
    // compression.
    bool changed = TakeListLayout(*ComboBox9, PcxColorChoices(), sender);
    changed |= Store(Working.PcxCompression, ComboBox8->ItemIndex() != 0 ? 1 : 0);
    if (changed)
        Changed();
    EnableApply();
}

void TfIOPreviews::ComboBox10Change(TObject* sender)
{
    if (!ControlsReady)
        return;
    TQkPreviewWorkingCopy& w = Working;
    bool changed = TakeListLayout(*ComboBox10, PngColorChoices(), sender);
    changed |= Store(w.PngInterlaced, CheckBox6->Checked());
    changed |= Store(w.PngFilter, ComboBox11->ItemIndex());
    changed |= Store(w.PngCompression, ComboBox12->ItemIndex());
    if (changed)
        Changed();
    EnableApply();
}

void TfIOPreviews::ComboBox14Click(TObject* sender)
{
    if (!ControlsReady)
        return;
    TQkPreviewWorkingCopy& w = Working;
    // Targa takes its layout from the PNG colour choices, read through ComboBox14.
    bool changed = TakeListLayout(*ComboBox14, PngColorChoices(), sender);
    changed |= Store(w.TgaCompressed, CheckBox1->Checked());
    // The text fields are stored outside `changed`, so editing them triggers no preview.
    w.TgaJobName = Edit13->Text();
    w.TgaImageId = Edit14->Text();
    if (changed)
        Changed();
    EnableApply();
}

// ---- JPEG 2000 ----

void TfIOPreviews::TrackBar1Change(TObject*)
{
    if (!ControlsReady)
        return;
    TQkPreviewWorkingCopy& w = Working;
    const int32_t position = TrackBar1->Position();
    // Comparing through RatePosition keeps rounding in the stored rate from counting as a change.
    if (position == RatePosition(w.J2000Rate) && ComboBox15->ItemIndex() == w.J2000ColorSpace)
        return;
    // For example, position 250 stores a rate of 0.25, and Edit15 is then set to "250".
    w.J2000Rate = position / RatePositions;
    w.J2000ColorSpace = ComboBox15->ItemIndex();
    Edit15->SetText(IntToStr(RatePosition(w.J2000Rate)));
    Changed();
    EnableApply();
}

void TfIOPreviews::Edit15Change(TObject*)
{
    if (!ControlsReady)
        return;
    const int32_t position = NumberIn(*Edit15, DefaultJpeg2000Position);
    // The same division as in TrackBar1Change is used, so the write-back from there compares
    // exactly equal and does not recurse.
    if (position / RatePositions != Working.J2000Rate) {
        TrackBar1->SetPosition(position);
        TrackBar1Change(TrackBar1);
        ShowHeldNumber(*Edit15, *TrackBar1, position);
    }
    // Apply is enabled even when the typed value matched the stored rate.
    EnableApply();
}
