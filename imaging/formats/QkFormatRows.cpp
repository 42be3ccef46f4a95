/*
 * Holds the table of format rows indexed by file-type id, and the helpers readers use to record
 * how many images they read and to measure the bytes left.
 */
#include "imaging/formats/QkFormatRows.h"

#include <algorithm>
#include <array>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFilterProgress.h"
#include "platform/core/Streams.h"

// The registry is never destroyed: workers read and write pictures through it while the process
// ends.
TQkStreamProbe& CameraRawTiffProbe = *new TQkStreamProbe;

namespace {

// Ids index the array directly. Id 0, negative ids and ids at or above ioFileTypeLimit go to
// emptyRow instead.
auto& rows = *new std::array<TQkFormatRow, ioFileTypeLimit>;
auto& emptyRow = *new TQkFormatRow;

} // namespace

TQkFormatRow& FormatRow(int32_t fileType)
{
    if (fileType <= 0 || fileType >= ioFileTypeLimit) {
        // The row is reset on each call, so whatever a caller wrote through the returned reference
        // is gone at the next out-of-range lookup.
        emptyRow = TQkFormatRow{};
        return emptyRow;
    }
    return rows[static_cast<size_t>(fileType)];
}

void ClearFormatRows()
{
    rows.fill(TQkFormatRow{});
    CameraRawTiffProbe = nullptr;
}

void CountImagesRead(TQkReadRequest& request)
{
    if (IsAborting(request.Progress))
        return;
    // The largest of the two counts and 1. For example, 0 and 0 give 1, and 3 and 1 give 3.
    const int32_t count = std::max({request.ImageCount, request.Params.ImageCount, 1});
    request.ImageCount = count;
    request.Params.SetImageCount(count);
}

// Clamps to 0 when the position lies past the end.
int64_t BytesLeft(TStream& stream) { return std::max<int64_t>(0, stream.Size() - stream.Position()); }
