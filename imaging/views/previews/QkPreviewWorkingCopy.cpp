/*
 * Copies the dialog's working values in from a parameter set and out again for one page's format.
 * Load takes every format's fields in one pass. WriteBack sets FileType from the page and then
 * writes only that format's fields, leaving the rest of params as they were. TIFF, BMP, PCX, PNG
 * and Targa share SamplesPerPixel and BitsPerSample through Layout(). GIF keeps its depth in
 * GifBits, and JPEG 2000 derives its layout from its colour space.
 */
#include "imaging/views/previews/QkPreviewWorkingCopy.h"

#include "imaging/formats/QkFileFormats.h"

namespace {

void WriteJpeg(const TQkPreviewWorkingCopy& copy, TIOParamsVals& params)
{
    params.JpegQuality = copy.JpegQuality;
    params.JpegColorSpace = static_cast<uint8_t>(copy.JpegColorSpace);
    // A method outside 0 to 2 leaves params' value as it was.
    if (copy.JpegDCTMethod >= 0 && copy.JpegDCTMethod <= 2)
        params.JpegDCTMethod = static_cast<uint8_t>(copy.JpegDCTMethod);
    params.JpegOptimalHuffman = copy.JpegOptimalHuffman;
    params.JpegSmooth = copy.JpegSmooth;
    params.JpegProgressive = copy.JpegProgressive;
}

void WriteTiff(const TQkPreviewWorkingCopy& copy, TIOParamsVals& params)
{
    params.TiffCompression = static_cast<uint8_t>(copy.TiffCompression);
    // TIFF and GIF both write their index through SetImageIndex, not through a field of their own.
    params.SetImageIndex(copy.TiffImageIndex);
    params.TiffPhotometric = static_cast<uint8_t>(copy.TiffPhotometric);
    params.TiffXPos = copy.TiffXPos;
    params.TiffYPos = copy.TiffYPos;
    params.TiffDocumentName = copy.TiffDocumentName;
    params.TiffImageDescription = copy.TiffImageDescription;
    params.TiffPageName = copy.TiffPageName;
    params.TiffPageNumber = copy.TiffPageNumber;
    params.TiffPageCount = copy.TiffPageCount;
    SetSampleLayout(params, copy.Layout());
}

void WriteGif(const TQkPreviewWorkingCopy& copy, TIOParamsVals& params)
{
    params.SetImageIndex(copy.GifImageIndex);
    params.GifXPos = copy.GifXPos;
    params.GifYPos = copy.GifYPos;
    params.GifDelayTime = copy.GifDelayTime;
    params.GifTransparent = copy.GifTransparent;
    params.GifTranspColor = copy.GifTranspColor;
    params.GifInterlaced = copy.GifInterlaced;
    params.GifBackground = copy.GifBackground;
    // Only BitsPerSample is written; SamplesPerPixel keeps whatever params already had.
    params.BitsPerSample = copy.GifBits;
}

void WritePng(const TQkPreviewWorkingCopy& copy, TIOParamsVals& params)
{
    SetSampleLayout(params, copy.Layout());
    params.PngBackground = copy.PngBackground;
    params.PngInterlaced = copy.PngInterlaced;
    params.PngFilter = static_cast<uint8_t>(copy.PngFilter);
    params.PngCompression = copy.PngCompression;
}

void WriteTarga(const TQkPreviewWorkingCopy& copy, TIOParamsVals& params)
{
    SetSampleLayout(params, copy.Layout());
    params.TgaBackground = copy.TgaBackground;
    params.TgaCompressed = copy.TgaCompressed;
    params.TgaJobName = copy.TgaJobName;
    params.TgaImageId = copy.TgaImageId;
}

// Gray is one 8-bit sample; RGB and YCbCr three.
void WriteJpeg2000(const TQkPreviewWorkingCopy& copy, TIOParamsVals& params)
{
    // Colour space 0 gives one sample; any other, for example 2, gives three.
    params.BitsPerSample = 8;
    params.SamplesPerPixel = copy.J2000ColorSpace == 0 ? 1 : 3;
    params.J2000ColorSpace = static_cast<uint8_t>(copy.J2000ColorSpace);
    params.J2000Rate = copy.J2000Rate;
}

} // namespace

void TQkPreviewWorkingCopy::Load(const TIOParamsVals& params)
{
    JpegQuality = params.JpegQuality;
    // A stored method above 2 leaves JpegDCTMethod at its previous value.
    if (params.JpegDCTMethod <= 2)
        JpegDCTMethod = params.JpegDCTMethod;
    JpegSmooth = params.JpegSmooth;
    JpegColorSpace = params.JpegColorSpace;
    JpegOptimalHuffman = params.JpegOptimalHuffman;
    JpegProgressive = params.JpegProgressive;

    TiffCompression = params.TiffCompression;
    TiffImageIndex = params.TiffImageIndex;
    TiffPhotometric = params.TiffPhotometric;
    TiffXPos = params.TiffXPos;
    TiffYPos = params.TiffYPos;
    TiffDocumentName = params.TiffDocumentName;
    TiffImageDescription = params.TiffImageDescription;
    TiffPageName = params.TiffPageName;
    TiffPageNumber = params.TiffPageNumber;
    TiffPageCount = params.TiffPageCount;
    TiffLzwDecompress = params.TiffLzwDecompress;
    TiffLzwCompress = params.TiffLzwCompress;
    SamplesPerPixel = params.SamplesPerPixel;
    BitsPerSample = params.BitsPerSample;

    GifImageIndex = params.GifImageIndex;
    // GifBits is read from the same BitsPerSample that feeds the shared layout.
    GifBits = params.BitsPerSample;
    GifTransparent = params.GifTransparent;
    GifTranspColor = params.GifTranspColor;
    GifInterlaced = params.GifInterlaced;
    GifBackground = params.GifBackground;
    GifDelayTime = params.GifDelayTime;
    GifXPos = params.GifXPos;
    GifYPos = params.GifYPos;

    BmpCompression = params.BmpCompression;
    // PCX compression becomes 0 or 1 to match its two-entry list, while BmpCompression is copied
    // as it is.
    PcxCompression = params.PcxCompression ? 1 : 0;

    PngBackground = params.PngBackground;
    PngFilter = params.PngFilter;
    PngInterlaced = params.PngInterlaced;
    PngCompression = params.PngCompression;

    TgaBackground = params.TgaBackground;
    TgaCompressed = params.TgaCompressed;
    TgaJobName = params.TgaJobName;
    TgaImageId = params.TgaImageId;

    J2000Rate = params.J2000Rate;
    J2000ColorSpace = params.J2000ColorSpace;
}

void SetSampleLayout(TIOParamsVals& params, const TQkColorChoice& layout)
{
    params.SamplesPerPixel = layout.Samples;
    params.BitsPerSample = layout.Bits;
}

int32_t PreviewPageFileType(TQkPreviewPage page)
{
    switch (page) {
    case TQkPreviewPage::JpegFull:
    case TQkPreviewPage::JpegSimple: return ioJPEG;
    case TQkPreviewPage::TiffFull:
    case TQkPreviewPage::TiffSimple: return ioTIFF;
    case TQkPreviewPage::GifFull:
    case TQkPreviewPage::GifSimple: return ioGIF;
    case TQkPreviewPage::Bmp: return ioBMP;
    case TQkPreviewPage::Pcx: return ioPCX;
    case TQkPreviewPage::Png: return ioPNG;
    case TQkPreviewPage::Targa: return ioTGA;
    // The JPEG 2000 page always writes ioJ2K, even though ioJP2 also opens this page.
    case TQkPreviewPage::Jpeg2000: return ioJ2K;
    }
    // Reached only for a value outside the enum, which gives file type 0.
    return 0;
}

void TQkPreviewWorkingCopy::WriteBack(TQkPreviewPage page, TIOParamsVals& params) const
{
    // FileType is set before the format's fields, and every page has a case below.
    params.FileType = PreviewPageFileType(page);
    switch (page) {
    case TQkPreviewPage::JpegFull:
    case TQkPreviewPage::JpegSimple: WriteJpeg(*this, params); break;
    case TQkPreviewPage::TiffFull:
    case TQkPreviewPage::TiffSimple: WriteTiff(*this, params); break;
    case TQkPreviewPage::GifFull:
    case TQkPreviewPage::GifSimple: WriteGif(*this, params); break;
    case TQkPreviewPage::Bmp:
        // BMP and PCX write their compression and the shared layout inline.
        params.BmpCompression = static_cast<uint8_t>(BmpCompression);
        SetSampleLayout(params, Layout());
        break;
    case TQkPreviewPage::Pcx:
        params.PcxCompression = PcxCompression != 0;
        SetSampleLayout(params, Layout());
        break;
    case TQkPreviewPage::Png: WritePng(*this, params); break;
    case TQkPreviewPage::Targa: WriteTarga(*this, params); break;
    case TQkPreviewPage::Jpeg2000: WriteJpeg2000(*this, params); break;
    }
}
