#pragma once
// JPEG files through libjpeg: the reader, the writer, and the scans of a
// JPEG stream that other formats embedding JPEG data need.

#include <cstdint>
#include <optional>
#include <string>

#include "imaging/formats/QkFormatRows.h"
#include "platform/core/Exceptions.h"

class TStream;
class TQkBitmap;
class TIOParamsVals;

// Colour profiles travel in APP2 markers.
constexpr uint8_t JpegIccMarker = 0xE2;

// JpegColorSpace values.
constexpr uint8_t JpegGrayscale = 1;
constexpr uint8_t JpegYCbCr = 2;

class EQkJpegException : public Exception {
public:
    using Exception::Exception;
};

// The text of a library message code; codes the table does not hold give
// "Corrupted".
std::string JpegMessageText(int code);

// The bytes from the current position to just after the end-of-image
// marker, or to the end of the stream; the position is restored.
int64_t GetJpegStreamLength(TStream& stream);
// The APP2 colour profile of the stream at the current position into the
// parameters' input profile; the position is restored. A profile missing a
// chunk, or with malformed chunks, is not loaded.
void ReadJpegIccProfile(TStream& stream, TIOParamsVals& params);

struct TQkJpegReadOptions {
    // An abbreviated tables-only stream read before the image, or nil.
    TStream* Tables = nullptr;
    bool ParamsOnly = false;
    // The samples are RGB, whatever the stream's markers and component
    // names suggest (a TIFF's photometric RGB): they are delivered without
    // a colour conversion.
    bool StoredRgb = false;
    // IPTC, EXIF and XMP from the markers.
    bool Metadata = true;
    // CMYK stored with 0 meaning no ink.
    bool InvertCmyk = false;
    // After a profile conversion, the APP2 markers leave the marker list.
    bool DropProfile = true;
    bool ReadIcc = true;
    // -1 reads every row.
    int32_t RowsToRead = -1;
    // Gray and CMYK images stay qk8g and qkCMYK instead of becoming qk24RGB.
    bool Native = false;
    // The components as the stream stores them, without a colour
    // conversion, side by side in a qk8g bitmap as many times as wide as
    // the picture as they are many (a TIFF's samples, alpha included, which
    // no colour space names); SamplesPerPixel says how many.
    bool StoredSamples = false;
    // The block of a larger picture that the stream codes (0: none): a
    // frame that passes it by more than the padding to whole MCUs is
    // refused before anything is decoded.
    int64_t BlockWidth = 0;
    int64_t BlockHeight = 0;
};

// Returns the rows read. Never raises: failures set the progress record's
// aborting flag, and the parameters and markers read so far stay.
int32_t ReadJpegImage(TStream& source, TQkBitmap& bitmap, TIOParamsVals& params, TQkFilterProgress& progress,
                      const TQkJpegReadOptions& options);
// The input/output component's form.
void ReadJpegFile(TQkReadRequest& request);

struct TQkJpegWriteOptions {
    // CMYK as TIFF stores it: ink amounts (0 = no ink), without the Adobe
    // marker that would tell readers the samples are complemented, and a
    // qkCMYK bitmap gives its own inks rather than go through colour.
    bool InkCmyk = false;
    // The JpegColorSpace value to code in, in place of the parameters'.
    std::optional<uint8_t> ColorSpace;
};

// The JpegColorSpace value a save codes the bitmap in: the parameters',
// except that a gray picture whose file said gray (IsGrayPicture) goes as
// gray where they ask for YCbCr, the default.
uint8_t SavedJpegColorSpace(const TIOParamsVals& params, TQkBitmap& bitmap);

// Raises EQkJpegException on a library error (a marker too long for its
// segment included, before anything is written); a short write to the
// stream sets the aborting flag and leaves the JPEG unfinished.
void WriteJpegImage(TStream& destination, TQkBitmap& bitmap, TIOParamsVals& params, TQkFilterProgress& progress,
                    const TQkJpegWriteOptions& options = {});
// The input/output component's form: in SavedJpegColorSpace's colour space.
void WriteJpegFile(TQkWriteRequest& request);
