#pragma once
// The EXIF side of TIFF: the EXIF-related tags of an image directory and
// the EXIF and GPS directories, read into and written from the parameters.

#include <cstdint>

class TIOParamsVals;
class TTiffDirectory;
class TTiffEntryWriter;

constexpr uint16_t ExifIfdTag = 34665;
constexpr uint16_t GpsIfdTag = 34853;
// In the EXIF directory.
constexpr uint16_t InteropIfdTag = 40965;

// After the image's own tags: the image directory's EXIF fields, then those
// of the EXIF and GPS directories it points to.
void ReadExifFields(const TTiffDirectory& directory, TIOParamsVals& params);
// Adds the EXIF-related image tags (in place of the plain description and
// resolution) and writes the EXIF directory when it holds an entry and,
// with a GPS version, the GPS directory. An EXIF block (a JPEG's) holds the
// Interop directory as well; a TIFF file does not, as libtiff knows none
// there and warns of it.
void WriteExifIfds(TTiffEntryWriter& entries, TIOParamsVals& params, bool exifBlock);

// The resolution as the parameters' EXIF resolutions give it, of no unit:
// the aspect ratio of a JFIF density, or a TIFF's resolution of unit 1.
void AddUnitlessResolution(TTiffEntryWriter& entries, const TIOParamsVals& params);

// What an image directory holds of the EXIF fields without an EXIF
// directory, as a TIFF's does: an orientation other than 1, the make, model,
// software, date, artist and rights notice. A save keeps them, so that a
// picture shows the way up its source did.
bool HasImageDirectoryFields(const TIOParamsVals& params);
void AddImageDirectoryFields(TTiffEntryWriter& entries, const TIOParamsVals& params);
