/*
 * Reads and writes type-0 WBMP images. The header holds four integers of 7 bits a byte (type,
 * fixed header, width, height), followed by rows of 1-bit pixels padded to whole bytes. The reader
 * checks the header, fills the parameters and stops there for a parameters-only request; otherwise
 * it reads rows into a zeroed qk1g bitmap. The writer first makes a qk1g bitmap no side of which
 * exceeds 255, scaling down if needed, then writes the header and rows until the abort flag is
 * set.
 */
#include "imaging/formats/wbmp/QkWbmp.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/core/support/QkStreamRoutines.h"
#include "imaging/core/transform/QkResample.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkWriterBitmaps.h"

namespace {

// The writer scales larger images so that their larger side becomes exactly this many pixels.
constexpr int32_t LargestWbmpSide = 255;

// Emits seven bits a byte, most significant first, with the high bit set on all but the last byte.
// For 300 the loop stops at shift 7 (300 >> 7 = 2), giving 0x82, then 0x2C; a value of 0 gives one
// 0x00 byte.
void WriteWbmpInteger(std::vector<uint8_t>& out, uint32_t value)
{
    int shift = 28;
    while (shift > 0 && (value >> shift) == 0)
        shift -= 7;
    for (; shift > 0; shift -= 7)
        out.push_back(static_cast<uint8_t>(0x80 | ((value >> shift) & 0x7F)));
    out.push_back(static_cast<uint8_t>(value & 0x7F));
}

// A qk1g bitmap no side of which exceeds 255 pixels, a copy unless the
// caller's bitmap already is one.
TQkBitmap& WritableBitmap(TQkBitmap& bitmap, std::unique_ptr<TQkBitmap>& copy)
{
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    const bool fits = width <= LargestWbmpSide && height <= LargestWbmpSide;
    if (bitmap.GetPixelFormat() == qk1g && fits)
        return bitmap;
    std::unique_ptr<TQkBitmap> mono = ConvertedCopy(bitmap, qk1g);
    if (fits) {
        copy = std::move(mono);
        return *copy;
    }
    // Both sides keep the aspect ratio: 1000x400 becomes 255x102, and 10000x10 becomes 255x1
    // because of the floor of 1.
    const int32_t larger = std::max(width, height);
    const auto scaled = [larger](int32_t side) {
        return std::max<int32_t>(1, static_cast<int32_t>(int64_t(side) * LargestWbmpSide / larger));
    };
    copy = std::make_unique<TQkBitmap>();
    RequireRoom(copy->Allocate(scaled(width), scaled(height), qk1g));
    ResampleUnfiltered(*mono, *copy, nullptr, TQkProgressEvent());
    return *copy;
}

} // namespace

// Joins up to four bytes of seven bits each, so 0x82 0x2C gives 300. It returns -1 at the end of
// the stream, and after a fourth byte it stops even if the continuation bit is still set.
int64_t ReadWbmpInteger(TStream& stream)
{
    int64_t value = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t byte;
        if (stream.Read(&byte, 1) != 1)
            return -1;
        value = value << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0)
            break;
    }
    return value;
}

void ReadWbmpImage(TQkReadRequest& request)
{
    TStream& stream = request.Stream;
    const int64_t type = ReadWbmpInteger(stream);
    const int64_t fixedHeader = ReadWbmpInteger(stream);
    const int64_t width = ReadWbmpInteger(stream);
    const int64_t height = ReadWbmpInteger(stream);
    // A short read returns -1, which the width and height checks reject.
    if (type != 0 || fixedHeader != 0 || width < 1 || height < 1 || !WithinDecodeLimit(width, height)) {
        SetAborting(request.Progress);
        return;
    }
    TIOParamsVals& params = request.Params;
    params.BitsPerSample = 1;
    params.SamplesPerPixel = 1;
    params.Width = params.StoredWidth = static_cast<int32_t>(width);
    params.Height = params.StoredHeight = static_cast<int32_t>(height);
    params.DpiX = DefaultDpiX;
    params.DpiY = DefaultDpiY;
    params.FreeColorMap();
    if (request.ParamsOnly)
        return;
    TQkBitmap& bitmap = request.Bitmap;
    // Rows are padded to whole bytes: a width of 10 takes 2 bytes a row.
    const int64_t rowBytes = (width + 7) / 8;
    // The remaining stream length is held against the full pixel data before any allocation is
    // tried.
    if (!DataCanFill(BytesLeft(stream), rowBytes * height) || !bitmap.Allocate(params.Width, params.Height, qk1g)) {
        SetAborting(request.Progress);
        return;
    }
    // Rows left unread after a short read or an abort stay zero.
    bitmap.Fill(0);
    TQkRowProgress progress(request.Progress, params.Height);
    for (int32_t row = 0; row < params.Height && !IsAborting(request.Progress); ++row) {
        progress.Report(row);
        if (stream.Read(bitmap.GetScanline(row), rowBytes) < rowBytes)
            break;
    }
}

void WriteWbmpImage(TQkWriteRequest& request)
{
    std::unique_ptr<TQkBitmap> copy;
    TQkBitmap& bitmap = WritableBitmap(request.Bitmap, copy);
    std::atomic<bool> localAborting = false;
    // A local flag stands in when the request has none, so the writes always have one to set and
    // test.
    std::atomic<bool>& aborting = request.Progress.Aborting ? *request.Progress.Aborting : localAborting;
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    std::vector<uint8_t> header;
    // Type 0 and fixed header 0, then width and height; with both sides at most 255, each takes
    // one or two bytes.
    for (uint32_t value : {0u, 0u, uint32_t(width), uint32_t(height)})
        WriteWbmpInteger(header, value);
    SafeStreamWrite(request.Stream, aborting, header.data(), int64_t(header.size()));
    TQkRowProgress progress(request.Progress, height);
    const int64_t rowBytes = (int64_t(width) + 7) / 8;
    for (int32_t row = 0; row < height && !aborting; ++row) {
        progress.Report(row);
        SafeStreamWrite(request.Stream, aborting, bitmap.GetScanline(row), rowBytes);
    }
}
