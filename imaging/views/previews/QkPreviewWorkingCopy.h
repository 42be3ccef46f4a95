#pragma once
// The preview dialog's working copy of the save parameters it edits: the
// controls show it, the change rules update it, and OK or Apply writes the
// active page's part of it back into the parameters object.

#include <cstdint>
#include <string>

#include "imaging/core/bitmap/QkPixels.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/views/previews/QkPreviewChoices.h"

// The dialog's pages; the JPEG, TIFF and GIF pages come in a full and a
// simplified form.
enum class TQkPreviewPage : uint8_t {
    JpegFull,
    JpegSimple,
    TiffFull,
    TiffSimple,
    GifFull,
    GifSimple,
    Bmp,
    Pcx,
    Png,
    Targa,
    Jpeg2000,
};

// The file type a page saves.
int32_t PreviewPageFileType(TQkPreviewPage page);

// Stores a colour list's layout as the parameters' sample layout.
void SetSampleLayout(TIOParamsVals& params, const TQkColorChoice& layout);

struct TQkPreviewWorkingCopy {
    int32_t JpegQuality = 0;
    int32_t JpegDCTMethod = 0;
    int32_t JpegSmooth = 0;
    int32_t JpegColorSpace = 0;
    bool JpegOptimalHuffman = false;
    bool JpegProgressive = false;

    int32_t TiffCompression = 0;
    int32_t TiffImageIndex = 0;
    int32_t TiffPhotometric = 0;
    int32_t TiffXPos = 0;
    int32_t TiffYPos = 0;
    std::string TiffDocumentName;
    std::string TiffImageDescription;
    std::string TiffPageName;
    int32_t TiffPageNumber = 0;
    int32_t TiffPageCount = 0;
    TTiffLzwDecoder TiffLzwDecompress;
    TTiffLzwEncoder TiffLzwCompress;
    // The layout the TIFF, BMP, PCX, PNG and Targa colour lists choose: the
    // one read in until the user picks an entry, so a layout a list has no
    // entry for is written back as it came.
    int32_t SamplesPerPixel = 0;
    int32_t BitsPerSample = 0;

    int32_t GifImageIndex = 0;
    int32_t GifBits = 0;
    bool GifTransparent = false;
    TRGBPixel GifTranspColor;
    bool GifInterlaced = false;
    TRGBPixel GifBackground;
    int32_t GifDelayTime = 0;
    int32_t GifXPos = 0;
    int32_t GifYPos = 0;

    int32_t BmpCompression = 0;
    int32_t PcxCompression = 0;

    TRGBPixel PngBackground;
    int32_t PngFilter = 0;
    bool PngInterlaced = false;
    int32_t PngCompression = 0;

    TRGBPixel TgaBackground;
    bool TgaCompressed = false;
    std::string TgaJobName;
    std::string TgaImageId;

    double J2000Rate = 0;
    int32_t J2000ColorSpace = 0;

    TQkColorChoice Layout() const { return {SamplesPerPixel, BitsPerSample}; }

    // Copies every field.
    void Load(const TIOParamsVals& params);
    // Writes the page's fields and its file type.
    void WriteBack(TQkPreviewPage page, TIOParamsVals& params) const;
};
