// ShowParams: the active page's controls take the working copy.

#include <cmath>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkPixels.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/previews/IOPreviews.h"
#include "imaging/views/previews/QkPreviewChoices.h"
#include "imaging/views/previews/QkPreviewPages.h"
#include "platform/core/Strings.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/TrackBar.h"
#include "platform/ui/UpDown.h"

namespace {

// The gray entry for a depth: B/W for one bit, "65536" for 16, else "256".
int32_t TiffGrayEntry(int32_t bits)
{
    if (bits == 1)
        return TiffBlackWhite;
    return bits == 16 ? TiffGray65536 : TiffGray256;
}

void ShowNumber(TEdit& edit, int32_t value) { edit.SetText(IntToStr(value)); }

void ShowNumber(TEdit& edit, TUpDown& upDown, int32_t value)
{
    upDown.SetPosition(value);
    ShowNumber(edit, value);
}

} // namespace

void TfIOPreviews::ShowParams()
{
    // ControlsReady is false while the controls are filled and true again afterwards; with no
    // active page only the flag is toggled and no control changes.
    ControlsReady = false;
    if (PageControl1->ActivePage() != nullptr) {
        // One page value picks both the controls to fill and the page's uncompressed-size label,
        // so both come from the same tab.
        const TQkPreviewPage page = ActivePreviewPage();
        ShowPage(page);
        ShowUncompressedSize(page);
    }
    ControlsReady = true;
}

void TfIOPreviews::ShowUncompressedSize(TQkPreviewPage page)
{
    TQkBitmap* bitmap = Brelvix1->GetImageBitmap();
    // The row length is widened to 64 bits before the multiply, so a large image cannot overflow:
    // 30000 bytes a row times 80000 rows gives 2400000000. With no bitmap the label reads "0
    // bytes".
    const int64_t size = bitmap != nullptr ? int64_t{bitmap->GetRowLen()} * bitmap->GetHeight() : 0;
    (this->*PreviewPageInfo(page).OriginalValue)->SetCaption(IntToStr(size) + " bytes");
}

// A colour list shows none for a layout it has no entry for, and OK keeps
// that layout.
void TfIOPreviews::ShowPage(TQkPreviewPage page)
{
    // w is a read-only alias of Working, so the writes to Working in the simple TIFF case are seen
    // by the reads through w that follow them.
    const TQkPreviewWorkingCopy& w = Working;
    switch (page) {
    case TQkPreviewPage::JpegFull:
        // Both JPEG pages show the same JpegQuality value, each on its own track bar and edit.
        TrackBar13->SetPosition(w.JpegQuality);
        ShowNumber(*Edit22, w.JpegQuality);
        ComboBox1->SetItemIndex(w.JpegDCTMethod);
        ShowNumber(*Edit23, *UpDown11, w.JpegSmooth);
        ComboBox13->SetItemIndex(w.JpegColorSpace);
        CheckBox2->SetChecked(w.JpegOptimalHuffman);
        CheckBox3->SetChecked(w.JpegProgressive);
        break;
    case TQkPreviewPage::JpegSimple:
        TrackBar2->SetPosition(w.JpegQuality);
        ShowNumber(*Edit16, w.JpegQuality);
        break;
    case TQkPreviewPage::TiffFull: ShowTiffParams(); break;
    case TQkPreviewPage::TiffSimple:
        // The simple TIFF page forces the layout that the compression allows into the working copy
        // itself, not just onto the screen. For example, compression 3 with three 8-bit samples
        // becomes one 1-bit sample, and the colour list then shows entry 0.
        if (IsFaxCompression(Working.TiffCompression)) {
            Working.SamplesPerPixel = 1;
            Working.BitsPerSample = 1;
        } else if (Working.TiffCompression == TiffJpegCompression) {
            Working.SamplesPerPixel = 3;
            Working.BitsPerSample = 8;
        }
        ComboBox16->SetItemIndex(TiffCompressionToIndex(w.TiffCompression));
        ComboBox17->SetItemIndex(TiffSimpleColorIndex(w.SamplesPerPixel, w.BitsPerSample));
        break;
    case TQkPreviewPage::GifFull:
        ShowNumber(*Edit9, *UpDown2, w.GifImageIndex);
        // The entry is the depth less one: 8 bits shows entry 7, and 0 or 9 bits shows none.
        ComboBox5->SetItemIndex(GifColorIndex(w.GifBits));
        CheckBox4->SetChecked(w.GifTransparent);
        // The transparent-colour label and panel can be used only while transparency is checked.
        Label34->SetEnabled(w.GifTransparent);
        Panel3->SetEnabled(w.GifTransparent);
        Panel3->SetColor(RGBPixelToColor(w.GifTranspColor));
        CheckBox5->SetChecked(w.GifInterlaced);
        Panel4->SetColor(RGBPixelToColor(w.GifBackground));
        ShowNumber(*Edit12, w.GifDelayTime);
        ShowNumber(*Edit10, w.GifXPos);
        ShowNumber(*Edit11, w.GifYPos);
        break;
    case TQkPreviewPage::GifSimple: ComboBox18->SetItemIndex(GifColorIndex(w.GifBits)); break;
    case TQkPreviewPage::Bmp:
        // The BMP compression list has two entries, so any nonzero value shows as entry 1.
        ComboBox6->SetItemIndex(w.BmpCompression != 0 ? 1 : 0);
        ComboBox7->SetItemIndex(BmpColorIndex(w.SamplesPerPixel, w.BitsPerSample));
        break;
    case TQkPreviewPage::Pcx:
        ComboBox8->SetItemIndex(w.PcxCompression != 0 ? 1 : 0);
        ComboBox9->SetItemIndex(PcxColorIndex(w.SamplesPerPixel, w.BitsPerSample));
        break;
    case TQkPreviewPage::Png:
        ComboBox10->SetItemIndex(PngColorIndex(w.SamplesPerPixel, w.BitsPerSample));
        Panel1->SetColor(RGBPixelToColor(w.PngBackground));
        ComboBox11->SetItemIndex(w.PngFilter);
        CheckBox6->SetChecked(w.PngInterlaced);
        ComboBox12->SetItemIndex(w.PngCompression);
        break;
    case TQkPreviewPage::Targa:
        // Targa reuses PNG's mapping, so 16-bit layouts show no entry here either.
        ComboBox14->SetItemIndex(PngColorIndex(w.SamplesPerPixel, w.BitsPerSample));
        Panel5->SetColor(RGBPixelToColor(w.TgaBackground));
        CheckBox1->SetChecked(w.TgaCompressed);
        Edit13->SetText(w.TgaJobName);
        Edit14->SetText(w.TgaImageId);
        break;
    case TQkPreviewPage::Jpeg2000: {
        // The rate is shown in thousandths, rounded half away from zero: 0.25 gives 250 on both
        // the track bar and the edit.
        const auto position = static_cast<int32_t>(std::lround(w.J2000Rate * 1000));
        TrackBar1->SetPosition(position);
        ShowNumber(*Edit15, position);
        ComboBox15->SetItemIndex(w.J2000ColorSpace);
        break;
    }
    }
}

void TfIOPreviews::ShowTiffParams()
{
    const TQkPreviewWorkingCopy& w = Working;
    ComboBox2->SetItemIndex(TiffCompressionToIndex(w.TiffCompression));
    ShowNumber(*Edit1, *UpDown1, w.TiffImageIndex);
    ComboBox3->SetItemIndex(w.TiffPhotometric);
    // listed is the layout's place in the five-entry TIFF list, or -1. Four 8-bit samples under
    // CMYK have no entry but still count as true colour. Traced: BlackIsZero with (1,16) gives
    // "65536", entry 3; RGB with (1,1) maps black-and-white to true colour, entry 4; palette with
    // (1,4) keeps entry 1.
    const int32_t listed = TiffColorIndex(w.SamplesPerPixel, w.BitsPerSample);
    const bool cmyk = w.TiffPhotometric == PhotometricCmyk && w.SamplesPerPixel == 4 && w.BitsPerSample == 8;
    // A layout without an entry (48-bit colour, colour with alpha) shows
    // none, and OK keeps it; the others follow the photometric
    // interpretation.
    if (listed < 0 && !cmyk)
        ComboBox4->SetItemIndex(-1);
    else if (w.TiffPhotometric >= PhotometricCmyk && w.TiffPhotometric <= PhotometricCieLab)
        ComboBox4->SetItemIndex(TiffTrueColour);
    else if (w.TiffPhotometric <= PhotometricBlackIsZero)
        ComboBox4->SetItemIndex(TiffGrayEntry(w.BitsPerSample));
    else
        ComboBox4->SetItemIndex(listed == TiffBlackWhite ? TiffTrueColour : listed);
    // The position and page fields have no up-down, so only their edit text is set.
    ShowNumber(*Edit2, w.TiffXPos);
    ShowNumber(*Edit3, w.TiffYPos);
    Edit4->SetText(w.TiffDocumentName);
    Edit5->SetText(w.TiffImageDescription);
    Edit6->SetText(w.TiffPageName);
    ShowNumber(*Edit7, w.TiffPageNumber);
    ShowNumber(*Edit8, w.TiffPageCount);
}
