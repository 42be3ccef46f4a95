#include "imaging/formats/jxr/QkWicWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkWriterBitmaps.h"
#include "imaging/formats/jxr/QkHdPhoto.h"
#include "imaging/formats/jxr/QkWicPixelFormats.h"
#include "platform/core/Types.h"

namespace {

// jxrlib's mode that codes the alpha as an image plane of its own after the
// colour, as JxrEncApp and WIC write it by default.
constexpr U8 PlanarAlpha = 2;

COLORFORMAT InternalColourFormat(TQkPixelFormat format)
{
    switch (format) {
    case qk1g:
    case qk8g:
    case qk16g: return Y_ONLY;
    case qkCMYK: return CMYK;
    default: return YUV_444;
    }
}

} // namespace

uint8_t HdPhotoQuantizer(double imageQuality, bool lossless, int32_t bits)
{
    if (lossless || imageQuality >= 1)
        return 1;
    // Index = 1 + scale x (1 - quality)^power: the coarsest index and the
    // curve's bend, by sample depth.
    const double loss = 1 - std::clamp(imageQuality, 0.0, 1.0);
    if (bits == 1)
        return uint8_t(Round(3 + 5 * loss));
    if (bits <= 8)
        return uint8_t(1 + Round(71 * std::pow(loss, 0.8)));
    return uint8_t(1 + Round(207 * std::pow(loss, 1.1)));
}

bool HdPhotoLowQuality(double imageQuality, bool lossless) { return !lossless && imageQuality < 0.5; }

bool TQkWICWriter::IsReady() const { return IsWICAvailable(); }

bool TQkWICWriter::Open(TStream& stream, int32_t fileType)
{
    Close();
    if (!IsReady() || fileType != ioHDP)
        return false;
    bridge_ = std::make_unique<TJxrStream>(stream, -1);
    PKImageEncode* encoder = nullptr;
    if (PKImageEncode_Create_WMP(&encoder) != WMP_errSuccess || encoder == nullptr)
        return false;
    encoder_.reset(encoder);
    return true;
}

// Overlap 1, 4:4:4 (or the source's own gray or CMYK), frequency order and
// no tiles, with 4:2:0 and overlap 2 below a quality of 0.5 (one level for
// an image narrower than two whole macroblocks, as JxrEncApp chooses: jxrlib
// refuses two over 4:2:0 one macroblock wide). Whole colour differences
// are quantized twice as coarsely as the luma, which keeps a photo's colour
// where JxrEncApp keeps it at the same size.
CWMIStrCodecParam TQkWICWriter::CodecParameters(TQkBitmap& bitmap, bool alpha) const
{
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    const bool low = HdPhotoLowQuality(imageQuality_, lossless_);
    const COLORFORMAT colours = InternalColourFormat(format);
    CWMIStrCodecParam parameters{};
    parameters.uiDefaultQPIndex =
        HdPhotoQuantizer(imageQuality_, lossless_, QkBitCount(format) / QkChannelCount(format));
    // The alpha stays whole at every quality, as JxrEncApp keeps it.
    parameters.uiDefaultQPIndexAlpha = 1;
    parameters.uAlphaMode = alpha ? PlanarAlpha : 0;
    parameters.cfColorFormat = low && colours == YUV_444 ? YUV_420 : colours;
    if (parameters.cfColorFormat == YUV_444)
        parameters.uiDefaultQPIndexU = parameters.uiDefaultQPIndexV =
            uint8_t(std::min(255, 2 * parameters.uiDefaultQPIndex));
    parameters.bdBitDepth = BD_LONG;
    parameters.olOverlap = low && bitmap.GetWidth() >= 2 * JxrMacroblock ? OL_TWO : OL_ONE;
    parameters.bfBitstreamFormat = FREQUENCY;
    parameters.sbSubband = SB_ALL;
    parameters.bProgressiveMode = TRUE;
    return parameters;
}

bool TQkWICWriter::WriteFrame(TQkBitmap& bitmap, TIOParamsVals* params)
{
    TQkBitmap* alpha = HasTransparency(bitmap) ? bitmap.GetAlphaChannel() : nullptr;
    const std::optional<PKPixelFormatGUID> format = WicFormatOf(bitmap.GetPixelFormat(), alpha != nullptr);
    if (!encoder_ || !format || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0)
        return false;
    dpiX_ = params ? params->DpiX : DefaultDpiX;
    dpiY_ = params ? params->DpiY : DefaultDpiY;
    if (params) {
        imageQuality_ = params->HdpImageQuality;
        lossless_ = params->HdpLossless;
        metadata_ = BuildHdPhotoMetadata(*params);
    }
    CWMIStrCodecParam parameters = CodecParameters(bitmap, alpha != nullptr);
    PKImageEncode& encoder = *encoder_;
    if (encoder.Initialize(&encoder, &bridge_->Base, &parameters, sizeof parameters) != WMP_errSuccess)
        return false;
    // The alpha plane is coded with a copy of the colour's parameters, its
    // quantizer included.
    encoder.WMP.wmiSCP_Alpha.uiDefaultQPIndex = parameters.uiDefaultQPIndexAlpha;
    if (encoder.SetPixelFormat(&encoder, *format) != WMP_errSuccess ||
        encoder.SetSize(&encoder, bitmap.GetWidth(), bitmap.GetHeight()) != WMP_errSuccess ||
        encoder.SetResolution(&encoder, Float(dpiX_), Float(dpiY_)) != WMP_errSuccess ||
        !SetHdPhotoMetadata(encoder, metadata_))
        return false;
    return WriteRows(bitmap, *format, alpha) && !bridge_->Failed && !(alphaBridge_ && alphaBridge_->Failed);
}

// Rows are handed over in bands, top to bottom, with their alpha where it
// goes; CMYK goes back to inks so that files read back as they were.
bool TQkWICWriter::WriteRows(TQkBitmap& bitmap, const PKPixelFormatGUID& format, TQkBitmap* alpha)
{
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    const TQkPixelFormat colour = bitmap.GetPixelFormat();
    const size_t rowBytes = alpha ? WicRowBytes(format, width) : size_t(bitmap.GetRowLen());
    std::vector<uint8_t> band(rowBytes * JxrBandRows);
    if (alpha) {
        alphaPlane_ = std::make_unique<TMemoryStream>();
        alphaBridge_ = std::make_unique<TJxrStream>(*alphaPlane_, -1);
    }
    if (encoder_->WritePixelsBandedBegin(encoder_.get(), alpha ? &alphaBridge_->Base : nullptr) != WMP_errSuccess)
        return false;
    for (int32_t top = 0; top < height; top += JxrBandRows) {
        const int32_t rows = std::min(JxrBandRows, height - top);
        for (int32_t y = 0; y < rows; ++y) {
            uint8_t* target = band.data() + size_t(y) * rowBytes;
            if (alpha) {
                InterleaveAlpha(colour, bitmap.GetScanline(top + y), alpha->GetScanline(top + y), width, target);
                continue;
            }
            std::memcpy(target, bitmap.GetScanline(top + y), rowBytes);
            if (colour == qkCMYK)
                ComplementBytes(target, rowBytes);
        }
        const Bool last = top + rows >= height;
        if (encoder_->WritePixelsBanded(encoder_.get(), U32(rows), band.data(), U32(rowBytes), last) != WMP_errSuccess)
            return false;
    }
    return encoder_->WritePixelsBandedEnd(encoder_.get()) == WMP_errSuccess;
}

void TQkWICWriter::Close()
{
    encoder_.reset();
    alphaBridge_.reset();
    alphaPlane_.reset();
    bridge_.reset();
    metadata_ = {};
}
