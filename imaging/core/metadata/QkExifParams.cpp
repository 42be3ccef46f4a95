/*
 * Copies EXIF fields between parameter sets and moves XMP packets between APP1 payloads and
 * XmpInfo. CopyExifFields assigns the whole TExifFields base first, then replays the setters
 * listed in two member-pointer tables so that each value also goes through its setter, and finally
 * re-adds the source's tag list. The XMP pair are inverses: BuildXMPSegment writes the identifier
 * with its NUL before the packet, which is what FindXMPPacket looks for when LoadXMPFromSegment
 * reads it back.
 */
#include "imaging/core/metadata/QkExifParams.h"

#include <string>

#include "imaging/core/metadata/QkExifBlocks.h"
#include "imaging/core/metadata/QkIOParams.h"

namespace {

// Pairs a TExifFields member with the TIOParamsVals setter of the same value, so the loops in
// CopyExifFields can pass each one through its setter without naming it.
template <typename T>
struct TOptionalField {
    T TExifFields::*Field;
    void (TIOParamsVals::*Setter)(T);
};

// Every entry here must pair a double field with a setter taking double; optionalIntegers holds
// the int32_t ones.
constexpr TOptionalField<double> optionalReals[] = {
    {&TExifFields::ExifExposureTime, &TIOParamsVals::SetExifExposureTime},
    {&TExifFields::ExifFNumber, &TIOParamsVals::SetExifFNumber},
    {&TExifFields::ExifCompressedBitsPerPixel, &TIOParamsVals::SetExifCompressedBitsPerPixel},
    {&TExifFields::ExifShutterSpeedValue, &TIOParamsVals::SetExifShutterSpeedValue},
    {&TExifFields::ExifApertureValue, &TIOParamsVals::SetExifApertureValue},
    {&TExifFields::ExifBrightnessValue, &TIOParamsVals::SetExifBrightnessValue},
    {&TExifFields::ExifExposureBiasValue, &TIOParamsVals::SetExifExposureBiasValue},
    {&TExifFields::ExifMaxApertureValue, &TIOParamsVals::SetExifMaxApertureValue},
    {&TExifFields::ExifSubjectDistance, &TIOParamsVals::SetExifSubjectDistance},
    {&TExifFields::ExifFocalLength, &TIOParamsVals::SetExifFocalLength},
    {&TExifFields::ExifFocalPlaneXResolution, &TIOParamsVals::SetExifFocalPlaneXResolution},
    {&TExifFields::ExifFocalPlaneYResolution, &TIOParamsVals::SetExifFocalPlaneYResolution},
    {&TExifFields::ExifExposureIndex, &TIOParamsVals::SetExifExposureIndex},
};

constexpr TOptionalField<int32_t> optionalIntegers[] = {
    {&TExifFields::ExifExposureProgram, &TIOParamsVals::SetExifExposureProgram},
    {&TExifFields::ExifMeteringMode, &TIOParamsVals::SetExifMeteringMode},
    {&TExifFields::ExifLightSource, &TIOParamsVals::SetExifLightSource},
    {&TExifFields::ExifFlash, &TIOParamsVals::SetExifFlash},
    {&TExifFields::ExifColorSpace, &TIOParamsVals::SetExifColorSpace},
    {&TExifFields::ExifPixelXDimension, &TIOParamsVals::SetExifPixelXDimension},
    {&TExifFields::ExifPixelYDimension, &TIOParamsVals::SetExifPixelYDimension},
    {&TExifFields::ExifFocalPlaneResolutionUnit, &TIOParamsVals::SetExifFocalPlaneResolutionUnit},
    {&TExifFields::ExifSensingMethod, &TIOParamsVals::SetExifSensingMethod},
    {&TExifFields::ExifFileSource, &TIOParamsVals::SetExifFileSource},
    {&TExifFields::ExifSceneType, &TIOParamsVals::SetExifSceneType},
};

} // namespace

void CopyExifFields(const TIOParamsVals& source, TIOParamsVals& destination)
{
    // Copying an object onto itself returns at once, before any field is overwritten.
    if (&source == &destination)
        return;
    // The base assignment below would take the source's ExifHasExifData too; saving and restoring
    // it keeps the destination's own flag.
    const bool hadExifData = destination.ExifHasExifData;
    static_cast<TExifFields&>(destination) = source;
    destination.ExifHasExifData = hadExifData;
    destination.ExifImageDescription = source.TiffImageDescription;
    // The bulk copy already holds these values; calling the setters afterwards makes their work on
    // the linked TIFF fields and the tag list happen for each of them.
    destination.SetExifOrientation(source.ExifOrientation);
    destination.SetExifXResolution(source.ExifXResolution);
    destination.SetExifYResolution(source.ExifYResolution);
    for (const auto& optional : optionalReals)
        (destination.*optional.Setter)(source.*optional.Field);
    for (const auto& optional : optionalIntegers)
        (destination.*optional.Setter)(source.*optional.Field);
    // A value that reads as absent but that the source holds stays listed.
    for (const int32_t tag : source.ExifTags)
        destination.AddExifTag(tag);
    destination.ExifMakerNote.Assign(source.ExifMakerNote);
}

bool LoadXMPFromSegment(const uint8_t* data, int64_t length, TIOParamsVals& params)
{
    const uint8_t* packet = FindXMPPacket(data, length);
    if (packet == nullptr)
        return false;
    // The packet runs from after the NUL to the payload's end; no closing tag is searched for.
    params.XmpInfo.assign(reinterpret_cast<const char*>(packet), reinterpret_cast<const char*>(data + length));
    return true;
}

std::vector<uint8_t> BuildXMPSegment(const TIOParamsVals& params)
{
    // qkXmpNamespaceSize counts the NUL, so the string constructor keeps it between the identifier
    // and the packet.
    const std::string segment = std::string(qkXmpNamespace, qkXmpNamespaceSize) + params.XmpInfo;
    return {segment.begin(), segment.end()};
}
