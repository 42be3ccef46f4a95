/*
 * Fills the EXIF fields of the parameters from a TIFF image directory and from the EXIF, Interop
 * and GPS directories it points to. ReadExifFields reads the image directory's own tags first,
 * then follows the EXIF and GPS pointers through SubDirectory, which returns an empty directory
 * for a missing or bad pointer. Since every getter of an empty directory returns its default, a
 * missing directory resets its fields rather than leaving earlier values. Tables of tags and
 * member pointers drive most fields, while UTF-16 texts, short field texts, the user comment, the
 * maker note and the GPS version get their own readers.
 */
#include <string>

#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/tiff/TiffDirectory.h"
#include "imaging/formats/tiff/TiffExif.h"
#include "imaging/formats/tiff/TiffExifTags.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

namespace {

// UTF-16 within the bytes, cut at the first NUL.
std::u16string WideText(const std::vector<uint8_t>& bytes, size_t from, TByteOrder order)
{
    std::u16string text;
    // The i + 1 test drops an odd trailing byte: five bytes from 0 give two characters.
    for (size_t i = from; i + 1 < bytes.size(); i += 2) {
        const char16_t c = Load16(&bytes[i], order);
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

// The value field's bytes as text, cut at the first NUL.
std::string FieldText(const TTiffDirectory& directory, uint16_t tag)
{
    const TTiffEntry* entry = directory.Find(tag);
    if (!entry)
        return {};
    // The four field bytes are taken as they stand, never as an offset, so a 4-character code
    // needs no NUL.
    std::string text(reinterpret_cast<const char*>(entry->Field), 4);
    // With no NUL, find gives npos and substr keeps all four bytes.
    return text.substr(0, text.find('\0'));
}

void ReadUserComment(const TTiffDirectory& exif, TIOParamsVals& params)
{
    const std::vector<uint8_t> bytes = exif.Bytes(UserCommentTag);
    params.ExifUserComment.clear();
    // A value no longer than its character-code prefix has no text, and the code is set to
    // Unicode.
    if (bytes.size() <= CommentCodeSize) {
        params.ExifUserCommentCode = UnicodeCode;
        return;
    }
    params.ExifUserCommentCode.assign(bytes.begin(), bytes.begin() + CommentCodeSize);
    if (params.ExifUserCommentCode == UnicodeCode) {
        // In the block's byte order, as cameras and other tools write it.
        params.ExifUserComment =
            WideText(bytes, CommentCodeSize, exif.Intel() ? TByteOrder::LittleEndian : TByteOrder::BigEndian);
        return;
    }
    // Any other code: each byte widens to one char16_t up to the first NUL, so ASCII reads
    // unchanged.
    for (size_t i = CommentCodeSize; i < bytes.size() && bytes[i] != 0; ++i)
        params.ExifUserComment.push_back(char16_t(bytes[i]));
}

void ReadMakerNote(const TTiffDirectory& exif, TIOParamsVals& params)
{
    params.ExifMakerNote.Clear();
    const TTiffEntry* entry = exif.Find(MakerNoteTag);
    // A count above INT32_MAX could not be passed as the int32_t length below.
    if (!entry || entry->Count == 0 || entry->Count > INT32_MAX)
        return;
    // A note of up to 4 bytes would sit in the field; such notes are skipped, so only out-of-line
    // ones are read.
    const uint32_t offset = entry->Count <= 4 ? 0 : exif.Long(entry->Field);
    // BytesFrom checks that the whole note lies inside the stream before any read.
    if (entry->Count <= 4 || uint64_t(exif.BytesFrom(offset)) < entry->Count)
        return;
    TStream& stream = exif.Stream();
    stream.SetPosition(exif.Base() + offset);
    params.ExifMakerNote.ReadFromStream(stream, int32_t(entry->Count), exif.Intel());
}

void ReadImageFields(const TTiffDirectory& directory, TIOParamsVals& params)
{
    params.ExifImageDescription = directory.Text(ImageDescriptionTag);
    for (const auto& text : ExifImageTexts)
        params.*text.Field = directory.Text(text.Tag);
    // An absent unit reads as 2 and an absent rating as -1.
    params.ExifResolutionUnit = int32_t(directory.Integer(ResolutionUnitTag, 2));
    params.ExifXPRating = int32_t(directory.Integer(RatingTag, -1));
    for (const auto& xp : ExifXpTexts)
        // Windows' own tags are little-endian in any file.
        params.*xp.Field = WideText(directory.Bytes(xp.Tag), 0, TByteOrder::LittleEndian);
    // Each component is a separate rational index; any index not present reads as -1.
    for (uint32_t i = 0; i < 2; ++i)
        params.ExifWhitePoint[i] = directory.Rational(WhitePointTag, -1, i);
    for (uint32_t i = 0; i < 6; ++i) {
        params.ExifPrimaryChromaticities[i] = directory.Rational(PrimaryChromaticitiesTag, -1, i);
        params.ExifReferenceBlackWhite[i] = directory.Rational(ReferenceBlackWhiteTag, -1, i);
    }
    for (uint32_t i = 0; i < 3; ++i)
        params.ExifYCbCrCoefficients[i] = directory.Rational(YCbCrCoefficientsTag, -1, i);
    params.ExifYCbCrPositioning = int32_t(directory.Integer(YCbCrPositioningTag, -1));
}

// A sub-directory through its pointer tag; empty when absent or unreadable.
TTiffDirectory SubDirectory(const TTiffDirectory& directory, uint16_t tag)
{
    // The copy shares the stream, base and byte order; Load then replaces the entries.
    TTiffDirectory sub = directory;
    const int64_t offset = directory.Integer(tag, 0);
    // Without Clear, a failed or skipped Load would leave the parent's own entries in the copy.
    if (offset <= 0 || offset > UINT32_MAX || !sub.Load(uint32_t(offset)))
        sub.Clear();
    return sub;
}

void ReadInteropDirectory(const TTiffDirectory& interop, TIOParamsVals& params)
{
    params.ExifInteropIndex = interop.Text(InteropIndexTag);
    params.ExifInteropVersion = interop.Text(InteropVersionTag);
}

void ReadExifDirectory(const TTiffDirectory& exif, TIOParamsVals& params)
{
    // A value the file holds stays, even one that reads as absent: the shutter speed of a
    // 2-second exposure is -1.
    for (const auto& real : ExifOptionalReals) {
        (params.*real.Setter)(exif.Rational(real.Tag, real.Absent));
        // The tag is recorded whenever present, so a real value equal to the absent one is told
        // apart.
        if (exif.Has(real.Tag))
            params.AddExifTag(real.Tag);
    }
    for (const auto& integer : ExifOptionalIntegers)
        (params.*integer.Setter)(int32_t(exif.Integer(integer.Tag, integer.Absent)));
    for (const auto& value : ExifShorts)
        params.*value.Field = int32_t(exif.Integer(value.Tag, value.Absent));
    for (const auto& text : ExifTexts)
        params.*text.Field = exif.Text(text.Tag);
    // Two values at indices 0 and 1, each 0 when missing.
    params.ExifISOSpeedRatings = {int32_t(exif.Integer(IsoSpeedRatingsTag, 0, 0)),
                                  int32_t(exif.Integer(IsoSpeedRatingsTag, 0, 1))};
    params.ExifExifVersion = FieldText(exif, ExifVersionTag);
    params.ExifFlashPixVersion = FieldText(exif, FlashPixVersionTag);
    params.ExifDigitalZoomRatio = exif.Rational(DigitalZoomRatioTag, -1);
    ReadUserComment(exif, params);
    ReadMakerNote(exif, params);
    // The Interop pointer lives in the EXIF directory, so a missing EXIF directory empties both
    // Interop texts.
    ReadInteropDirectory(SubDirectory(exif, InteropIfdTag), params);
}

std::string GpsVersion(const TTiffDirectory& gps)
{
    const TTiffEntry* entry = gps.Find(GpsVersionTag);
    if (!entry)
        return {};
    std::string text;
    for (uint32_t i = 0; i < std::min<uint32_t>(entry->Count, 4); ++i)
        text += (i ? "." : "") + std::to_string(entry->Field[i]);
    return text;
}

void ReadGpsDirectory(const TTiffDirectory& gps, TIOParamsVals& params)
{
    params.ExifGPSVersionID = GpsVersion(gps);
    for (const auto& reference : GpsReferences)
        params.*reference.Field = FieldText(gps, reference.Tag);
    for (const auto& text : GpsTexts)
        params.*text.Field = gps.Text(text.Tag);
    // Rebuilt to list only the tags present, triples first, then reals, in table order.
    params.ExifGPSTags.clear();
    for (const auto& triple : GpsTriples) {
        for (uint32_t i = 0; i < 3; ++i)
            params.*triple.Parts[i] = gps.Rational(triple.Tag, 0, i);
        if (gps.Has(triple.Tag))
            params.ExifGPSTags.push_back(triple.Tag);
    }
    for (const auto& real : GpsReals) {
        params.*real.Field = gps.Rational(real.Tag, real.Absent);
        if (gps.Has(real.Tag))
            params.ExifGPSTags.push_back(real.Tag);
    }
    const TTiffEntry* altitudeRef = gps.Find(GpsAltitudeRefTag);
    // Absent gives an empty string, so a stored 0 (as "0") stays distinct from no tag.
    params.ExifGPSAltitudeRef = altitudeRef ? std::to_string(gps.Integer(GpsAltitudeRefTag, 0)) : std::string();
}

} // namespace

void ReadExifFields(const TTiffDirectory& directory, TIOParamsVals& params)
{
    // The image directory's own fields come first; the EXIF and GPS pointers are tags of that
    // directory.
    ReadImageFields(directory, params);
    ReadExifDirectory(SubDirectory(directory, ExifIfdTag), params);
    ReadGpsDirectory(SubDirectory(directory, GpsIfdTag), params);
}
