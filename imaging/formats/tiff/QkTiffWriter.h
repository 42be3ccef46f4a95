#pragma once
// TIFF writing: a page into a new little-endian file, or into the page
// chain of an existing one.

#include <cstdint>

#include "imaging/formats/QkFormatRows.h"

class TStream;
class TQkBitmap;
class TIOParamsVals;
struct TQkFilterProgress;

// Writes `bitmap` (or, when null, a directory of tags only) as a page.
// Appending inserts it before page TiffImageIndex of the file the stream
// holds, or after the last page for an index beyond them; it takes only a
// little-endian classic TIFF whose page chain reads whole, and on any
// failure leaves the stream's bytes as they were. Returns the pages the file
// has afterwards, or 0 with Aborting set on failure. The parameters'
// BitsPerSample, SamplesPerPixel and TiffPhotometric become what was
// written.
int32_t WriteTiffImage(TStream& stream, bool append, TQkBitmap* bitmap, TQkFilterProgress& progress,
                       TIOParamsVals& params);
// `thumbnail` as the second page of the EXIF block the stream holds from
// position 0, as cameras write it: a JPEG stream with its interchange-format
// tags, and the thumbnail resolution `image` holds; no strips or sample
// layout, which an EXIF reader takes from the JPEG stream. Returns the
// pages, or 0 on failure with the stream's bytes as they were.
int32_t AppendExifThumbnail(TStream& stream, TQkBitmap& thumbnail, const TIOParamsVals& image);
// The input/output component's form: a new file.
void WriteTiffFile(TQkWriteRequest& request);
