/*
 * Helpers shared by the PostScript and PDF writers for turning a bitmap into page image data.
 * PageBitmap settles the page on a 1-bit or 24-bit RGB form, and PageRow and PageRows lay its rows
 * out as packed bits or as red, green, blue samples. FaxCodedRows and JpegCodedImage code the
 * image into memory streams, whose bytes MemoryStreamBytes copies out. FaxDecodeParameters lists
 * the decode settings that match the fax data.
 */
#include "imaging/formats/ps/QkPageImage.h"

#include <atomic>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkPixelBuffers.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkWriterBitmaps.h"
#include "imaging/formats/fax/FaxCodec.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "platform/core/Streams.h"

std::vector<uint8_t> MemoryStreamBytes(TMemoryStream& stream)
{
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return {bytes, bytes + stream.Size()};
}

bool RefuseEmptyPage(TQkBitmap& bitmap, TQkFilterProgress& progress)
{
    if (bitmap.IsEmpty())
        Refuse(progress, EmptyImageReason);
    return bitmap.IsEmpty();
}

bool IsOneBitPage(TQkBitmap& bitmap) { return bitmap.GetPixelFormat() == qk1g; }

TQkBitmap& PageBitmap(TQkBitmap& bitmap, std::unique_ptr<TQkBitmap>& copy)
{
    if (IsOneBitPage(bitmap) || bitmap.GetPixelFormat() == qk24RGB)
        return bitmap;
    copy = ConvertedCopy(bitmap, qk24RGB);
    return *copy;
}

void SetPageSampleLayout(TQkBitmap& bitmap, TIOParamsVals& params)
{
    params.BitsPerSample = IsOneBitPage(bitmap) ? 1 : 8;
    params.SamplesPerPixel = IsOneBitPage(bitmap) ? 1 : 3;
}

int64_t PageRowBytes(TQkBitmap& bitmap)
{
    // For example, a 10-pixel row is 2 bytes at 1 bit and 30 bytes at 24 bits.
    return IsOneBitPage(bitmap) ? (int64_t(bitmap.GetWidth()) + 7) / 8 : 3 * int64_t(bitmap.GetWidth());
}

const uint8_t* PageRow(TQkBitmap& bitmap, int32_t y, std::vector<uint8_t>& buffer)
{
    // A 1-bit row is returned in place without a copy. A 24-bit row goes into `buffer` and is
    // overwritten by the next call, so each row must be used before the next call.
    if (IsOneBitPage(bitmap))
        return bitmap.GetScanline(y);
    buffer.resize(size_t(PageRowBytes(bitmap)));
    CopySwapRedBlue(buffer.data(), bitmap.GetScanline(y), bitmap.GetWidth());
    return buffer.data();
}

std::vector<uint8_t> PageRows(TQkBitmap& bitmap, TQkFilterProgress& progress)
{
    const int64_t rowBytes = PageRowBytes(bitmap);
    TQkRowProgress rows(progress, bitmap.GetHeight());
    std::vector<uint8_t> pixels;
    // Reserving the whole image up front keeps insert from reallocating per row. This loop has no
    // abort check, so every row is read.
    pixels.reserve(size_t(rowBytes * bitmap.GetHeight()));
    std::vector<uint8_t> buffer;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* row = PageRow(bitmap, y, buffer);
        pixels.insert(pixels.end(), row, row + rowBytes);
        rows.Report(y);
    }
    return pixels;
}

std::vector<uint8_t> FaxCodedRows(TQkBitmap& bitmap, bool g4, TQkFilterProgress& progress)
{
    // Both encoders share one signature, so the choice is made once and the loop stays the same.
    const auto encodeRow = g4 ? FaxEncodeRowG4 : FaxEncodeRowG3;
    std::atomic<bool> localAborting = false;
    std::atomic<bool>& aborting = AbortingFlag(progress, localAborting);
    TMemoryStream fax;
    TFaxEncoderState state;
    // Rows go as stored: the encoder's 1 for black and the bitmap's 1 for
    // white cancel out under /BlackIs1 true.
    for (int32_t y = 0; y < bitmap.GetHeight() && !aborting; ++y)
        encodeRow(bitmap.GetScanline(y), bitmap.GetWidth(), fax, 1, aborting, state);
    // The call with a null row ends the coded data, and it runs even after an abort has stopped
    // the loop.
    encodeRow(nullptr, bitmap.GetWidth(), fax, 1, aborting, state);
    const uint8_t zeros[4] = {};
    // Pads the data to a multiple of 4 bytes. A 10-byte stream gets (4 - 2) % 4 = 2 zeros, and a
    // 12-byte stream gets (4 - 0) % 4 = 0.
    fax.WriteBuffer(zeros, (4 - fax.Size() % 4) % 4);
    return MemoryStreamBytes(fax);
}

std::vector<TFaxDecodeParameter> FaxDecodeParameters(bool g4, int32_t width, int32_t height)
{
    // Under the CCITTFaxDecode filter, K -1 selects pure two-dimensional coding and K 1 selects
    // mixed one- and two-dimensional coding.
    return {{"K", g4 ? -1 : 1},   {"BlackIs1", true},     {"Columns", width},          {"Rows", height},
            {"EndOfLine", false}, {"Uncompressed", true}, {"EncodedByteAlign", false}, {"EndOfBlock", false}};
}

std::vector<uint8_t> JpegCodedImage(TQkBitmap& bitmap, const TIOParamsVals& params, uint8_t colorSpace,
                                    TQkFilterProgress& progress)
{
    // A separate parameter set lets the colour space change for this one encoding while the
    // caller's `params` stay untouched. Assign brings over their other JPEG settings.
    TIOParamsVals jpegParams(nullptr);
    jpegParams.Assign(params);
    jpegParams.JpegColorSpace = colorSpace;
    TMemoryStream jpeg;
    WriteJpegImage(jpeg, bitmap, jpegParams, progress);
    return MemoryStreamBytes(jpeg);
}
