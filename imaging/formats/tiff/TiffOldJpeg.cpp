/*
 * Reads the single JPEG stream that an old-style JPEG page points to into memory, then either
 * reads only its parameters to size the page or decodes it into the bitmap. ReadStream is shared
 * by both paths. Each path treats a stream it cannot read as a failure.
 */
#include "imaging/formats/tiff/TiffOldJpeg.h"

#include <atomic>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "imaging/formats/tiff/TiffDirectory.h"
#include "imaging/formats/tiff/TiffPage.h"
#include "platform/core/Streams.h"

namespace {

// The page's JPEG stream in memory; false when the page has none.
bool ReadStream(const TTiffDirectory& directory, const TTiffPage& page, TMemoryStream& data)
{
    const uint32_t offset = page.JpegInterchangeFormat;
    const int64_t available = directory.BytesFrom(offset);
    // A length of 0 means the stream runs to the end of the data. Any other length is cut to what
    // is actually available.
    const int64_t length = page.JpegInterchangeFormatLength == 0
        ? available
        : std::min<int64_t>(page.JpegInterchangeFormatLength, available);
    // A negative count of available bytes gives an empty buffer, which the next check refuses.
    std::vector<uint8_t> bytes(size_t(std::max<int64_t>(length, 0)));
    // An offset of 0 means the page has no stream.
    if (offset == 0 || bytes.empty() || !directory.ReadAt(offset, bytes.data(), bytes.size()))
        return false;
    data.Write(bytes.data(), int64_t(bytes.size()));
    data.SetPosition(0);
    return true;
}

} // namespace

bool SizeOldStyleJpegPage(const TTiffDirectory& directory, TTiffPage& page)
{
    TMemoryStream data;
    if (!ReadStream(directory, page, data))
        return false;
    // A local flag keeps a failed parameter read from setting the caller's aborting state.
    std::atomic<bool> aborting = false;
    TQkFilterProgress progress;
    progress.Aborting = &aborting;
    TQkBitmap unused;
    TIOParamsVals jpegParams(nullptr);
    TQkJpegReadOptions options;
    options.Metadata = false;
    // Only the stream's parameters are read; no pixels are decoded.
    options.ParamsOnly = true;
    ReadJpegImage(data, unused, jpegParams, progress, options);
    if (aborting || jpegParams.Width <= 0 || jpegParams.Height <= 0)
        return false;
    page.Width = jpegParams.Width;
    page.Length = jpegParams.Height;
    return true;
}

void DecodeOldStyleJpeg(const TTiffDirectory& directory, const TTiffPage& page, TQkBitmap& bitmap,
                        TQkFilterProgress& progress)
{
    TMemoryStream data;
    if (!ReadStream(directory, page, data)) {
        SetAborting(progress);
        return;
    }
    TIOParamsVals jpegParams(nullptr);
    TQkJpegReadOptions options;
    options.Metadata = false;
    const int32_t rows = ReadJpegImage(data, bitmap, jpegParams, progress, options);
    // The page counts as failed when the decoded stream is shorter or narrower than the size the
    // page gives.
    if (rows < page.Length || bitmap.GetWidth() < page.Width)
        SetAborting(progress);
}
