/*
 * Implements the shared image parameters: resetting them to defaults, forgetting one file's
 * metadata, copying another parameter object, and setters that keep linked fields in step. The
 * linked groups are the DPI with the EXIF resolution and the owner's view, the per-format image
 * indexes and counts, TIFF with EXIF orientation, and the two thumbnail flags. The owner is held
 * as given and told of DPI changes only through SetDpiX and SetDpiY. Profiles and the annotation
 * object are created on first use by their getters. The optional EXIF setters add or remove their
 * tag in ExifTags as the value is present or absent.
 */
#include "imaging/core/metadata/QkIOParams.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imaging/core/QkBrelvixIOInterface.h"
#include "imaging/core/metadata/QkDateTime.h"
#include "imaging/core/metadata/QkExifBlocks.h"
#include "platform/gfx/Bitmap.h"

namespace {

// A negative or too large index reads a value-initialised T, so index 2 of a two-entry array reads
// 0.
template <typename T, size_t N>
T ReadAt(const std::array<T, N>& values, int32_t index)
{
    return index >= 0 && size_t(index) < N ? values[size_t(index)] : T{};
}

// Out-of-range writes are dropped silently, matching ReadAt.
template <typename T, size_t N>
void WriteAt(std::array<T, N>& values, int32_t index, T value)
{
    if (index >= 0 && size_t(index) < N)
        values[size_t(index)] = value;
}

// Copies the source's profile or object into the destination's, created
// when missing; frees the destination's when the source has none.
template <typename T, typename Get>
void AssignOwned(const std::unique_ptr<T>& source, std::unique_ptr<T>& destination, Get get)
{
    // get() creates the destination's object when it is missing, so a source object always leaves
    // one here.
    if (source)
        get().Assign(*source);
    else
        destination.reset();
}

// A file's resolution as whole dots per inch; rationals past the integer
// range (or not numbers at all) come from damaged files.
int32_t WholeDpi(double resolution)
{
    // NaN would pass through std::clamp unchanged, and converting NaN to int is undefined, so it
    // becomes 0 first.
    if (std::isnan(resolution))
        return 0;
    // Clamps, then truncates toward zero: 299.7 gives 299, and 1e12 gives INT32_MAX.
    return static_cast<int32_t>(std::clamp(resolution, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

// SetDefaultParams reads owner_, which the initialiser list sets before the body runs.
TIOParamsVals::TIOParamsVals(IBrelvixIO* owner) : owner_(owner) { SetDefaultParams(); }

void TIOParamsVals::SetDefaultParams()
{
    FreeColorMap();
    FileName.clear();
    FileType = 0;
    BitsPerSample = 8;
    SamplesPerPixel = 3;
    NativePixelFormat = false;
    // Without an owner, the size and DPI keep whatever they held before this call.
    if (owner_ != nullptr) {
        if (const TBitmap* bitmap = owner_->GetTBitmap()) {
            Width = bitmap->Width();
            Height = bitmap->Height();
        }
        SetDpiX(DefaultDpiX);
        SetDpiY(DefaultDpiY);
    }
    ImageIndex = 0;
    ImageCount = 0;
    ReadThumbnail = false;
    HeaderlessStream = false;
    // Resetting the group empties the LZW hook fields and GifImageIndex; the next lines set the
    // index through the setter again and put the hooks back.
    static_cast<TGifFields&>(*this) = TGifFields{};
    SetImageIndex(0);
    GifComments.Clear();
    GifLzwDecompress = GifLzwDecoderHook;
    GifLzwCompress = GifLzwEncoderHook;

    TiffCompression = 0;
    TiffPhotometric = 2;
    TiffPlanarConfig = 1;
    TiffSubIndex = -1;
    TiffTileIndex = -1;
    TiffXPos = 0;
    TiffYPos = 0;
    TiffDocumentName.clear();
    TiffImageDescription.clear();
    TiffPageName.clear();
    TiffPageNumber = -1;
    TiffPageCount = -1;
    SetTiffOrientation(1);
    TiffLzwDecompress = TiffLzwDecoderHook;
    TiffLzwCompress = TiffLzwEncoderHook;
    TiffAutoOrient = false;
    TiffJpegQuality = 80;
    TiffJpegColorSpace = 2;
    TiffImageCount = 0;
    TiffZipCompression = 1;
    TiffFillOrder = 1;
    TiffByteOrder = true;

    // This also clears JpegReadExifThumbnail, and the SetReadThumbnail call below keeps
    // ReadThumbnail matching it.
    static_cast<TJpegFields&>(*this) = TJpegFields{};
    JpegMarkerList.Clear();
    StoredWidth = 0;
    StoredHeight = 0;
    SetReadThumbnail(false);
    static_cast<TRasterFields&>(*this) = TRasterFields{};
    PngTextKeys.Clear();
    PngTextValues.Clear();
    DicomTags.Clear();
    static_cast<TTargaFields&>(*this) = TTargaFields{};
    // Overwrites the 0 the group's defaults just gave.
    TgaDate = TodayAsDateTime();
    AviFrameCount = 0;
    AviFrameDelayTime = 0;
    IptcInfo.Clear();
    PxmComments.Clear();

    // Clears ExifXResolution and ExifOrientation again after SetDpiX and SetTiffOrientation set
    // them above. JpegMarkerList is already empty here, so no marker is deleted.
    ResetExif();

    static_cast<TDocumentFields&>(*this) = TDocumentFields{};
    // The getters create these again when needed; the output profile comes back with sRGB loaded.
    ImagingAnnot.reset();
    InputICCProfile.reset();
    OutputICCProfile.reset();
    DefaultICCProfile.reset();
    static_cast<TRawFields&>(*this) = TRawFields{};
    XmpInfo.clear();
}

// The size, DPI, format settings, colour map and the output and default profiles stay; only the
// input profile goes.
void TIOParamsVals::ResetInfo()
{
    IptcInfo.Clear();
    ImagingAnnot.reset();
    JpegMarkerList.Clear();
    // The last file's orientation, left for the next, would turn that one
    // in a save that keeps an orientation.
    TiffOrientation = 1;
    // ExifOrientation returns to 0 here while TiffOrientation stays 1, so the two differ after
    // this call.
    ResetExif();
    GifComments.Clear();
    DicomTags.Clear();
    PngTextKeys.Clear();
    PngTextValues.Clear();
    TiffDocumentName.clear();
    TiffImageDescription.clear();
    TiffPageName.clear();
    TgaImageId.clear();
    TgaAuthor.clear();
    TgaJobName.clear();
    PxmComments.Clear();
    XmpInfo.clear();
    InputICCProfile.reset();
}

void TIOParamsVals::ResetExif()
{
    // DpiX and DpiY are not part of this group and keep their values while the EXIF resolutions
    // return to 0.
    static_cast<TExifFields&>(*this) = TExifFields{};
    ExifThumbnail.reset();
    ExifMakerNote.Clear();
    DeleteFirstExifMarker();
}

void TIOParamsVals::DeleteFirstExifMarker()
{
    // Stops at the first EXIF APP1 block, which also avoids stepping over the entry that shifts
    // into place after a delete.
    for (int32_t i = 0; i < JpegMarkerList.GetCount(); ++i)
        if (JpegMarkerList.GetMarkerType(i) == qkMarkerAPP1 &&
            IsExifBlock(JpegMarkerList.GetMarkerData(i), JpegMarkerList.GetMarkerLength(i))) {
            JpegMarkerList.DeleteMarker(i);
            return;
        }
}

void TIOParamsVals::Assign(const TIOParamsVals& source)
{
    // Self-assignment returns at once.
    if (&source == this)
        return;
    CopyFieldsAndMetadata(source);
    // Runs the setter again so the owner's view hears the DPI. SetDpiX overwrites the EXIF
    // resolution with the whole number, so the next two lines restore the source's exact values,
    // for example 72.5 after DpiX 72.
    SetDpiX(source.DpiX);
    SetDpiY(source.DpiY);
    ExifXResolution = source.ExifXResolution;
    ExifYResolution = source.ExifYResolution;
    // The per-format indexes hold one value: the last in field order wins.
    SetImageIndex(source.CurImageIndex);
    // ExifOrientation takes the source's TiffOrientation even where the source's own
    // ExifOrientation differs, such as 0 after a reset.
    SetTiffOrientation(source.TiffOrientation);
    SetReadThumbnail(source.JpegReadExifThumbnail);
    // A source without a thumbnail leaves this one's.
    if (source.ExifThumbnail)
        CopyThumbnail(*source.ExifThumbnail);
}

void TIOParamsVals::CopyFrom(const TIOParamsVals& source)
{
    if (&source == this)
        return;
    CopyFieldsAndMetadata(source);
    // The lists' Assign marks them changed by the caller, which makes the
    // next save rebuild their blocks; a copy is marked as its source is.
    IptcInfo.SetUserChanged(source.IptcInfo.UserChanged());
    // CopyFieldsAndMetadata has just created ImagingAnnot here whenever the source has one, so the
    // dereference has an object.
    if (source.ImagingAnnot)
        ImagingAnnot->SetUserChanged(source.ImagingAnnot->UserChanged());
    if (source.ExifThumbnail)
        CopyThumbnail(*source.ExifThumbnail);
    else
        ExifThumbnail.reset();
}

void TIOParamsVals::CopyFieldsAndMetadata(const TIOParamsVals& source)
{
    // The slice copy covers every plain field, the hooks included; owner_ sits outside
    // TIOParamsFields and stays.
    static_cast<TIOParamsFields&>(*this) = source;
    JpegMarkerList.Assign(&source.JpegMarkerList);
    GifComments.Assign(&source.GifComments);
    PngTextKeys.Assign(&source.PngTextKeys);
    PngTextValues.Assign(&source.PngTextValues);
    PxmComments.Assign(&source.PxmComments);
    IptcInfo.Assign(&source.IptcInfo);
    DicomTags.Assign(source.DicomTags);
    ExifMakerNote.Assign(source.ExifMakerNote);
    AssignOwned(source.ImagingAnnot, ImagingAnnot, [this]() -> TQkImagingAnnot& { return GetImagingAnnot(); });
    AssignOwned(source.InputICCProfile, InputICCProfile, [this]() -> TQkICC& { return GetInputICCProfile(); });
    AssignOwned(source.OutputICCProfile, OutputICCProfile, [this]() -> TQkICC& { return GetOutputICCProfile(); });
    AssignOwned(source.DefaultICCProfile, DefaultICCProfile, [this]() -> TQkICC& { return GetDefaultICCProfile(); });
}

void TIOParamsVals::CopyThumbnail(TQkBitmap& source)
{
    // An existing thumbnail bitmap is reused and overwritten.
    if (!ExifThumbnail)
        ExifThumbnail = std::make_unique<TQkBitmap>();
    ExifThumbnail->Assign(&source);
}

void TIOParamsVals::FreeColorMap()
{
    ColorMap.clear();
    ColorMapCount = 0;
}

void TIOParamsVals::SetDpiX(int32_t dpi)
{
    DpiX = dpi;
    // The EXIF resolution takes the whole number; SetExifXResolution puts back a fractional one
    // afterwards.
    ExifXResolution = dpi;
    if (owner_ != nullptr)
        owner_->SetViewDpiX(dpi);
}

void TIOParamsVals::SetDpiY(int32_t dpi)
{
    DpiY = dpi;
    ExifYResolution = dpi;
    if (owner_ != nullptr)
        owner_->SetViewDpiY(dpi);
}

void TIOParamsVals::SetExifXResolution(double resolution)
{
    // Order matters: SetDpiX writes the truncated value, then the exact one replaces it, so 299.7
    // ends as DpiX 299 and ExifXResolution 299.7.
    SetDpiX(WholeDpi(resolution));
    ExifXResolution = resolution;
}

void TIOParamsVals::SetExifYResolution(double resolution)
{
    SetDpiY(WholeDpi(resolution));
    ExifYResolution = resolution;
}

// Six index fields take the same value.
void TIOParamsVals::SetImageIndex(int32_t index)
{
    ImageIndex = index;
    TiffImageIndex = index;
    DcxImageIndex = index;
    GifImageIndex = index;
    IcoImageIndex = index;
    CurImageIndex = index;
}

// Only these four formats keep a count; the DCX, icon and cursor indexes have none.
void TIOParamsVals::SetImageCount(int32_t count)
{
    ImageCount = count;
    TiffImageCount = count;
    AviFrameCount = count;
    GifImageCount = count;
}

void TIOParamsVals::SetReadThumbnail(bool read)
{
    ReadThumbnail = read;
    JpegReadExifThumbnail = read;
}

void TIOParamsVals::SetTiffOrientation(int32_t orientation)
{
    TiffOrientation = orientation;
    ExifOrientation = orientation;
}

// Routing through the TIFF setter keeps both orientations equal.
void TIOParamsVals::SetExifOrientation(int32_t orientation) { SetTiffOrientation(orientation); }

TQkICC& TIOParamsVals::GetInputICCProfile()
{
    if (!InputICCProfile)
        InputICCProfile = std::make_unique<TQkICC>();
    return *InputICCProfile;
}

TQkICC& TIOParamsVals::GetDefaultICCProfile()
{
    if (!DefaultICCProfile)
        DefaultICCProfile = std::make_unique<TQkICC>();
    return *DefaultICCProfile;
}

TQkICC& TIOParamsVals::GetOutputICCProfile()
{
    // sRGB is loaded only when the object is created; a profile already there is returned as it
    // is.
    if (!OutputICCProfile) {
        OutputICCProfile = std::make_unique<TQkICC>();
        OutputICCProfile->LoadStandardSRGB();
    }
    return *OutputICCProfile;
}

TQkImagingAnnot& TIOParamsVals::GetImagingAnnot()
{
    if (!ImagingAnnot)
        ImagingAnnot = std::make_unique<TQkImagingAnnot>();
    return *ImagingAnnot;
}

void TIOParamsVals::AddExifTag(int32_t tag)
{
    // A linear search keeps ExifTags free of duplicates.
    if (std::find(ExifTags.begin(), ExifTags.end(), tag) == ExifTags.end())
        ExifTags.push_back(tag);
}

// Removes every copy of the tag.
void TIOParamsVals::RemoveExifTag(int32_t tag) { std::erase(ExifTags, tag); }

int32_t TIOParamsVals::GetExifISOSpeedRatings(int32_t index) const { return ReadAt(ExifISOSpeedRatings, index); }
void TIOParamsVals::SetExifISOSpeedRatings(int32_t index, int32_t value) { WriteAt(ExifISOSpeedRatings, index, value); }
double TIOParamsVals::GetExifWhitePoint(int32_t index) const { return ReadAt(ExifWhitePoint, index); }
void TIOParamsVals::SetExifWhitePoint(int32_t index, double value) { WriteAt(ExifWhitePoint, index, value); }
double TIOParamsVals::GetExifPrimaryChromaticities(int32_t index) const
{
    return ReadAt(ExifPrimaryChromaticities, index);
}
void TIOParamsVals::SetExifPrimaryChromaticities(int32_t index, double value)
{
    WriteAt(ExifPrimaryChromaticities, index, value);
}
double TIOParamsVals::GetExifYCbCrCoefficients(int32_t index) const { return ReadAt(ExifYCbCrCoefficients, index); }
void TIOParamsVals::SetExifYCbCrCoefficients(int32_t index, double value)
{
    WriteAt(ExifYCbCrCoefficients, index, value);
}
double TIOParamsVals::GetExifReferenceBlackWhite(int32_t index) const { return ReadAt(ExifReferenceBlackWhite, index); }
void TIOParamsVals::SetExifReferenceBlackWhite(int32_t index, double value)
{
    WriteAt(ExifReferenceBlackWhite, index, value);
}

// The value is stored even when absent. The comparison is exact, so for a double only the exact
// absent value removes the tag.
template <typename T>
void TIOParamsVals::SetOptional(T& field, T value, T absent, int32_t tag)
{
    field = value;
    if (value != absent)
        AddExifTag(tag);
    else
        RemoveExifTag(tag);
}

// For example, SetExifExposureTime(0.01) lists tag 33434, and SetExifExposureTime(-1) stores -1
// and removes that tag.
void TIOParamsVals::SetExifExposureTime(double value) { SetOptional(ExifExposureTime, value, -1.0, 33434); }
void TIOParamsVals::SetExifFNumber(double value) { SetOptional(ExifFNumber, value, -1.0, 33437); }
void TIOParamsVals::SetExifExposureProgram(int32_t value) { SetOptional(ExifExposureProgram, value, -1, 34850); }
void TIOParamsVals::SetExifCompressedBitsPerPixel(double value)
{
    SetOptional(ExifCompressedBitsPerPixel, value, 0.0, 37122);
}
void TIOParamsVals::SetExifShutterSpeedValue(double value) { SetOptional(ExifShutterSpeedValue, value, -1.0, 37377); }
void TIOParamsVals::SetExifApertureValue(double value) { SetOptional(ExifApertureValue, value, -1.0, 37378); }
// These three are absent at -1000, so a -1 passed here is kept as present and its tag is listed.
void TIOParamsVals::SetExifBrightnessValue(double value) { SetOptional(ExifBrightnessValue, value, -1000.0, 37379); }
void TIOParamsVals::SetExifExposureBiasValue(double value)
{
    SetOptional(ExifExposureBiasValue, value, -1000.0, 37380);
}
void TIOParamsVals::SetExifMaxApertureValue(double value) { SetOptional(ExifMaxApertureValue, value, -1000.0, 37381); }
void TIOParamsVals::SetExifSubjectDistance(double value) { SetOptional(ExifSubjectDistance, value, -1.0, 37382); }
void TIOParamsVals::SetExifMeteringMode(int32_t value) { SetOptional(ExifMeteringMode, value, -1, 37383); }
void TIOParamsVals::SetExifLightSource(int32_t value) { SetOptional(ExifLightSource, value, -1, 37384); }
void TIOParamsVals::SetExifFlash(int32_t value) { SetOptional(ExifFlash, value, -1, 37385); }
void TIOParamsVals::SetExifFocalLength(double value) { SetOptional(ExifFocalLength, value, -1.0, 37386); }
void TIOParamsVals::SetExifColorSpace(int32_t value) { SetOptional(ExifColorSpace, value, -1, 40961); }
// The pixel dimensions, like the compressed bits per pixel, are absent at 0; a negative value
// lists the tag.
void TIOParamsVals::SetExifPixelXDimension(int32_t value) { SetOptional(ExifPixelXDimension, value, 0, 40962); }
void TIOParamsVals::SetExifPixelYDimension(int32_t value) { SetOptional(ExifPixelYDimension, value, 0, 40963); }
void TIOParamsVals::SetExifFocalPlaneXResolution(double value)
{
    SetOptional(ExifFocalPlaneXResolution, value, -1.0, 41486);
}
void TIOParamsVals::SetExifFocalPlaneYResolution(double value)
{
    SetOptional(ExifFocalPlaneYResolution, value, -1.0, 41487);
}
void TIOParamsVals::SetExifFocalPlaneResolutionUnit(int32_t value)
{
    SetOptional(ExifFocalPlaneResolutionUnit, value, -1, 41488);
}
void TIOParamsVals::SetExifExposureIndex(double value) { SetOptional(ExifExposureIndex, value, -1.0, 41493); }
void TIOParamsVals::SetExifSensingMethod(int32_t value) { SetOptional(ExifSensingMethod, value, -1, 41495); }
void TIOParamsVals::SetExifFileSource(int32_t value) { SetOptional(ExifFileSource, value, -1, 41728); }
// As with the other integer fields absent at -1, any other value, 0 included, lists its tag.
void TIOParamsVals::SetExifSceneType(int32_t value) { SetOptional(ExifSceneType, value, -1, 41729); }
