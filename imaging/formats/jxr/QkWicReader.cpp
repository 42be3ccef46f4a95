#include "imaging/formats/jxr/QkWicReader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkExifParams.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatRows.h"
#include "imaging/formats/jxr/QkHdPhoto.h"
#include "imaging/formats/jxr/QkHdPhotoContainer.h"
#include "imaging/formats/jxr/QkWicPixelFormats.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/Streams.h"

namespace {

constexpr std::align_val_t BandAlignment{128};

struct TAlignedFree {
    void operator()(uint8_t* bytes) const { ::operator delete[](bytes, BandAlignment); }
};
using TBandBuffer = std::unique_ptr<uint8_t[], TAlignedFree>;

// What jxrlib's decoder expects to be told before its first copy: the coded
// pixel format's layout, the whole image at full size as the region, no
// turning, the alpha too when there is alpha, in a plane of its own or
// interleaved with the colour (which the container does not announce).
void PrepareDecode(PKImageDecode& decoder)
{
    PKPixelInfo info{};
    info.pGUIDPixFmt = &decoder.guidPixFormat;
    PixelFormatLookup(&info, LOOKUP_FORWARD);
    CWMImageInfo& image = decoder.WMP.wmiI;
    image.cfColorFormat = info.cfColorFormat;
    image.bdBitDepth = info.bdBitDepth;
    image.cBitsPerUnit = info.cbitUnit;
    image.bSkipFlexbits = FALSE;
    image.cThumbnailWidth = image.cROIWidth = image.cWidth;
    image.cThumbnailHeight = image.cROIHeight = image.cHeight;
    image.cROILeftX = image.cROITopY = 0;
    image.oOrientation = O_NONE;
    image.cPostProcStrength = 0;
    const bool alpha = decoder.WMP.bHasAlpha || (info.grBit & PK_pixfmtHasAlpha) != 0;
    decoder.WMP.wmiSCP.uAlphaMode = alpha ? 2 : 0;
    decoder.WMP.wmiSCP.sbSubband = SB_ALL;
    decoder.WMP.wmiSCP.bVerbose = FALSE;
    decoder.WMP.bIgnoreOverlap = FALSE;
}

// Runs in a child: jxrlib's decoder with the header read; empty when jxrlib
// refuses the header.
TJxrDecoder OpenDecoder(TJxrStream& bridge)
{
    PKImageDecode* made = nullptr;
    if (PKImageDecode_Create_WMP(&made) != WMP_errSuccess || made == nullptr)
        return {};
    TJxrDecoder decoder(made);
    if (decoder->Initialize(decoder.get(), &bridge.Base) != WMP_errSuccess || bridge.Failed)
        return {};
    return decoder;
}

// Runs in a child: the header's facts into `into`.
bool ReadHeader(TJxrStream& bridge, std::span<uint8_t> into)
{
    const TJxrDecoder decoder = OpenDecoder(bridge);
    THdPhotoHeader header;
    I32 width = 0;
    I32 height = 0;
    if (!decoder || decoder->GetSize(decoder.get(), &width, &height) != WMP_errSuccess ||
        decoder->GetPixelFormat(decoder.get(), &header.PixelFormat) != WMP_errSuccess)
        return false;
    header.Width = width;
    header.Height = height;
    decoder->GetResolution(decoder.get(), &header.DpiX, &header.DpiY);
    std::memcpy(into.data(), &header, sizeof header);
    return true;
}

// Empty when jxrlib has no conversion to the format.
TJxrConverter ConverterTo(PKImageDecode& decoder, const PKPixelFormatGUID& format)
{
    PKFormatConverter* made = nullptr;
    if (PKCodecFactory_CreateFormatConverter(&made) != WMP_errSuccess || made == nullptr)
        return {};
    TJxrConverter converter(made);
    char noExtension[] = "";
    if (converter->Initialize(converter.get(), &decoder, noExtension, format) != WMP_errSuccess)
        return {};
    return converter;
}

// A damaged container may hold any float; what no device has stays default.
int32_t DpiOf(double resolution, int32_t fallback)
{
    return resolution >= 1 && resolution < 1e6 ? int32_t(resolution) : fallback;
}

// jxrlib decodes a lossless photo at several megapixels a second; the limit
// leaves room for a busy machine, and ends a decoder that goes round in
// circles on damaged data.
std::chrono::milliseconds DecodeTimeLimit(int32_t width, int32_t height)
{
    return std::chrono::seconds(10 + 2 * int64_t(width) * height / 1000000);
}

// jxrlib reads a coded stream's next packet before it needs it, so the
// file's last stream may ask for one past the end; a decoder that has run
// out of data asks again and again, and makes up the rest of the image from
// the zeros it gets.
constexpr int64_t ReadsAheadPastEnd = 4;

const char* const NoConversion = "HD Photo: jxrlib cannot convert the pixel format";
const char* const ShortData = "HD Photo: the coded data does not carry the decoding through a sixteenth of the image";

void FlagAborting(std::atomic<bool>* aborting)
{
    if (aborting)
        *aborting = true;
}

// Black and white stays one bit a pixel either way; the native choice keeps
// the formats the bitmap has, and everything else becomes 24-bit BGR.
TTarget TargetOf(const PKPixelFormatGUID& source, bool native)
{
    const std::optional<TQkPixelFormat> kept = NativeBitmapFormat(source);
    if (kept && (native || *kept == qk1g))
        return {source, *kept};
    return {GUID_PKPixelFormat24bppBGR, qk24RGB};
}

} // namespace

bool TQkWICReader::IsReady() const { return IsWICAvailable(); }

bool TQkWICReader::Open(TStream& stream, int32_t fileType, int64_t length)
{
    Close();
    lastError_.clear();
    if (!IsReady() || fileType != ioHDP)
        return false;
    stream_ = &stream;
    openedAt_ = stream.Position();
    length_ = length >= 0 ? length : stream.Size() - openedAt_;
    const std::optional<TQkHdPhotoDirectory> directory = ReadHdPhotoDirectory(stream);
    if (!directory || !IsDecodable(*directory, length_))
        return false;
    codedBytes_ = directory->ImageBytes;
    TSharedBuffer facts(sizeof(THdPhotoHeader));
    const TChildResult reading = RunInChildProcess(
        facts,
        [&](std::span<uint8_t> into) {
            TJxrStream bridge(stream, length_);
            return ReadHeader(bridge, into);
        },
        DecodeTimeLimit(0, 0));
    // A file's position is shared with the child, which moved it.
    stream.SetPosition(openedAt_);
    if (!reading.Succeeded()) {
        lastError_ = "HD Photo: the header reader " + reading.Describe();
        return false;
    }
    THdPhotoHeader header;
    std::memcpy(&header, facts.Bytes().data(), sizeof header);
    if (header.Width <= 0 || header.Height <= 0 || !WithinDecodeLimit(header.Width, header.Height))
        return false;
    header_ = header;
    return true;
}

void TQkWICReader::ReadFrame(int32_t index, TQkBitmap& bitmap, TIOParamsVals* params, std::atomic<bool>* aborting,
                             bool pixels)
{
    lastError_.clear();
    if (!IsReady() || !header_ || index != 0)
        return FlagAborting(aborting);
    const bool native = params == nullptr || params->NativePixelFormat;
    if (pixels && !CopyPixels(bitmap, native, aborting))
        return FlagAborting(aborting);
    if (params)
        FillParams(bitmap, *params, pixels);
}

bool TQkWICReader::CopyPixels(TQkBitmap& bitmap, bool native, std::atomic<bool>* aborting)
{
    const PKPixelFormatGUID& source = header_->PixelFormat;
    const TTarget target = TargetOf(source, native);
    // jxrlib's roads from 48-bit RGB and the formats with alpha to 24-bit
    // BGR fail or lose the alpha, and it has none from the wide formats:
    // those decode as they are, and the bitmap narrows them.
    const std::optional<TQkPixelFormat> own = DecodedBitmapFormat(source);
    const TTarget decoded = own ? TTarget{source, *own} : target;
    return DecodeApart(decoded, bitmap, aborting) &&
        (decoded.Bitmap == target.Bitmap || bitmap.ConvertToPixelFormat(target.Bitmap));
}

bool TQkWICReader::DecodeApart(const TTarget& decoded, TQkBitmap& bitmap, std::atomic<bool>* aborting)
{
    const int32_t width = GetFrameWidth();
    const int32_t height = GetFrameHeight();
    // The decoder fills the band in its own format before converting in place.
    const uint32_t stride = std::max(WicRowBytes(header_->PixelFormat, width), WicRowBytes(decoded.Wic, width));
    if (stride == 0 || WicRowBytes(decoded.Wic, width) == 0) {
        lastError_ = NoConversion;
        return false;
    }
    if (!DataCanFillImage(decoded, stride, aborting))
        return false;
    // Bitmap rows may be padded; only the pixels' bytes are passed on.
    const TKeptRows kept{PackedRowBytes(decoded.Bitmap, width), CarriesAlpha(decoded.Wic) ? size_t(width) : 0,
                         size_t(height)};
    // The rows, their alpha, then one byte the child sets when jxrlib has
    // no conversion.
    TSharedBuffer rows(kept.AlphaStart() + kept.AlphaBytes * kept.Height + 1);
    const TChildResult decoding = RunInChildProcess(
        rows, [&](std::span<uint8_t> into) { return DecodeRows(decoded, stride, kept, into); },
        DecodeTimeLimit(width, height), aborting);
    // A file's position is shared with the child, which moved it.
    stream_->SetPosition(openedAt_);
    if (!decoding.Succeeded()) {
        lastError_ =
            rows.Valid() && rows.Bytes().back() != 0 ? NoConversion : "HD Photo: the decoder " + decoding.Describe();
        return false;
    }
    // Made after the child has gone, so that its pages are not shared
    // copy-on-write while the child runs.
    if (!bitmap.Allocate(width, height, decoded.Bitmap)) {
        lastError_ = "HD Photo: no memory for the bitmap";
        return false;
    }
    TQkBitmap* alpha = kept.AlphaBytes != 0 ? bitmap.GetAlphaChannel() : nullptr;
    const uint8_t* shared = rows.Bytes().data();
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(bitmap.GetScanline(y), shared + size_t(y) * kept.PixelBytes, kept.PixelBytes);
        if (alpha)
            std::memcpy(alpha->GetScanline(y), shared + kept.AlphaStart() + size_t(y) * kept.AlphaBytes,
                        kept.AlphaBytes);
    }
    if (alpha)
        alpha->UpdateFullAlphaFlag();
    return true;
}

// Coded data spends one bit at least on each macroblock of 16 x 16 pixels
// (a gray image's DC flag): data short of a sixteenth of that is refused at
// once. Longer data must carry the decoding through the first sixteenth of
// the rows, in a child as every decoding runs, before the image is
// allocated.
bool TQkWICReader::DataCanFillImage(const TTarget& decoded, uint32_t stride, std::atomic<bool>* aborting)
{
    const int32_t width = GetFrameWidth();
    const int32_t height = GetFrameHeight();
    const int64_t macroblocks = int64_t((width + 15) / 16) * ((height + 15) / 16);
    if (!DataCanFill(codedBytes_, macroblocks, 8)) {
        lastError_ = ShortData;
        return false;
    }
    const auto share = int32_t((int64_t(height) + CutFileShare - 1) / CutFileShare);
    TSharedBuffer converted(1);
    const TChildResult probing = RunInChildProcess(
        converted,
        [&](std::span<uint8_t> into) {
            return DecodeBands(decoded, stride, share, into.back(), [](const uint8_t*, int32_t, int32_t) {}) ==
                TBandsDecoded::All;
        },
        DecodeTimeLimit(width, share), aborting);
    // A file's position is shared with the child, which moved it.
    stream_->SetPosition(openedAt_);
    if (probing.Succeeded())
        return true;
    if (converted.Valid() && converted.Bytes().back() != 0)
        lastError_ = NoConversion;
    else if (probing.Outcome == TChildOutcome::Failed)
        lastError_ = ShortData;
    else
        lastError_ = "HD Photo: the decoder " + probing.Describe();
    return false;
}

// Runs in the child: jxrlib's bands, top to bottom, into the bitmap's
// packed rows and their alpha. Rows past the point where the data gave out
// stay zero.
bool TQkWICReader::DecodeRows(const TTarget& decoded, uint32_t stride, const TKeptRows& kept, std::span<uint8_t> rows)
{
    const int32_t width = GetFrameWidth();
    const TBandsDecoded decoding = DecodeBands(
        decoded, stride, GetFrameHeight(), rows.back(), [&](const uint8_t* band, int32_t top, int32_t height) {
            for (int32_t y = 0; y < height; ++y) {
                const size_t row = size_t(top + y);
                uint8_t* alpha =
                    kept.AlphaBytes != 0 ? rows.data() + kept.AlphaStart() + row * kept.AlphaBytes : nullptr;
                KeepDecodedRow(decoded.Wic, decoded.Bitmap, band + size_t(y) * stride, width,
                               rows.data() + row * kept.PixelBytes, alpha);
            }
        });
    return decoding != TBandsDecoded::Failed;
}

// Runs in a child: jxrlib's bands from the top until `rows` rows are done,
// each handed to `take`, or until the data gives out (see ReadsAheadPastEnd).
// `noConversion` is set when jxrlib has no conversion to the format.
TQkWICReader::TBandsDecoded TQkWICReader::DecodeBands(const TTarget& decoded, uint32_t stride, int32_t rows,
                                                      uint8_t& noConversion, const TBandTaker& take)
{
    const int32_t width = GetFrameWidth();
    const int32_t height = GetFrameHeight();
    TJxrStream bridge(*stream_, length_);
    const TJxrDecoder decoder = OpenDecoder(bridge);
    if (!decoder)
        return TBandsDecoded::Failed;
    PrepareDecode(*decoder);
    const TJxrConverter converter = ConverterTo(*decoder, decoded.Wic);
    if (!converter) {
        noConversion = 1;
        return TBandsDecoded::Failed;
    }
    TBandBuffer band(new (BandAlignment) uint8_t[size_t(stride) * JxrBandRows]);
    for (int32_t top = 0; top < rows; top += JxrBandRows) {
        const PKRect rect{0, top, width, std::min(JxrBandRows, height - top)};
        if (converter->Copy(converter.get(), &rect, band.get(), stride) != WMP_errSuccess || bridge.Failed)
            return TBandsDecoded::Failed;
        if (bridge.ReadsPastEnd > ReadsAheadPastEnd)
            return TBandsDecoded::DataGaveOut;
        take(band.get(), top, rect.Height);
    }
    return TBandsDecoded::All;
}

void TQkWICReader::FillParams(TQkBitmap& bitmap, TIOParamsVals& params, bool pixels)
{
    const int64_t back = stream_->Position();
    stream_->SetPosition(openedAt_);
    LoadExifFromTiffStream(*stream_, params);
    stream_->SetPosition(back);
    const TQkPixelFormat format =
        pixels ? bitmap.GetPixelFormat() : TargetOf(header_->PixelFormat, params.NativePixelFormat).Bitmap;
    params.SamplesPerPixel = QkChannelCount(format);
    params.BitsPerSample = std::max(1, QkBitCount(format)) / std::max(1, params.SamplesPerPixel);
    params.StoredWidth = params.Width = GetFrameWidth();
    params.StoredHeight = params.Height = GetFrameHeight();
    params.DpiX = DpiOf(header_->DpiX, DefaultDpiX);
    params.DpiY = DpiOf(header_->DpiY, DefaultDpiY);
    params.ImageCount = 1;
}

int32_t TQkWICReader::GetFrameWidth() const { return header_ ? header_->Width : 0; }

int32_t TQkWICReader::GetFrameHeight() const { return header_ ? header_->Height : 0; }

void TQkWICReader::Close()
{
    header_.reset();
    stream_ = nullptr;
}
