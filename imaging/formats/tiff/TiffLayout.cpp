#include "imaging/formats/tiff/TiffLayout.h"

#include <algorithm>

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkPixelBuffers.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkSavedProfile.h"
#include "imaging/formats/QkWriterBitmaps.h"
#include "imaging/formats/tiff/TiffPage.h"
#include "imaging/formats/tiff/TiffRowConvert.h"

namespace {

// The parameters' TiffCompression enumeration.
enum : uint8_t {
    tsNone = 0,
    tsModifiedHuffman = 1,
    tsFaxT4 = 2,
    tsFaxT4TwoDimensional = 3,
    tsFaxT6 = 4,
    tsLzw = 5,
    tsOldJpeg = 6,
    tsJpeg = 7,
    tsPackBits = 8,
    tsDeflate = 9,
    tsAdobeDeflate = 10,
};

// The parameters' TiffPhotometric enumeration beyond TIFF's own numbers.
constexpr uint32_t CieLabSetting = 7;

bool Quantizable(int32_t bits) { return (bits >= 2 && bits <= 8) || bits == 16; }

// Formats whose rows the strip writer stores as they are, or converts
// itself; everything else goes through 24-bit colour.
TQkPixelFormat WorkingFormat(TQkBitmap& bitmap, int32_t bits, int32_t samples)
{
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    if (bits == 1 && samples == 1)
        return qk1g;
    if (format == qkCMYK || format == qkRGB48 || (format == qk16g && bits == 16 && samples == 1) ||
        (format == qk8g && bits == 8 && samples == 1))
        return format;
    return qk24RGB;
}

// The compressions that code any samples: indices, and alpha.
bool CodesAnySamples(uint8_t setting)
{
    return setting == tsLzw || setting == tsPackBits || setting == tsDeflate || setting == tsAdobeDeflate;
}

// One sample of gray or palette indices.
void ChooseIndexedLayout(TTiffLayout& layout, int32_t& bits, uint8_t& compression, uint32_t& photometric)
{
    TQkBitmap& working = *layout.Working;
    if (!CodesAnySamples(compression))
        compression = tsNone;
    if (working.GetPixelFormat() != qk24RGB) {
        photometric = tpBlackIsZero;
        bits = working.GetPixelFormat() == qk16g ? 16 : 8;
        return;
    }
    layout.Palette.resize(size_t(1) << std::min(bits, 8));
    layout.Quantizer = std::make_unique<TQkQuantizer>(working, int32_t(layout.Palette.size()), layout.Palette);
    layout.Options.Quantizer = layout.Quantizer.get();
    photometric = layout.Quantizer->IsGray() ? tpBlackIsZero : tpPalette;
    if (photometric == tpPalette && bits == 16)
        bits = 8;
}

// The sample layout's corrections, in the order they apply.
void CorrectSamples(TQkPixelFormat format, uint8_t compression, int32_t& bits, int32_t& samples, uint32_t& photometric)
{
    const auto set = [&](int32_t newSamples, int32_t newBits, uint32_t newPhotometric) {
        samples = newSamples;
        bits = newBits;
        photometric = newPhotometric;
    };
    if (photometric == tpPalette && samples > 1)
        photometric = tpRgb;
    if (format == qkRGB48)
        set(3, 16, tpRgb);
    if (bits > 8 && samples != 1)
        set(3, 8, tpRgb);
    if (photometric <= tpBlackIsZero && samples == 3 && bits == 8)
        photometric = tpRgb;
    if (photometric == tpRgb && samples == 1 && bits == 1)
        photometric = tpBlackIsZero;
    if (photometric == tpYCbCr && compression != tsJpeg)
        photometric = tpRgb;
    // Again: the rule for deeper colour above narrowed its samples.
    if (format == qkRGB48)
        set(3, 16, tpRgb);
    if (format == qkCMYK)
        set(4, 8, tpSeparated);
}

uint32_t PhotometricState(uint32_t photometric)
{
    switch (photometric) {
    case tpWhiteIsZero:
    case tpBlackIsZero: return tpBlackIsZero;
    case tpPalette: return tpPalette;
    case tpSeparated: return tpSeparated;
    case CieLabSetting: return tpCieLab;
    default: return tpRgb;
    }
}

void UseJpeg(const TIOParamsVals& params, uint32_t compression, TTiffLayout& layout)
{
    static const uint32_t Photometric[] = {tpRgb, tpBlackIsZero, tpYCbCr, tpSeparated, tpRgb};
    TTiffWriteOptions& options = layout.Options;
    const uint8_t space = params.TiffJpegColorSpace <= 4 ? params.TiffJpegColorSpace : 0;
    options.Compression = compression;
    options.JpegQuality = params.TiffJpegQuality;
    options.JpegColorSpace = space == 4 ? 0 : space;
    options.Photometric = Photometric[space];
    options.Bits = 8;
    layout.Samples = space == 1 ? 1 : space == 3 ? 4 : 3;
}

void UseFax(uint32_t compression, bool twoDimensional, TTiffLayout& layout)
{
    layout.Options.Compression = compression;
    layout.Options.TwoDimensional = twoDimensional;
    if (layout.Working != layout.Copy.get()) {
        layout.Copy = ConvertedCopy(*layout.Working, layout.Working->GetPixelFormat());
        layout.Working = layout.Copy.get();
    }
    InvertBitmapBits(*layout.Working);
    layout.Inverted = true;
}

void UseLzw(const TIOParamsVals& params, TTiffLayout& layout)
{
    TTiffWriteOptions& options = layout.Options;
    options.Lzw = params.TiffLzwCompress ? params.TiffLzwCompress : TiffLzwEncoderHook;
    options.Compression = options.Lzw ? tcLzw : tcNone;
    options.Predictor = options.Lzw ? 2 : 1;
}

void ChooseCompression(const TIOParamsVals& params, uint8_t setting, TTiffLayout& layout)
{
    const TQkPixelFormat format = layout.Working->GetPixelFormat();
    // Fax data is black and white.
    const bool bilevel = format == qk1g && layout.Options.Photometric != tpPalette;
    // JPEG holds 8-bit colour, gray or CMYK only.
    const bool jpegable = format == qk24RGB || format == qkCMYK;
    switch (setting) {
    case tsModifiedHuffman:
        if (bilevel)
            UseFax(tcModifiedHuffman, false, layout);
        break;
    case tsFaxT4:
        if (bilevel)
            UseFax(tcFaxT4, false, layout);
        break;
    case tsFaxT4TwoDimensional:
        if (bilevel)
            UseFax(tcFaxT4, true, layout);
        break;
    case tsFaxT6:
        if (bilevel)
            UseFax(tcFaxT6, false, layout);
        break;
    case tsLzw: UseLzw(params, layout); break;
    case tsOldJpeg:
        if (jpegable)
            UseJpeg(params, tcOldJpeg, layout);
        break;
    case tsJpeg:
        if (jpegable)
            UseJpeg(params, tcJpeg, layout);
        break;
    case tsPackBits: layout.Options.Compression = tcPackBits; break;
    case tsDeflate:
    case tsAdobeDeflate: layout.Options.Compression = tcDeflate; break;
    default: break;
    }
}

// The difference predictor only pays on whole bytes of plain colour.
void ChoosePredictor(TTiffLayout& layout)
{
    TTiffWriteOptions& options = layout.Options;
    TQkBitmap& working = *layout.Working;
    const bool colour = working.GetPixelFormat() == qk24RGB && options.Photometric == tpRgb && layout.Samples == 3;
    if (!(colour && options.Bits == 8 && !working.HasAlphaChannel()))
        options.Predictor = 1;
}

// One bit a pixel: two colours other than black and white are kept in a
// palette of their own.
void ChooseBilevel(TQkBitmap& bitmap, TTiffLayout& layout)
{
    const TQkBilevelImage bilevel = BilevelImage(bitmap, layout.Copy);
    layout.Working = bilevel.Bits;
    if (!bilevel.BlackAndWhite())
        layout.Palette.assign(bilevel.Colours.begin(), bilevel.Colours.end());
}

// A transparent image: gray and alpha when it is a gray picture
// (SavedGrayFormat), else colour and alpha (CMYK with alpha, which pillow
// reads not, goes as colour); of 16 bits a sample when its pixels hold 16,
// else of 8.
void ChooseAlphaLayout(TQkBitmap& bitmap, const TIOParamsVals& params, TTiffLayout& layout)
{
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    const bool wide = format == qk16g || format == qkRGB48;
    bool gray = false;
    if (wide) {
        gray = SavedGrayFormat(bitmap, params, true, TQkGrayAlphaReading::Narrow) != qkNone;
        layout.Working = &BitmapInFormat(bitmap, gray ? qk16g : qkRGB48, layout.Copy);
    } else {
        layout.Working = &BitmapInFormat(bitmap, qk24RGB, layout.Copy);
        gray = SavedGrayFormat(*layout.Working, params, true) != qkNone;
    }
    TTiffWriteOptions& options = layout.Options;
    options.Bits = wide ? 16 : 8;
    options.Photometric = gray ? tpBlackIsZero : tpRgb;
    options.Alpha = true;
    layout.Samples = TiffColourSamples(options.Photometric) + 1;
    // Transparency is kept under every compression: the fax codes and JPEG,
    // whose data hold no alpha sample, give way to none.
    const uint8_t compression = params.TiffCompression;
    ChooseCompression(params, CodesAnySamples(compression) ? compression : uint8_t(tsNone), layout);
    options.Predictor = 1;
}

// An opaque image: the layout the parameters ask for, as far as the bitmap
// and the compression allow.
void ChooseOpaqueLayout(TQkBitmap& bitmap, const TIOParamsVals& params, TTiffLayout& layout)
{
    int32_t bits = params.BitsPerSample;
    int32_t samples = params.SamplesPerPixel;
    // Gray with alpha asked of an image with nothing transparent: its grays
    // as one sample, or its colours as three.
    if (samples == 2) {
        samples = bitmap.IsGrayScale() ? 1 : 3;
        bits = 8;
    }
    const TQkPixelFormat working = WorkingFormat(bitmap, bits, samples);
    if (working == qk1g)
        ChooseBilevel(bitmap, layout);
    else
        layout.Working = &BitmapInFormat(bitmap, working, layout.Copy);
    const TQkPixelFormat format = layout.Working->GetPixelFormat();
    uint8_t compression = params.TiffCompression;
    uint32_t photometric = params.TiffPhotometric;
    if (samples == 1 && ((format == qk24RGB && Quantizable(bits)) || format == qk8g || format == qk16g)) {
        ChooseIndexedLayout(layout, bits, compression, photometric);
    } else if (format == qk24RGB && samples == 1) {
        // One sample of a depth no index layout takes: plain colour.
        samples = 3;
        bits = 8;
        photometric = tpRgb;
    }
    CorrectSamples(format, compression, bits, samples, photometric);
    if (format == qk24RGB && !layout.Quantizer && photometric != tpSeparated && photometric != CieLabSetting)
        photometric = tpRgb;
    if (format == qk24RGB && !layout.Quantizer)
        bits = 8;
    layout.Options.Bits = bits;
    if (format == qk1g)
        layout.Options.Photometric = layout.Palette.empty() ? tpBlackIsZero : tpPalette;
    else
        layout.Options.Photometric = PhotometricState(photometric);
    layout.Samples = TiffColourSamples(layout.Options.Photometric);
    ChooseCompression(params, compression, layout);
    ChoosePredictor(layout);
}

} // namespace

void ChooseTiffLayout(TQkBitmap& bitmap, const TIOParamsVals& params, TTiffLayout& layout)
{
    layout.Options.FillOrder = params.TiffFillOrder == 2 ? 2 : 1;
    layout.Options.DeflateLevel = params.TiffZipCompression;
    if (WritesTransparency(bitmap, params))
        ChooseAlphaLayout(bitmap, params, layout);
    else
        ChooseOpaqueLayout(bitmap, params, layout);
}
