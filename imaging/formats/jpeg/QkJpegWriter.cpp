/*
 * Writes a bitmap as a JPEG through the library's compressor. WriteJpegImage refuses sides past
 * the bound and empty images. Unless a CMYK bitmap goes out as its own inks, it copies any bitmap
 * that is not qk24RGB to qk24RGB. It then sorts the marker list, refuses any marker too long, and
 * hands the bitmap to a TJpegWriter. Write keeps a fixed order: create the compressor, attach the
 * destination, Configure, start, write the saved markers, feed the rows, and finish only when not
 * aborting. Each library call runs under JpegGuarded, and a failure is raised from FErrors.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/colour/QkColorRoutines.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkWriterBitmaps.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "imaging/formats/jpeg/QkJpegLibrary.h"

namespace {

constexpr uint8_t MarkerApp14 = JPEG_APP0 + 14;
// A segment's length field counts itself.
constexpr int32_t MaxMarkerData = 65533;
// The library's code for a marker length it cannot write.
constexpr int BogusMarkerLength = 11;
// The library's own bound, a little under the 16 bits of the frame header.
constexpr int32_t LargestJpegSide = JPEG_MAX_DIMENSION;

// Maps the saved setting to the library's colour space: 1 gray, 2 YCbCr, 3 CMYK, 4 YCCK; 0 or any
// other value, such as 9, gives RGB.
J_COLOR_SPACE JpegColorSpace(uint8_t setting)
{
    switch (setting) {
    case 1: return JCS_GRAYSCALE;
    case 2: return JCS_YCbCr;
    case 3: return JCS_CMYK;
    case 4: return JCS_YCCK;
    default: return JCS_RGB;
    }
}

// Returns false at the first marker whose data is longer than MaxMarkerData; an empty list fits.
bool MarkersFit(const TQkMarkerList& markers)
{
    for (int32_t i = 0; i < markers.GetCount(); ++i)
        if (markers.GetMarkerLength(i) > MaxMarkerData)
            return false;
    return true;
}

class TJpegWriter {
public:
    // The options' colour space wins over the params' one when it is set. FInks holds for CMYK and
    // YCCK output, whose rows are fed as four CMYK bytes. The error manager is in place before
    // Write makes its first library call.
    TJpegWriter(TQkBitmap& source, TIOParamsVals& params, TQkFilterProgress& progress,
                const TQkJpegWriteOptions& options)
        : FSource(source), FParams(params), FProgress(progress), options_(options),
          FDestination(std::make_unique<TJpegDestination>()),
          FColorSpace(JpegColorSpace(options.ColorSpace.value_or(params.JpegColorSpace))),
          FInks(FColorSpace == JCS_CMYK || FColorSpace == JCS_YCCK)
    {
        InitJpegErrors(FErrors, progress.Aborting);
        FInfo.err = &FErrors.Pub;
    }
    // Runs on every exit from Write, including after a raised library error or an abort.
    ~TJpegWriter() { jpeg_destroy_compress(&FInfo); }
    TJpegWriter(const TJpegWriter&) = delete;
    TJpegWriter& operator=(const TJpegWriter&) = delete;

    void Write(TStream& stream);

private:
    // Runs one library step; a library error raises.
    void Step(void (*step)(jpeg_compress_struct&));
    void SetDensity();
    void Configure();
    void SetSampling();
    void WriteMarkers();
    void WriteRows();
    void InkRow(uint8_t* pixels, uint8_t* row);
    bool Failed() const { return IsAborting(FProgress); }

    TQkBitmap& FSource;
    TIOParamsVals& FParams;
    TQkFilterProgress& FProgress;
    const TQkJpegWriteOptions& options_;
    TJpegErrorManager FErrors;
    jpeg_compress_struct FInfo{};
    std::unique_ptr<TJpegDestination> FDestination;
    J_COLOR_SPACE FColorSpace;
    bool FInks;
};

// When JpegGuarded reports that the step failed, the error it left in FErrors is raised as an
// exception.
void TJpegWriter::Step(void (*step)(jpeg_compress_struct&))
{
    jpeg_compress_struct& info = FInfo;
    if (!JpegGuarded(FErrors, [&info, step] { step(info); }))
        RaiseJpegError(FErrors);
}

// Only YCbCr output with a setting of 0, 1 or 2 is changed; other settings keep the library's
// defaults. The setting picks the luma factors: 0 gives 2x1, 1 gives 2x2, 2 gives 1x1. Both chroma
// components stay 1x1.
void TJpegWriter::SetSampling()
{
    static const int Horizontal[] = {2, 2, 1};
    static const int Vertical[] = {1, 2, 1};
    const uint8_t sampling = FParams.JpegChromaSubsampling;
    if (FColorSpace != JCS_YCbCr || sampling > 2)
        return;
    FInfo.comp_info[0].h_samp_factor = Horizontal[sampling];
    FInfo.comp_info[0].v_samp_factor = Vertical[sampling];
    for (int i = 1; i < 3; ++i)
        FInfo.comp_info[i].h_samp_factor = FInfo.comp_info[i].v_samp_factor = 1;
}

// A resolution of no unit goes back as the aspect ratio it came as.
void TJpegWriter::SetDensity()
{
    // Rounds, then clamps into the 16-bit field, so a ratio of 0.4 is written as 1 and 70000 as
    // 65535.
    const auto density = [](double value) { return uint16_t(std::clamp(std::lround(value), 1L, 65535L)); };
    if (ResolutionIsAspectRatio(FParams)) {
        FInfo.density_unit = 0;
        FInfo.X_density = density(FParams.ExifXResolution);
        FInfo.Y_density = density(FParams.ExifYResolution);
        return;
    }
    // Unit 1 is dots per inch; a DPI of zero falls back to the default.
    FInfo.density_unit = 1;
    FInfo.X_density = uint16_t(FParams.DpiX != 0 ? FParams.DpiX : DefaultDpiX);
    FInfo.Y_density = uint16_t(FParams.DpiY != 0 ? FParams.DpiY : DefaultDpiY);
}

// Fills the compressor before jpeg_start_compress. The order matters because later library setters
// overwrite fields that earlier ones set.
void TJpegWriter::Configure()
{
    FInfo.image_width = JDIMENSION(FSource.GetWidth());
    FInfo.image_height = JDIMENSION(FSource.GetHeight());
    // BGR triples for colour output, or four CMYK bytes from InkRow when the output uses inks; a
    // width of 100 gives 300 or 400 bytes a row.
    FInfo.input_components = FInks ? 4 : 3;
    FInfo.in_color_space = FInks ? JCS_CMYK : JCS_EXT_BGR;
    // jpeg_set_defaults reads in_color_space and input_components, so those two are set first.
    Step([](jpeg_compress_struct& compressor) { jpeg_set_defaults(&compressor); });
    jpeg_compress_struct& info = FInfo;
    const J_COLOR_SPACE space = FColorSpace;
    // Setting the colour space resets the sampling factors and the JFIF and Adobe header flags.
    // SetSampling and the CMYK flags below must therefore come after it.
    if (!JpegGuarded(FErrors, [&info, space] { jpeg_set_colorspace(&info, space); }))
        RaiseJpegError(FErrors);
    SetDensity();
    SetJpegDctMethod(FInfo.dct_method, FParams.JpegDCTMethod);
    FInfo.optimize_coding = FParams.JpegOptimalHuffman;
    FInfo.smoothing_factor = std::clamp(FParams.JpegSmooth, 0, 100);
    const int quality = FParams.JpegQuality;
    // TRUE keeps every quantizer entry within baseline's 8-bit range.
    if (!JpegGuarded(FErrors, [&info, quality] { jpeg_set_quality(&info, quality, TRUE); }))
        RaiseJpegError(FErrors);
    SetSampling();
    // Adobe CMYK files carry no JFIF header unless asked for; readers look
    // for its resolution. TIFF's inks go as they are, in a stream of no
    // other format's.
    if (FColorSpace == JCS_CMYK) {
        FInfo.write_JFIF_header = !options_.InkCmyk;
        FInfo.write_Adobe_marker = !options_.InkCmyk;
    }
    // The progressive scan script is built for the colour space and components chosen above, so it
    // comes last.
    if (FParams.JpegProgressive)
        Step([](jpeg_compress_struct& compressor) { jpeg_simple_progression(&compressor); });
}

// The library writes its own APP14 for CMYK and YCCK.
void TJpegWriter::WriteMarkers()
{
    const TQkMarkerList& markers = FParams.JpegMarkerList;
    for (int32_t i = 0; i < markers.GetCount(); ++i) {
        const uint8_t type = markers.GetMarkerType(i);
        if (type == MarkerApp14)
            continue;
        jpeg_compress_struct& info = FInfo;
        const JOCTET* data = markers.GetMarkerData(i);
        const auto length = unsigned(markers.GetMarkerLength(i));
        if (!JpegGuarded(FErrors, [&info, type, data, length] { jpeg_write_marker(&info, type, data, length); }))
            RaiseJpegError(FErrors);
    }
}

// Feeds rows in bands of up to JpegRowsPerCall through one reused buffer. The library's
// next_scanline drives the loop; with bands of 8, a height of 20 goes as 8, 8 and 4.
void TJpegWriter::WriteRows()
{
    const int32_t width = FSource.GetWidth();
    const int32_t height = FSource.GetHeight();
    const size_t rowBytes = size_t(width) * size_t(FInfo.input_components);
    std::vector<uint8_t> buffer(rowBytes * JpegRowsPerCall);
    std::array<JSAMPROW, JpegRowsPerCall> rows{};
    TQkRowProgress progress(FProgress, height);
    // An abort ends the loop early, and Write then skips jpeg_finish_compress.
    while (int32_t(FInfo.next_scanline) < height && !Failed()) {
        const int32_t first = int32_t(FInfo.next_scanline);
        const int32_t count = std::min(JpegRowsPerCall, height - first);
        for (int32_t i = 0; i < count; ++i) {
            rows[size_t(i)] = buffer.data() + size_t(i) * rowBytes;
            uint8_t* pixels = FSource.GetScanline(first + i);
            if (FInks)
                InkRow(pixels, rows[size_t(i)]);
            else
                std::copy(pixels, pixels + rowBytes, rows[size_t(i)]);
        }
        jpeg_compress_struct& info = FInfo;
        JSAMPROW* rowPointers = rows.data();
        if (!JpegGuarded(FErrors,
                         [&info, rowPointers, count] { jpeg_write_scanlines(&info, rowPointers, JDIMENSION(count)); }))
            RaiseJpegError(FErrors);
        // Reports the number of rows the library has taken so far.
        progress.Report(int32_t(FInfo.next_scanline));
    }
}

// The library's CMYK is stored complemented (255 = no ink), as Adobe's
// files hold it.
void TJpegWriter::InkRow(uint8_t* pixels, uint8_t* row)
{
    const int32_t width = FSource.GetWidth();
    const size_t bytes = size_t(width) * 4;
    // A CMYK source is copied as its four bytes a pixel; a qk24RGB source is converted from BGR,
    // using the params.
    if (FSource.GetPixelFormat() == qkCMYK)
        std::copy(pixels, pixels + bytes, row);
    else
        ConvertColorRow(pixels, ckBGR, row, &FParams, width, ckCMYK);
    // Only when InkCmyk is set is each byte flipped, so 0 becomes 255 and 200 becomes 55.
    if (options_.InkCmyk)
        for (size_t i = 0; i < bytes; ++i)
            row[i] = uint8_t(255 - row[i]);
}

void TJpegWriter::Write(TStream& stream)
{
    // Creation goes through Step so that a creation error raises like any later one.
    Step([](jpeg_compress_struct& compressor) { jpeg_create_compress(&compressor); });
    // The destination must be attached before jpeg_start_compress writes the header.
    SetJpegDestination(FInfo, *FDestination, stream, FProgress.Aborting);
    Configure();
    Step([](jpeg_compress_struct& compressor) { jpeg_start_compress(&compressor, TRUE); });
    WriteMarkers();
    WriteRows();
    // An aborted write leaves the stream without the end of the image.
    if (!Failed())
        Step([](jpeg_compress_struct& compressor) { jpeg_finish_compress(&compressor); });
}

} // namespace

void WriteJpegImage(TStream& destination, TQkBitmap& bitmap, TIOParamsVals& params, TQkFilterProgress& progress,
                    const TQkJpegWriteOptions& options)
{
    if (RefuseLargerThan(progress, "A JPEG file", bitmap.GetWidth(), bitmap.GetHeight(), LargestJpegSide,
                         LargestJpegSide))
        return;
    std::unique_ptr<TQkBitmap> converted;
    TQkBitmap* source = &bitmap;
    // Works out the same colour space the writer will choose, to decide here whether the bitmap
    // needs converting.
    const J_COLOR_SPACE space = JpegColorSpace(options.ColorSpace.value_or(params.JpegColorSpace));
    // A CMYK bitmap written as its own inks to CMYK or YCCK output goes through unconverted. Any
    // other bitmap that is not qk24RGB is copied into qk24RGB.
    const bool ownInks =
        options.InkCmyk && bitmap.GetPixelFormat() == qkCMYK && (space == JCS_CMYK || space == JCS_YCCK);
    if (bitmap.GetPixelFormat() != qk24RGB && !ownInks) {
        converted = ConvertedCopy(bitmap, qk24RGB);
        source = converted.get();
    }
    // Checked on the bitmap that will actually be written, after any conversion.
    if (source->IsEmpty()) {
        Refuse(progress, EmptyImageReason);
        return;
    }
    // Sorts the caller's list in place; WriteMarkers writes the markers in this order.
    params.JpegMarkerList.Sort();
    // The library would fail on such a marker after the header is out.
    if (!MarkersFit(params.JpegMarkerList)) {
        // Sets Aborting first, then throws with the library's own message for a marker length it
        // cannot write.
        SetAborting(progress);
        throw EQkJpegException(JpegMessageText(BogusMarkerLength));
    }
    TJpegWriter writer(*source, params, progress, options);
    writer.Write(destination);
}

// A YCbCr setting for a picture judged gray is saved as grayscale; any other setting is kept as it
// is.
uint8_t SavedJpegColorSpace(const TIOParamsVals& params, TQkBitmap& bitmap)
{
    return params.JpegColorSpace == JpegYCbCr && IsGrayPicture(bitmap, params) ? JpegGrayscale : params.JpegColorSpace;
}

// The front end's save steps have already rebuilt the EXIF, IPTC and
// profile markers into the marker list when this runs, for the same colour
// space.
void WriteJpegFile(TQkWriteRequest& request)
{
    // The colour space chosen here overrides params.JpegColorSpace, both in the conversion check
    // and in the writer.
    TQkJpegWriteOptions options;
    options.ColorSpace = SavedJpegColorSpace(request.Params, request.Bitmap);
    WriteJpegImage(request.Stream, request.Bitmap, request.Params, request.Progress, options);
}
