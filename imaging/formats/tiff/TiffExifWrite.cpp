/*
 * Writes a picture's EXIF data into TIFF directories. Image-directory fields go straight into the
 * caller's entry writer. The EXIF, interoperability and GPS sub-directories are each built in
 * their own TTiffEntryWriter on the same stream and base, written out, and then referenced from
 * their parent by a LONG offset entry. WriteExifIfds sets the order: image fields first, then the
 * EXIF directory (which writes its interoperability directory before itself), then GPS when a
 * version is set. Most fields are skipped at their absent value; optional ones are written only
 * when their tag is listed in ExifTags or ExifGPSTags.
 */
#include <algorithm>
#include <string>

#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/tiff/TiffEntryWriter.h"
#include "imaging/formats/tiff/TiffExif.h"
#include "imaging/formats/tiff/TiffExifTags.h"
#include "platform/core/Streams.h"

namespace {

// Shorter directory streams hold no entry.
constexpr int64_t SmallestMakerNote = 13;

// Little-endian UTF-16, low byte first, ending in a two-byte NUL: u"Hi" gives 48 00 69 00 00 00.
std::vector<uint8_t> Utf16WithNul(const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    for (const char16_t c : text) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(uint8_t(c >> 8));
    }
    bytes.insert(bytes.end(), 2, 0);
    return bytes;
}

// True when some value differs from the absent mark; an empty span gives false. The GPS triples
// pass 0 as that mark, while the image rationals keep -1.
bool AnySet(std::span<const double> values, double absent = -1)
{
    return std::any_of(values.begin(), values.end(), [absent](double v) { return v != absent; });
}

void AddImageTexts(TTiffEntryWriter& entries, const TIOParamsVals& params)
{
    for (const auto& text : ExifImageTexts)
        if (!(params.*text.Field).empty())
            entries.AddAscii(text.Tag, params.*text.Field);
}

// Unlike AddImageDirectoryFields, this always writes Orientation, and a resolution unit of 2
// whenever the resolution is not unitless. A resolution of 0 leaves out only its own rational.
void AddImageFields(TTiffEntryWriter& entries, const TIOParamsVals& params)
{
    if (!params.ExifImageDescription.empty())
        entries.AddAscii(ImageDescriptionTag, params.ExifImageDescription);
    if (ResolutionIsAspectRatio(params)) {
        AddUnitlessResolution(entries, params);
    } else {
        if (params.ExifXResolution != 0)
            entries.AddRational(XResolutionTag, params.ExifXResolution);
        if (params.ExifYResolution != 0)
            entries.AddRational(YResolutionTag, params.ExifYResolution);
        entries.AddShort(ResolutionUnitTag, 2);
    }
    entries.AddShort(OrientationTag, uint16_t(params.TiffOrientation));
    AddImageTexts(entries, params);
    if (params.ExifXPRating >= 0)
        entries.AddShort(RatingTag, uint16_t(params.ExifXPRating));
    // XP texts become BYTE entries of UTF-16 ending in a NUL.
    for (const auto& xp : ExifXpTexts)
        if (!(params.*xp.Field).empty())
            entries.AddBytes(xp.Tag, ttByte, Utf16WithNul(params.*xp.Field));
    // Each rational array is written whole as soon as any member differs from -1.
    if (AnySet(params.ExifWhitePoint))
        entries.AddRationals(WhitePointTag, params.ExifWhitePoint);
    if (params.ExifYCbCrPositioning != 0 && params.ExifYCbCrPositioning != -1)
        entries.AddShort(YCbCrPositioningTag, uint16_t(params.ExifYCbCrPositioning));
    if (AnySet(params.ExifPrimaryChromaticities))
        entries.AddRationals(PrimaryChromaticitiesTag, params.ExifPrimaryChromaticities);
    if (AnySet(params.ExifYCbCrCoefficients))
        entries.AddRationals(YCbCrCoefficientsTag, params.ExifYCbCrCoefficients);
    if (AnySet(params.ExifReferenceBlackWhite))
        entries.AddRationals(ReferenceBlackWhiteTag, params.ExifReferenceBlackWhite);
}

bool Listed(const std::vector<int32_t>& tags, uint16_t tag)
{
    return std::find(tags.begin(), tags.end(), int32_t(tag)) != tags.end();
}

// Writes the eight-byte character code followed by the text. An empty code means Unicode. An empty
// comment, a code of another length, or a code other than the two known ones writes nothing. The
// ASCII form keeps the low byte of each UTF-16 unit, so "Hi" becomes the eight code bytes, then 48
// 69 and a NUL: eleven bytes.
void AddUserComment(TTiffEntryWriter& entries, const TIOParamsVals& params)
{
    const std::string code = params.ExifUserCommentCode.empty() ? UnicodeCode : params.ExifUserCommentCode;
    if (params.ExifUserComment.empty() || code.size() != CommentCodeSize)
        return;
    std::vector<uint8_t> bytes(code.begin(), code.end());
    if (code == UnicodeCode) {
        const std::vector<uint8_t> text = Utf16WithNul(params.ExifUserComment);
        bytes.insert(bytes.end(), text.begin(), text.end());
    } else if (code == AsciiCode) {
        for (const char16_t c : params.ExifUserComment)
            bytes.push_back(uint8_t(c));
        bytes.push_back(0);
    } else {
        return;
    }
    entries.AddBytes(UserCommentTag, ttUndefined, bytes);
}

void AddMakerNote(TTiffEntryWriter& entries, TIOParamsVals& params)
{
    // A directory stream under 13 bytes is skipped unless the note is to be written back as it was
    // read.
    if (params.ExifMakerNote.DirectoryStream().Size() < SmallestMakerNote && !params.ExifMakerNote.WrittenAsRead())
        return;
    // The note's bytes go into the stream at the position Align returns, which becomes the entry's
    // offset. The entry is added only when the write reports some bytes.
    const uint32_t offset = entries.Align();
    const int32_t size = params.ExifMakerNote.WriteToStream(entries.Stream());
    if (size > 0)
        entries.AddRaw(MakerNoteTag, ttUndefined, uint32_t(size), offset);
}

void AddVersion(TTiffEntryWriter& entries, uint16_t tag, const std::string& version)
{
    // At most the first four bytes of the text are written; a shorter text gives a shorter entry.
    entries.AddBytes(tag, ttUndefined,
                     std::span(reinterpret_cast<const uint8_t*>(version.data()), std::min<size_t>(version.size(), 4)));
}

void AddExifValues(TTiffEntryWriter& entries, const TIOParamsVals& params)
{
    // Optional reals and integers appear only when their setters listed the tag in ExifTags; the
    // later groups are skipped at -1 or when empty.
    for (const auto& real : ExifOptionalReals)
        if (Listed(params.ExifTags, real.Tag))
            entries.AddRational(real.Tag, params.*real.Field, real.Signed);
    for (const auto& integer : ExifOptionalIntegers)
        if (!Listed(params.ExifTags, integer.Tag))
            continue;
        else if (integer.Undefined)
            entries.AddRaw(integer.Tag, ttUndefined, 1, uint32_t(uint8_t(params.*integer.Field)));
        else
            entries.AddShort(integer.Tag, uint16_t(params.*integer.Field));
    const auto& iso = params.ExifISOSpeedRatings;
    // Two SHORTs are written when the second speed is set, one when only the first is, and none
    // when both are 0.
    if (iso[1] != 0) {
        const uint16_t values[] = {uint16_t(iso[0]), uint16_t(iso[1])};
        entries.AddShorts(IsoSpeedRatingsTag, values);
    } else if (iso[0] != 0) {
        entries.AddShort(IsoSpeedRatingsTag, uint16_t(iso[0]));
    }
    for (const auto& value : ExifShorts)
        if (params.*value.Field != -1)
            entries.AddShort(value.Tag, uint16_t(params.*value.Field));
    if (params.ExifDigitalZoomRatio != -1)
        entries.AddRational(DigitalZoomRatioTag, params.ExifDigitalZoomRatio);
    for (const auto& text : ExifTexts)
        if (!(params.*text.Field).empty())
            entries.AddAscii(text.Tag, params.*text.Field);
}

// Only the tags the block holds, as the GPS directory's.
uint32_t WriteInteropDirectory(TTiffEntryWriter& exif, const TIOParamsVals& params)
{
    // Shares the EXIF writer's stream, base and abort flag, so the value WriteDirectory returns
    // can serve as the parent's pointer; 0 ends the chain.
    TTiffEntryWriter interop(exif.Stream(), exif.Base(), exif.Aborting());
    if (!params.ExifInteropIndex.empty())
        interop.AddAscii(InteropIndexTag, params.ExifInteropIndex);
    if (!params.ExifInteropVersion.empty())
        AddVersion(interop, InteropVersionTag, params.ExifInteropVersion);
    return interop.WriteDirectory(0);
}

// The EXIF directory and its pointer, when it holds an entry: libtiff and
// ImageMagick refuse a directory of none, which a block of only image tags
// (a camera's make, an orientation) would otherwise carry.
void AddExifDirectory(TTiffEntryWriter& image, TIOParamsVals& params, bool exifBlock)
{
    TTiffEntryWriter exif(image.Stream(), image.Base(), image.Aborting());
    AddExifValues(exif, params);
    // An entry of no bytes is one that readers refuse.
    if (!params.ExifExifVersion.empty())
        AddVersion(exif, ExifVersionTag, params.ExifExifVersion);
    if (!params.ExifFlashPixVersion.empty())
        AddVersion(exif, FlashPixVersionTag, params.ExifFlashPixVersion);
    AddUserComment(exif, params);
    AddMakerNote(exif, params);
    // Written before the EXIF directory, so that its offset can be an entry of it.
    if (exifBlock && (!params.ExifInteropIndex.empty() || !params.ExifInteropVersion.empty()))
        exif.AddLong(InteropIfdTag, WriteInteropDirectory(exif, params));
    if (!exif.Empty())
        image.AddLong(ExifIfdTag, exif.WriteDirectory(0));
}

// "2.2.0.0" as the bytes 2, 2, 0, 0.
std::vector<uint8_t> GpsVersionBytes(const std::string& version)
{
    std::vector<uint8_t> bytes;
    size_t start = 0;
    // Each dot-separated part goes through atoi and keeps its low eight bits; at most four parts
    // are read and missing ones become 0. For "2.2", the first "2" ends at the dot and the second
    // at the text's end. Start then passes the size and the loop stops, giving 2, 2, 0, 0.
    while (bytes.size() < 4 && start <= version.size()) {
        const size_t dot = std::min(version.find('.', start), version.size());
        bytes.push_back(uint8_t(std::atoi(version.substr(start, dot - start).c_str())));
        start = dot + 1;
    }
    bytes.resize(4, 0);
    return bytes;
}

// Only the tags the block holds: a 0 or an empty text written for a missing
// one would claim a place, a speed or a datum the picture never had.
uint32_t WriteGpsDirectory(TTiffEntryWriter& image, const TIOParamsVals& params)
{
    TTiffEntryWriter gps(image.Stream(), image.Base(), image.Aborting());
    // Always written; WriteExifIfds calls this only when the version text is set.
    gps.AddBytes(GpsVersionTag, ttByte, GpsVersionBytes(params.ExifGPSVersionID));
    for (const auto& reference : GpsReferences)
        if (!(params.*reference.Field).empty())
            gps.AddAscii(reference.Tag, params.*reference.Field);
    if (!params.ExifGPSAltitudeRef.empty()) {
        // The reference text is parsed as a number and stored as one BYTE.
        const uint8_t altitudeRef = uint8_t(std::atoi(params.ExifGPSAltitudeRef.c_str()));
        gps.AddBytes(GpsAltitudeRefTag, ttByte, std::span(&altitudeRef, 1));
    }
    for (const auto& triple : GpsTriples) {
        const double values[] = {params.*triple.Parts[0], params.*triple.Parts[1], params.*triple.Parts[2]};
        // A listed tag is written even when all its parts are 0.
        if (Listed(params.ExifGPSTags, triple.Tag) || AnySet(values, 0))
            gps.AddRationals(triple.Tag, values);
    }
    for (const auto& real : GpsReals)
        if (Listed(params.ExifGPSTags, real.Tag) || params.*real.Field != real.Absent)
            gps.AddRational(real.Tag, params.*real.Field);
    for (const auto& text : GpsTexts)
        if (!(params.*text.Field).empty())
            gps.AddAscii(text.Tag, params.*text.Field);
    return gps.WriteDirectory(0);
}

} // namespace

// Writes both resolutions as they are, even 0, with the no-unit value, so they give only an aspect
// ratio.
void AddUnitlessResolution(TTiffEntryWriter& entries, const TIOParamsVals& params)
{
    entries.AddRational(XResolutionTag, params.ExifXResolution);
    entries.AddRational(YResolutionTag, params.ExifYResolution);
    entries.AddShort(ResolutionUnitTag, NoResolutionUnit);
}

bool HasImageDirectoryFields(const TIOParamsVals& params)
{
    // True exactly when AddImageDirectoryFields would write an entry.
    return params.TiffOrientation != 1 ||
        std::any_of(ExifImageTexts.begin(), ExifImageTexts.end(),
                    [&params](const auto& text) { return !(params.*text.Field).empty(); });
}

void AddImageDirectoryFields(TTiffEntryWriter& entries, const TIOParamsVals& params)
{
    if (params.TiffOrientation != 1)
        entries.AddShort(OrientationTag, uint16_t(params.TiffOrientation));
    AddImageTexts(entries, params);
}

void WriteExifIfds(TTiffEntryWriter& entries, TIOParamsVals& params, bool exifBlock)
{
    // The sub-directories reach the stream now, so the caller's directory, written afterwards,
    // carries their offsets.
    AddImageFields(entries, params);
    AddExifDirectory(entries, params, exifBlock);
    if (!params.ExifGPSVersionID.empty())
        entries.AddLong(GpsIfdTag, WriteGpsDirectory(entries, params));
}
