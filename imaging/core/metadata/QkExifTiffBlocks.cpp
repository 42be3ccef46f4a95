#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkExifBlocks.h"
#include "imaging/core/metadata/QkExifOrientation.h"
#include "imaging/core/metadata/QkExifParams.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkStreams.h"
#include "platform/core/Streams.h"

// Never destroyed: workers read and write EXIF blocks while the process ends.
TQkExifTiffCodec& ExifTiffCodec = *new TQkExifTiffCodec;

namespace {

constexpr int64_t ExifHeaderSize = 6;

TQkBitmap& EmptyThumbnail(TIOParamsVals& params)
{
    if (!params.ExifThumbnail)
        params.ExifThumbnail = std::make_unique<TQkBitmap>();
    params.ExifThumbnail->FreeImage(true);
    return *params.ExifThumbnail;
}

bool AllZero(TQkBitmap& bitmap)
{
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* row = bitmap.GetScanline(y);
        if (std::any_of(row, row + bitmap.GetRowLen(), [](uint8_t b) { return b != 0; }))
            return false;
    }
    return true;
}

bool Usable(TQkBitmap& bitmap) { return !bitmap.IsEmpty() && !AllZero(bitmap); }

// The fields of page 0 through a scratch parameters object, so that the
// page's other settings leave the caller's alone.
bool LoadFirstPageFields(TStream& stream, TIOParamsVals& params)
{
    TIOParamsVals fields(nullptr);
    if (!ExifTiffCodec.ReadPage(stream, 0, fields, nullptr))
        return false;
    CopyExifFields(fields, params);
    params.ExifHasExifData = true;
    return true;
}

bool ReadPageImage(TStream& stream, int32_t index, TQkBitmap& bitmap, TIOParamsVals& pageParams)
{
    const bool read = ExifTiffCodec.ReadPage(stream, index, pageParams, &bitmap);
    if (!read)
        bitmap.FreeImage(true);
    return read;
}

bool ReadPageImage(TStream& stream, int32_t index, TQkBitmap& bitmap)
{
    TIOParamsVals pageParams(nullptr);
    return ReadPageImage(stream, index, bitmap, pageParams);
}

// The reader gives the resolution in dots per inch, or as it stands where
// it has no unit.
void TakeThumbnailResolution(const TIOParamsVals& page, TIOParamsVals& params)
{
    params.ExifThumbnailXResolution = page.ExifXResolution;
    params.ExifThumbnailYResolution = page.ExifYResolution;
    params.ExifThumbnailResolutionUnit = page.ExifResolutionUnit == NoResolutionUnit ? NoResolutionUnit : 2;
}

// The EXIF fields alone: IPTC records, an XMP packet and a colour profile go in blocks of their
// own, and a second copy inside this one would only push it past the size its holder takes.
void TakeExifFields(const TIOParamsVals& params, TIOParamsVals& fields)
{
    static_cast<TExifFields&>(fields) = params;
    // The writer puts the EXIF directories only into pages that carry EXIF.
    fields.ExifHasExifData = true;
    fields.TiffOrientation = params.TiffOrientation;
    fields.ExifMakerNote.Assign(params.ExifMakerNote);
}

// The thumbnail is kept upright; the block stores it as the main pixels are stored, which the
// orientation turns for showing.
void StoredThumbnail(TQkBitmap& upright, int32_t orientation, TQkBitmap& stored)
{
    stored.Assign(&upright);
    UndoEXIFOrientation(stored, orientation);
}

bool WriteExifBlock(TIOParamsVals& fields, TQkBitmap& thumbnail, TMemoryStream& tiff)
{
    tiff.Clear();
    bool written = ExifTiffCodec.WriteFields(tiff, fields);
    if (written && !thumbnail.IsEmpty())
        written = ExifTiffCodec.AppendThumbnail(tiff, thumbnail, fields);
    return written;
}

template <typename Text>
void ClearTexts(TIOParamsVals& fields, std::initializer_list<Text TExifFields::*> texts)
{
    for (const auto text : texts)
        (fields.*text).clear();
}

// What a block too large for its place leaves out, a piece at a time, the least missed first:
// the orientation and the camera's settings stay.
using TLeaveOut = void (*)(TIOParamsVals& fields, TQkBitmap& thumbnail);
constexpr TLeaveOut LeftOutPieces[] = {
    [](TIOParamsVals&, TQkBitmap& thumbnail) { thumbnail.FreeImage(true); },
    [](TIOParamsVals& fields, TQkBitmap&) { fields.ExifMakerNote.Clear(); },
    [](TIOParamsVals& fields, TQkBitmap&) { fields.ExifUserComment.clear(); },
    [](TIOParamsVals& fields, TQkBitmap&) {
        ClearTexts(fields,
                   {&TExifFields::ExifXPTitle, &TExifFields::ExifXPComment, &TExifFields::ExifXPAuthor,
                    &TExifFields::ExifXPKeywords, &TExifFields::ExifXPSubject});
    },
    [](TIOParamsVals& fields, TQkBitmap&) { fields.ExifImageDescription.clear(); },
    [](TIOParamsVals& fields, TQkBitmap&) {
        ClearTexts(
            fields,
            {&TExifFields::ExifMake, &TExifFields::ExifModel, &TExifFields::ExifSoftware, &TExifFields::ExifArtist,
             &TExifFields::ExifDateTime, &TExifFields::ExifRightsNotice, &TExifFields::ExifDateTimeOriginal,
             &TExifFields::ExifDateTimeDigitized, &TExifFields::ExifSubsecTime, &TExifFields::ExifSubsecTimeOriginal,
             &TExifFields::ExifSubsecTimeDigitized, &TExifFields::ExifRelatedSoundFile, &TExifFields::ExifImageUniqueID,
             &TExifFields::ExifGPSSatellites, &TExifFields::ExifGPSMapDatum, &TExifFields::ExifGPSDateStamp});
    },
};

} // namespace

bool SaveExifToBuffer(TIOParamsVals& params, std::vector<uint8_t>& buffer, bool withHeader, size_t largest)
{
    if (!ExifTiffCodec.WriteFields)
        return false;
    TIOParamsVals fields(nullptr);
    TakeExifFields(params, fields);
    TQkBitmap thumbnail;
    if (params.ExifThumbnail && !params.ExifThumbnail->IsEmpty())
        StoredThumbnail(*params.ExifThumbnail, params.TiffOrientation, thumbnail);
    const size_t header = withHeader ? ExifHeaderSize : 0;
    TMemoryStream tiff;
    bool written = WriteExifBlock(fields, thumbnail, tiff);
    for (const auto& leaveOut : LeftOutPieces) {
        if (!written || header + size_t(tiff.Size()) <= largest)
            break;
        leaveOut(fields, thumbnail);
        written = WriteExifBlock(fields, thumbnail, tiff);
    }
    if (!written || header + size_t(tiff.Size()) > largest)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(tiff.Memory());
    buffer.clear();
    if (withHeader)
        buffer.assign({'E', 'x', 'i', 'f', 0, 0});
    buffer.insert(buffer.end(), bytes, bytes + tiff.Size());
    return true;
}

bool LoadExifFromBuffer(const uint8_t* data, int64_t length, TIOParamsVals& params)
{
    if (!ExifTiffCodec.ReadPage || length <= ExifHeaderSize || !IsExifBlock(data, length))
        return false;
    TQkMemStream stream(data + ExifHeaderSize, length - ExifHeaderSize);
    TQkBitmap& thumbnail = EmptyThumbnail(params);
    if (!LoadFirstPageFields(stream, params))
        return false;
    TIOParamsVals page(nullptr);
    if (ReadPageImage(stream, 1, thumbnail, page)) {
        ApplyEXIFOrientation(thumbnail, params.TiffOrientation);
        TakeThumbnailResolution(page, params);
    }
    return true;
}

bool LoadExifAndThumbnailFromTiff(TStream& stream, TIOParamsVals& params)
{
    if (!ExifTiffCodec.ReadPage || !LoadFirstPageFields(stream, params))
        return false;
    TQkBitmap first;
    TQkBitmap second;
    ReadPageImage(stream, 0, first);
    ReadPageImage(stream, 1, second);
    TQkBitmap& thumbnail = EmptyThumbnail(params);
    if (Usable(first) && (second.IsEmpty() || first.GetWidth() < second.GetWidth()))
        thumbnail.Assign(&first);
    else if (Usable(second) && (first.IsEmpty() || first.GetWidth() > second.GetWidth()))
        thumbnail.Assign(&second);
    // Upright, as an EXIF block's: a save stores it turned back as the orientation has it.
    ApplyEXIFOrientation(thumbnail, params.TiffOrientation);
    return true;
}

bool LoadExifFromTiffStream(TStream& stream, TIOParamsVals& params)
{
    if (!ExifTiffCodec.ReadPage)
        return false;
    EmptyThumbnail(params);
    const int32_t index = params.TiffImageIndex;
    params.TiffImageIndex = 0;
    const bool read = ExifTiffCodec.ReadPage(stream, 0, params, nullptr);
    params.TiffImageIndex = index;
    return read;
}
