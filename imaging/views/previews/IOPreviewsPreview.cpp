// UpdatePreview: the source saved with the working settings, measured, and
// the result shown. JPEG and JPEG 2000 are decoded back from memory; the
// other formats are measured in a counting stream (GIF in memory, for its
// colour table) and their result is the source reduced to the colours the
// settings keep.

#include <algorithm>

#include "imaging/core/BrelvixProc.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/support/QkStreams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatErrors.h"
#include "imaging/views/BrelvixView.h"
#include "imaging/views/previews/IOPreviews.h"
#include "imaging/views/previews/QkPreviewChoices.h"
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

void SetLayout(TIOParamsVals& params, const TQkColorChoice& layout)
{
    params.SamplesPerPixel = layout.Samples;
    params.BitsPerSample = layout.Bits;
}

// The colours of a layout that a palette holds, else 0. Colour with alpha
// has 2^32, which a 32-bit count wraps to 0.
int32_t PaletteColours(const TIOParamsVals& params)
{
    const int64_t depth = int64_t{params.BitsPerSample} * params.SamplesPerPixel;
    return depth >= 1 && depth <= 8 ? 1 << depth : 0;
}

// The result keeps at most 256 colours in a palette of its own.
void ReduceToPalette(TBrelvixView& result, const TIOParamsVals& source, bool threshold)
{
    TIOParamsVals& res = result.GetIO().Params();
    res.Assign(source);
    const int32_t colours = PaletteColours(res);
    res.FreeColorMap();
    if (colours == 0)
        return;
    res.ColorMap.assign(static_cast<size_t>(colours), TRGBPixel{});
    res.ColorMapCount = colours;
    result.GetProcessor().ConvertToPalette(colours, res.ColorMap, threshold);
}

// The colour table of a written GIF, which the reduction of the result only
// approximates: the writer keeps the two colours of a two-colour image, and
// an entry for the pixels an alpha channel hides.
void TakeWrittenPalette(TStream& gif, TIOParamsVals& res)
{
    gif.SetPosition(0);
    TBrelvixIO reader(nullptr);
    reader.ParamsFromStreamFormat(gif, ioGIF);
    const TIOParamsVals& written = reader.Params();
    if (written.ColorMap.empty())
        return;
    res.ColorMap = written.ColorMap;
    res.ColorMapCount = written.ColorMapCount;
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
        SetCaption("Result can not be shown but parameters may be entered");
    return copied;
}

void TfIOPreviews::ComputePreview(TQkPreviewPage page)
{
    TBrelvixIO& io = Brelvix1->GetIO();
    TIOParamsVals& src = io.Params();
    const TQkPreviewWorkingCopy& w = Working;
    const bool lossy =
        page == TQkPreviewPage::JpegFull || page == TQkPreviewPage::JpegSimple || page == TQkPreviewPage::Jpeg2000;
    ProgressDivisor = lossy ? 2 : 1;
    if (lossy) {
        TMemoryStream memory;
        int64_t size = 0;
        if (page == TQkPreviewPage::Jpeg2000) {
            src.J2000Rate = w.J2000Rate;
            src.J2000ColorSpace = static_cast<uint8_t>(w.J2000ColorSpace);
            src.BitsPerSample = 8;
            src.SamplesPerPixel = 3;
            size = MeasuredSave(memory, [&io](TStream& s) { io.SaveJ2kToStream(s); });
        } else {
            src.JpegQuality = w.JpegQuality;
            src.JpegColorSpace = static_cast<uint8_t>(w.JpegColorSpace);
            src.JpegDCTMethod = static_cast<uint8_t>(w.JpegDCTMethod);
            src.JpegOptimalHuffman = w.JpegOptimalHuffman;
            src.JpegSmooth = w.JpegSmooth;
            src.JpegProgressive = w.JpegProgressive;
            size = MeasuredSave(memory, [&io](TStream& s) { io.SaveJpegToStream(s); });
        }
        ShowCompressedSize(page, size);
        if (size == SizeUnknown) {
            CopySource();
            return;
        }
        memory.SetPosition(0);
        ProgressOffset = 50;
        if (page == TQkPreviewPage::Jpeg2000)
            Brelvix2->GetIO().LoadJ2kFromStream(memory);
        else
            Brelvix2->GetIO().LoadJpegFromStream(memory);
        return;
    }
    TNulStream counter;
    // GIF is kept: its colour table is the palette the pickers offer.
    TMemoryStream gif;
    int64_t size = 0;
    switch (page) {
    case TQkPreviewPage::TiffFull:
    case TQkPreviewPage::TiffSimple:
        src.TiffLzwDecompress = w.TiffLzwDecompress;
        src.TiffLzwCompress = w.TiffLzwCompress;
        src.TiffCompression = static_cast<uint8_t>(w.TiffCompression);
        src.TiffPhotometric = static_cast<uint8_t>(w.TiffPhotometric);
        SetLayout(src, w.Layout());
        size = MeasuredSave(counter, [&io](TStream& s) { io.SaveTiffToStream(s); });
        break;
    case TQkPreviewPage::GifFull:
    case TQkPreviewPage::GifSimple:
        src.BitsPerSample = w.GifBits;
        src.SamplesPerPixel = 1;
        src.GifInterlaced = w.GifInterlaced;
        size = MeasuredSave(gif, [&io](TStream& s) { io.SaveGifToStream(s); });
        break;
    case TQkPreviewPage::Bmp:
        src.BmpCompression = static_cast<uint8_t>(w.BmpCompression);
        SetLayout(src, w.Layout());
        size = MeasuredSave(counter, [&io](TStream& s) { io.SaveBmpToStream(s); });
        break;
    case TQkPreviewPage::Pcx:
        src.PcxCompression = w.PcxCompression != 0;
        SetLayout(src, w.Layout());
        size = MeasuredSave(counter, [&io](TStream& s) { io.SavePcxToStream(s); });
        break;
    case TQkPreviewPage::Png:
        SetLayout(src, w.Layout());
        src.PngInterlaced = w.PngInterlaced;
        src.PngFilter = static_cast<uint8_t>(w.PngFilter);
        src.PngCompression = w.PngCompression;
        size = MeasuredSave(counter, [&io](TStream& s) { io.SavePngToStream(s); });
        break;
    case TQkPreviewPage::Targa:
        SetLayout(src, w.Layout());
        src.TgaCompressed = w.TgaCompressed;
        size = MeasuredSave(counter, [&io](TStream& s) { io.SaveTargaToStream(s); });
        break;
    default: return;
    }
    ShowCompressedSize(page, size);
    if (!CopySource() || size == SizeUnknown)
        return;
    SimulateResult(page, src);
    if (gif.Size() > 0)
        TakeWrittenPalette(gif, Brelvix2->GetIO().Params());
}

void TfIOPreviews::SimulateResult(TQkPreviewPage page, const TIOParamsVals& src)
{
    TIOParamsVals& res = Brelvix2->GetIO().Params();
    switch (page) {
    case TQkPreviewPage::TiffFull:
    case TQkPreviewPage::TiffSimple:
        res.Assign(src);
        if (src.TiffPhotometric <= PhotometricBlackIsZero && src.BitsPerSample == 8 && src.SamplesPerPixel == 1) {
            Brelvix2->GetProcessor().ConvertToGray();
            res.FreeColorMap();
        } else if (src.TiffPhotometric < PhotometricCmyk) {
            ReduceToPalette(*Brelvix2, src, BWByThreshold);
        }
        break;
    case TQkPreviewPage::Bmp:
    case TQkPreviewPage::Pcx: {
        res.Assign(src);
        const int32_t colours = PaletteColours(res);
        if (colours > 0)
            Brelvix2->GetProcessor().ConvertTo(colours, BWByThreshold);
        break;
    }
    default: ReduceToPalette(*Brelvix2, src, BWByThreshold); break;
    }
}
