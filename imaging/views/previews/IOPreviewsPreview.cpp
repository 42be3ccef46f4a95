// UpdatePreview: the source saved with the working settings into memory,
// measured, and decoded back as the result, its palette with it for the
// pickers. Only the file shows what a save keeps: a lossy format's detail,
// the colours and the alpha a writer keeps at the layout asked for, and a
// writer's own choice of layout for an image with alpha.

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFormatErrors.h"
#include "imaging/formats/QkFormatSteps.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/previews/IOPreviews.h"
#include "imaging/views/previews/QkPreviewPages.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/Streams.h"
#include "platform/core/Strings.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Screen.h"

namespace {

constexpr int64_t SizeUnknown = -1;

const char* const ResultNotShown = "Result can not be shown but parameters may be entered";

// The size a save wrote, or SizeUnknown when the format is not built.
template <class Save>
int64_t MeasuredSave(TStream& stream, Save save)
{
    try {
        save(stream);
    } catch (const EQkFormatNotSupported&) {
        return SizeUnknown;
    }
    return stream.Size();
}

} // namespace

void TfIOPreviews::UpdatePreview()
{
    if (!Activated)
        return;
    // The hourglass while a preview is computed, and the bar empty after it,
    // also when an encoder fails.
    const TCursor cursor = Screen()->Cursor();
    Screen()->SetCursor(crHourGlass);
    const TScopeExit endPreview([&, bar = ProgressBar1] {
        bar->SetPosition(0);
        Screen()->SetCursor(cursor);
    });
    Brelvix1->GetIO().SetBWByThreshold(BWByThreshold);
    ProgressOffset = 0;
    TTabSheet* active = PageControl1->ActivePage();
    if (active != nullptr && active->TabVisible())
        ComputePreview(ActivePreviewPage());
    PreviewOutdated = false;
    FollowSourceView();
}

void TfIOPreviews::ShowCompressedSize(TQkPreviewPage page, int64_t size)
{
    const std::string text = size == SizeUnknown ? std::string("---") : IntToStr(size) + " bytes";
    const TQkPreviewPageInfo& info = PreviewPageInfo(page);
    // The full and simplified pages of a format show the same size.
    for (const TQkPreviewPageInfo& other : AllPreviewPages())
        if (other.Bit == info.Bit)
            (this->*other.CompressedValue)->SetCaption(text);
}

// The result starts as a copy of the source; when the copy cannot be made
// the parameters stay editable and the caption says why.
bool TfIOPreviews::CopySource()
{
    TQkBitmap* source = Brelvix1->GetImageBitmap();
    bool copied = false;
    try {
        Brelvix2->Assign(Brelvix1);
        TQkBitmap* result = Brelvix2->GetImageBitmap();
        copied = source == nullptr ||
            (result != nullptr && result->GetWidth() == source->GetWidth() &&
             result->GetHeight() == source->GetHeight());
    } catch (const Exception&) {
        copied = false;
    }
    if (!copied)
        SetCaption(ResultNotShown);
    return copied;
}

void TfIOPreviews::ComputePreview(TQkPreviewPage page)
{
    TBrelvixIO& io = Brelvix1->GetIO();
    TakeSettings(page, io.Params());
    const int32_t fileType = PreviewPageFileType(page);
    ProgressDivisor = 2;
    TMemoryStream memory;
    const int64_t size = MeasuredSave(memory, [this, fileType](TStream& s) { SaveSource(s, fileType); });
    ShowCompressedSize(page, size);
    if (size == SizeUnknown) {
        CopySource();
        return;
    }
    memory.SetPosition(0);
    ProgressOffset = 50;
    // Read back as it was written, BMP's alpha bytes only when the save
    // wrote them; a palette left from an earlier result is not the file's.
    TBrelvixIO& result = Brelvix2->GetIO();
    result.Params().FreeColorMap();
    result.Params().BmpAlpha = io.Params().BmpAlpha;
    result.LoadFormatFromStream(memory, fileType);
    if (result.Aborting())
        SetCaption(ResultNotShown);
}

// Saves the source with the preview's settings. A save that turns deeper
// samples into 24-bit colour does so in the image it saves: that of a
// deeper source is a copy, since the source is the user's own image.
void TfIOPreviews::SaveSource(TStream& stream, int32_t fileType)
{
    TBrelvixIO& io = Brelvix1->GetIO();
    TQkBitmap* source = Brelvix1->GetImageBitmap();
    const TQkFormatSteps steps = FormatSteps(fileType);
    const bool converted = source != nullptr && steps.ConvertOnSave &&
        SaveConvertsPixels(source->GetPixelFormat(), steps.KeepsSixteenBitSamples);
    if (!converted) {
        io.SaveFormatToStream(stream, fileType);
        return;
    }
    TQkBitmap copy;
    copy.Assign(source);
    TBrelvixIO saver(nullptr);
    saver.Params().Assign(io.Params());
    saver.SetBWByThreshold(BWByThreshold);
    saver.OnProgress = [this](TObject* sender, int32_t percent) { Brelvix1Progress(sender, percent); };
    saver.SetAttachedQkBitmap(&copy);
    saver.SaveFormatToStream(stream, fileType);
}

// The page's settings that change what its format writes.
void TfIOPreviews::TakeSettings(TQkPreviewPage page, TIOParamsVals& src) const
{
    const TQkPreviewWorkingCopy& w = Working;
    switch (page) {
    case TQkPreviewPage::JpegFull:
    case TQkPreviewPage::JpegSimple:
        src.JpegQuality = w.JpegQuality;
        src.JpegColorSpace = static_cast<uint8_t>(w.JpegColorSpace);
        src.JpegDCTMethod = static_cast<uint8_t>(w.JpegDCTMethod);
        src.JpegOptimalHuffman = w.JpegOptimalHuffman;
        src.JpegSmooth = w.JpegSmooth;
        src.JpegProgressive = w.JpegProgressive;
        break;
    case TQkPreviewPage::Jpeg2000:
        src.J2000Rate = w.J2000Rate;
        src.J2000ColorSpace = static_cast<uint8_t>(w.J2000ColorSpace);
        SetSampleLayout(src, {3, 8});
        break;
    case TQkPreviewPage::TiffFull:
    case TQkPreviewPage::TiffSimple:
        src.TiffLzwDecompress = w.TiffLzwDecompress;
        src.TiffLzwCompress = w.TiffLzwCompress;
        src.TiffCompression = static_cast<uint8_t>(w.TiffCompression);
        src.TiffPhotometric = static_cast<uint8_t>(w.TiffPhotometric);
        SetSampleLayout(src, w.Layout());
        break;
    case TQkPreviewPage::GifFull:
    case TQkPreviewPage::GifSimple:
        SetSampleLayout(src, {1, w.GifBits});
        src.GifInterlaced = w.GifInterlaced;
        src.GifTransparent = w.GifTransparent;
        src.GifTranspColor = w.GifTranspColor;
        break;
    case TQkPreviewPage::Bmp:
        src.BmpCompression = static_cast<uint8_t>(w.BmpCompression);
        SetSampleLayout(src, w.Layout());
        break;
    case TQkPreviewPage::Pcx:
        src.PcxCompression = w.PcxCompression != 0;
        SetSampleLayout(src, w.Layout());
        break;
    case TQkPreviewPage::Png:
        SetSampleLayout(src, w.Layout());
        src.PngInterlaced = w.PngInterlaced;
        src.PngFilter = static_cast<uint8_t>(w.PngFilter);
        src.PngCompression = w.PngCompression;
        break;
    case TQkPreviewPage::Targa:
        SetSampleLayout(src, w.Layout());
        src.TgaCompressed = w.TgaCompressed;
        break;
    }
}
