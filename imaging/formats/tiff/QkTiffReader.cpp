#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkExifOrientation.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/tiff/QkTiff.h"
#include "imaging/formats/tiff/TiffBlockDecode.h"
#include "imaging/formats/tiff/TiffDirectory.h"
#include "imaging/formats/tiff/TiffExif.h"
#include "imaging/formats/tiff/TiffOldJpeg.h"
#include "imaging/formats/tiff/TiffPage.h"
#include "imaging/formats/tiff/TiffPixels.h"
#include "imaging/formats/tiff/TiffRowConvert.h"
#include "imaging/formats/tiff/TiffTags.h"
#include "platform/core/Streams.h"

namespace {

constexpr double CentimetresPerInch = 2.54;
// An LZW code adds one byte to the longest string at most, and the table
// holds 3,838 strings between two Clears: 7,370,880 bytes for 43,270 bits of
// codes.
constexpr int64_t LzwExpansion = 1363;
// JPEG's Huffman codes give an 8 x 8 block two bits at least, a progressive
// scan one, and subsampled colour takes fewer blocks than the samples it
// gives: below 2,048 either way.
constexpr int64_t JpegExpansion = 2048;
// A fax bit may code a row of any width, which a black-and-white page holds
// in a bit a pixel. A page of two other colours takes a byte a pixel, and
// one byte of its data may stand for this many of them: a blank page, a bit
// a row, passes up to 16,384 pixels wide.
constexpr int64_t TwoColourFaxExpansion = 8192;

uint8_t CompressionParam(const TTiffPage& page)
{
    switch (page.Compression) {
    case tcNone: return 0;
    case tcModifiedHuffman: return 1;
    case tcFaxT4: return page.T4Options & 1 ? 3 : 2;
    case tcFaxT6: return 4;
    case tcLzw: return 5;
    case tcOldJpeg: return 6;
    case tcJpeg: return 7;
    case tcAdobeDeflate: return 10;
    case tcPackBits: return 8;
    case tcDeflate: return 9;
    default: return 11;
    }
}

void ReportResolution(const TTiffPage& page, TIOParamsVals& params)
{
    const double factor = page.ResolutionUnit == 3 ? CentimetresPerInch : 1;
    const auto dpi = [factor](double resolution, int32_t fallback) {
        const double value = std::round(resolution * factor);
        return value >= 1 && value <= INT32_MAX ? int32_t(value) : fallback;
    };
    // The EXIF resolutions set the DPI too, so they go first.
    params.SetExifXResolution(page.XResolution * factor);
    params.SetExifYResolution(page.YResolution * factor);
    params.SetDpiX(dpi(page.XResolution, DefaultDpiX));
    params.SetDpiY(dpi(page.YResolution, DefaultDpiY));
    params.TiffXPos = int32_t(std::clamp(page.XPosition * factor, double(INT32_MIN), double(INT32_MAX)));
    params.TiffYPos = int32_t(std::clamp(page.YPosition * factor, double(INT32_MIN), double(INT32_MAX)));
}

void ReportLayout(const TTiffPage& page, TIOParamsVals& params)
{
    params.BitsPerSample = page.Bits;
    params.SamplesPerPixel = page.Samples;
    params.Width = params.StoredWidth = int32_t(std::clamp<int64_t>(page.Width, 0, INT32_MAX));
    params.Height = params.StoredHeight = int32_t(std::clamp<int64_t>(page.Length, 0, INT32_MAX));
    params.TiffByteOrder = page.Intel;
    params.SetTiffOrientation(page.Orientation);
    params.TiffCompression = CompressionParam(page);
    if (page.Photometric <= tpYCbCr)
        params.TiffPhotometric = uint8_t(page.Photometric);
    else if (page.Photometric == tpCieLab)
        params.TiffPhotometric = 7;
    params.TiffPlanarConfig = int32_t(page.Planar);
    params.TiffFillOrder = page.FillOrder;
    params.FreeColorMap();
    params.ColorMap = page.ColorMap;
    params.ColorMapCount = int32_t(page.ColorMap.size());
}

void ReportBlocks(const TTiffDirectory& directory, TIOParamsVals& params)
{
    const std::vector<uint8_t> iptc = directory.Bytes(IptcTag);
    params.IptcInfo.Clear();
    if (!iptc.empty())
        params.IptcInfo.LoadFromBuffer(iptc.data(), int64_t(iptc.size()));
    const TTiffEntry* xmp = directory.Find(XmpTag);
    if (xmp && (xmp->Type == 1 || xmp->Type == 7)) {
        const std::vector<uint8_t> bytes = directory.Bytes(XmpTag);
        params.XmpInfo.assign(bytes.begin(), bytes.end());
    }
    const std::vector<uint8_t> annot = directory.Bytes(ImagingAnnotTag);
    if (!annot.empty())
        params.GetImagingAnnot().LoadFromBuffer(annot.data(), int64_t(annot.size()));
    const std::vector<uint8_t> icc = directory.Bytes(IccProfileTag);
    if (!icc.empty() && icc.size() <= INT32_MAX)
        params.GetInputICCProfile().LoadFromBuffer(icc.data(), int32_t(icc.size()));
}

void ReportParams(const TTiffDirectory& directory, const TTiffPage& page, TIOParamsVals& params)
{
    ReportLayout(page, params);
    ReportResolution(page, params);
    params.TiffDocumentName = directory.Text(DocumentNameTag);
    params.TiffImageDescription = directory.Text(ImageDescriptionTag);
    params.TiffPageName = directory.Text(PageNameTag);
    params.TiffPageNumber = int32_t(directory.Integer(PageNumberTag, 0, 0));
    params.TiffPageCount = int32_t(directory.Integer(PageNumberTag, 0, 1));
    params.ExifHasExifData = directory.Has(ExifIfdTag);
    ReportBlocks(directory, params);
    ReadExifFields(directory, params);
}

// The directory of the page asked for: the chain's page, or one of its
// SubIFDs.
bool FindPage(TTiffDirectory& directory, uint32_t firstOffset, TQkReadRequest& request)
{
    int32_t count = 0;
    const bool found = ReadTiffIfd(request.Params.TiffImageIndex, firstOffset, directory, count);
    request.ImageCount = count;
    request.Params.SetImageCount(count);
    if (!found)
        return false;
    if (request.Params.TiffSubIndex < 0)
        return true;
    const int64_t subOffset = directory.Integer(SubIfdsTag, 0, uint32_t(request.Params.TiffSubIndex));
    return subOffset <= 0 || directory.Load(uint32_t(subOffset));
}

// A block (a tile or a strip) is decoded whole, with all its samples, before
// its pixels inside the page are kept. A small page may still name a huge
// tile or thousands of samples a pixel, so the block is held to the limit
// too.
bool BlockWithinLimit(const TTiffPage& page)
{
    const int64_t width = page.Tiled() ? page.TileWidth : page.Width;
    const int64_t rows = page.Tiled()
        ? page.TileLength
        : (page.RowsPerStrip > 0 ? std::min(page.RowsPerStrip, page.Length) : page.Length);
    return WithinDecodeLimitForSamples(width, rows, page.Samples);
}

// The bytes of the blocks that lie inside the stream, each counted once:
// blocks that share their bytes hold no more data than one of them.
int64_t PresentBytes(const TTiffDirectory& directory, const TTiffPage& page)
{
    const int64_t size = directory.Stream().Size() - directory.Base();
    const bool tiled = page.Tiled();
    const std::vector<uint32_t>& offsets = tiled ? page.TileOffsets : page.StripOffsets;
    const std::vector<uint32_t>& counts = tiled ? page.TileByteCounts : page.StripByteCounts;
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i)
        spans.emplace_back(offsets[i], std::min<int64_t>(size, int64_t(offsets[i]) + counts[i]));
    // An old-style JPEG page may keep its whole stream apart from the strips.
    if (page.Compression == tcOldJpeg && page.JpegInterchangeFormat != 0)
        spans.emplace_back(page.JpegInterchangeFormat, size);
    std::sort(spans.begin(), spans.end());
    int64_t present = 0;
    int64_t covered = 0;
    for (const auto& [start, end] : spans) {
        present += std::max<int64_t>(0, end - std::max(start, covered));
        covered = std::max(covered, end);
    }
    return present;
}

// The most bytes of image one byte of the page's coding gives. A fax row
// may cost a single bit.
int64_t Expansion(const TTiffPage& page)
{
    switch (page.Compression) {
    case tcNone: return 1;
    case tcPackBits: return PackBitsExpansion;
    case tcAdobeDeflate:
    case tcDeflate: return DeflateExpansion;
    case tcLzw: return LzwExpansion;
    default: return page.Fax() ? 8 * TiffRowLength(page.Width, 1, 1) : JpegExpansion;
    }
}

// The page's samples as the file codes them, before any block is read.
bool DataCanFillPage(const TTiffDirectory& directory, const TTiffPage& page)
{
    if (page.Fax() && TiffTwoColourPage(page))
        return DataCanFill(PresentBytes(directory, page), page.Width * page.Length, TwoColourFaxExpansion);
    const int64_t rowBytes = TiffRowLength(page.Width, page.Samples, page.Bits);
    return DataCanFill(PresentBytes(directory, page), rowBytes * page.Length, Expansion(page));
}

// Fax codes give a bit a pixel: a page of more bits or samples would take
// its rows' bytes, at any width, from a bit of data.
bool Decodable(const TTiffPage& page)
{
    return page.Width > 0 && page.Length > 0 && WithinDecodeLimit(page.Width, page.Length) && BlockWithinLimit(page) &&
        (page.Compression == tcOldJpeg || TiffLayoutSupported(page)) &&
        (!page.Fax() || (page.Bits == 1 && page.Samples == 1));
}

void DecodePage(const TTiffDirectory& directory, const TTiffPage& page, TQkReadRequest& request,
                TQkFilterProgress& progress)
{
    TIOParamsVals& params = request.Params;
    const TTiffLzwDecoder lzw = params.TiffLzwDecompress ? params.TiffLzwDecompress : TiffLzwDecoderHook;
    const bool jpeg = page.Compression == tcJpeg || page.Compression == tcOldJpeg;
    const TQkPixelFormat format =
        jpeg && page.Bits != 1 ? qk24RGB : TiffDestinationFormat(page, params.NativePixelFormat);
    if ((page.Compression == tcLzw && !lzw) || !Decodable(page) || !DataCanFillPage(directory, page) ||
        (page.Compression != tcOldJpeg && !TiffFirstRowDecodes(directory, page, format, lzw, params.TiffTileIndex)) ||
        !request.Bitmap.Allocate(int32_t(page.Width), int32_t(page.Length), format)) {
        SetAborting(progress);
        return;
    }
    if (format == qk8p)
        request.Bitmap.AssignPalette(page.ColorMap);
    if (page.Compression == tcOldJpeg) {
        DecodeOldStyleJpeg(directory, page, request.Bitmap, progress);
    } else {
        const bool alpha = !request.IgnoreAlpha && TiffAlphaSample(page) >= 0;
        TTiffDecodeTarget target{
            request.Bitmap,      format, alpha ? request.Bitmap.GetAlphaChannel() : nullptr, params, progress, lzw,
            params.TiffTileIndex};
        DecodeTiffPixels(directory, page, target);
        // The rows were written in place: the channel is marked opaque
        // from its creation.
        if (alpha)
            request.Bitmap.GetAlphaChannel()->UpdateFullAlphaFlag();
    }
    if (params.TiffAutoOrient && !IsAborting(progress)) {
        ApplyEXIFOrientation(request.Bitmap, page.Orientation);
        params.SetTiffOrientation(1);
    }
}

} // namespace

void ReadTiffImage(TQkReadRequest& request)
{
    TStream& stream = request.Stream;
    std::atomic<bool> localAborting = false;
    TQkFilterProgress progress = request.Progress;
    if (!progress.Aborting)
        progress.Aborting = &localAborting;
    const int64_t base = request.AbsoluteOffsets ? 0 : stream.Position();
    bool intel = true;
    uint32_t firstOffset = 0;
    request.ImageCount = 0;
    if (!ReadTiffHeader(stream, intel, firstOffset) || firstOffset == 0) {
        SetAborting(progress);
        return;
    }
    TTiffDirectory directory(stream, base, intel);
    if (!FindPage(directory, firstOffset, request)) {
        SetAborting(progress);
        return;
    }
    TTiffPage page = ReadTiffPage(directory, request.Params.TiffTileIndex);
    if (page.Compression == tcOldJpeg && (page.Width <= 0 || page.Length <= 0))
        SizeOldStyleJpegPage(directory, page);
    if (!page.UniformBits) {
        SetAborting(progress);
        return;
    }
    ReportParams(directory, page, request.Params);
    if (page.Width <= 0 || page.Length <= 0) {
        SetAborting(progress);
        return;
    }
    if (!request.ParamsOnly)
        DecodePage(directory, page, request, progress);
}
