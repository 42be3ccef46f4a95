/*
 * Connects the EXIF code to the TIFF reader and writer by installing three callbacks into
 * ExifTiffCodec. Each callback notes the stream's position and sets it back before returning, so
 * the caller finds the stream where it was whatever the outcome. Reading does a tags-only pass
 * first and reads pixels only for an image no larger than a thumbnail.
 */
#include "imaging/formats/tiff/TiffExifCodec.h"

#include <atomic>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkExifParams.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/tiff/QkTiff.h"
#include "imaging/formats/tiff/QkTiffWriter.h"
#include "platform/core/Streams.h"

namespace {

bool ThumbnailSized(const TIOParamsVals& params)
{
    // Both sides must be within ExifThumbnailSide.
    return params.Width <= ExifThumbnailSide && params.Height <= ExifThumbnailSide;
}

bool ReadExifCodecPage(TStream& stream, int32_t index, TIOParamsVals& params, TQkBitmap* bitmap)
{
    const int64_t start = stream.Position();
    std::atomic<bool> aborting = false;
    TQkFilterProgress progress;
    progress.Aborting = &aborting;
    TQkBitmap scratch;
    // The page to read travels in params.TiffImageIndex, so the caller's index is put back at the
    // end.
    const int32_t oldIndex = params.TiffImageIndex;
    params.TiffImageIndex = index;
    TQkReadRequest request(stream, scratch, params, progress);
    request.ParamsOnly = true;
    ReadTiffImage(request);
    // A directory of tags alone has no image size, which only pixels need.
    bool read = request.ImageCount > index;
    if (bitmap) {
        // With a bitmap the image-count test gives way: success needs no abort and a
        // thumbnail-sized image.
        read = !aborting && ThumbnailSized(params);
        if (read) {
            // The first pass moved the stream, so the pixel pass starts again from the same place.
            stream.SetPosition(start);
            TQkReadRequest pixels(stream, *bitmap, params, progress);
            ReadTiffImage(pixels);
            read = !aborting;
        }
    }
    params.TiffImageIndex = oldIndex;
    stream.SetPosition(start);
    return read;
}

bool WriteExifCodecFields(TStream& stream, TIOParamsVals& params)
{
    const int64_t start = stream.Position();
    std::atomic<bool> aborting = false;
    TQkFilterProgress progress;
    progress.Aborting = &aborting;
    // Success is any positive result from WriteTiffImage.
    const bool written = WriteTiffImage(stream, false, nullptr, progress, params) > 0;
    stream.SetPosition(start);
    return written;
}

bool AppendExifCodecThumbnail(TStream& stream, TQkBitmap& thumbnail, const TIOParamsVals& image)
{
    const int64_t start = stream.Position();
    const bool written = AppendExifThumbnail(stream, thumbnail, image) > 0;
    stream.SetPosition(start);
    return written;
}

} // namespace

// Every callback is a function of this file; RemoveExifTiffCodec resets the slot to empty.
void InstallExifTiffCodec() { ExifTiffCodec = {ReadExifCodecPage, WriteExifCodecFields, AppendExifCodecThumbnail}; }

void RemoveExifTiffCodec() { ExifTiffCodec = {}; }
