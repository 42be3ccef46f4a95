/*
 * Turns frames coded as baseline or lossless JPEG into the DICOM display output. A baseline frame
 * is read by the shared JPEG reader into a codec read's target bitmap. ShowCodecFrame then checks
 * the bitmap's size against Rows and Columns, sends grey bitmaps through the one-sample output,
 * and accepts colour only as qk24RGB. A lossless frame is decoded by DecodeLosslessJpeg into
 * 16-bit samples and checked against the attributes. It is then passed to the one-sample output as
 * sample values, or to the colour output as bytes.
 */
#include <atomic>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/dicom/QkDicom.h"
#include "imaging/formats/dicom/QkDicomCodecRead.h"
#include "imaging/formats/dicom/QkDicomPixels.h"
#include "imaging/formats/jpeg/QkJpeg.h"
#include "platform/core/Streams.h"

namespace {

// Grey frames a codec delivered as qk8g or qk16g go through the display
// mapping like native ones.
bool ShowDecodedGray(TDicomContext& context, TQkBitmap& decoded)
{
    const TQkPixelFormat format = decoded.GetPixelFormat();
    if (format != qk8g && format != qk16g)
        return false;
    return ShowOneSampleFrame(context, [&](int32_t y, int32_t* values) {
        const uint8_t* row = decoded.GetScanline(y);
        for (int32_t x = 0; x < context.Columns; ++x) {
            // A qk16g row is read as 16-bit words and a qk8g row byte by byte; each raw value then
            // goes through DicomSampleValue like a native sample.
            const uint32_t raw = format == qk8g ? row[x] : reinterpret_cast<const uint16_t*>(row)[x];
            values[x] = DicomSampleValue(context, raw);
        }
    });
}

} // namespace

bool ShowCodecFrame(TDicomContext& context, TQkBitmap& decoded)
{
    // A code stream of another size than the attributes give is not their
    // image, though it decodes.
    if (decoded.GetWidth() != context.Columns || decoded.GetHeight() != context.Rows)
        return false;
    if (context.SamplesPerPixel == 1)
        return ShowDecodedGray(context, decoded);
    // Colour is decoded straight into the request's bitmap, so only its format is checked.
    return decoded.GetPixelFormat() == qk24RGB;
}

// libjpeg builds for 8-bit samples, so 12-bit extended frames fail here.
bool DecodeBaselineJpegFrame(TDicomContext& context, const std::vector<uint8_t>& frame)
{
    TDicomCodecRead read(context, frame);
    TQkJpegReadOptions options;
    options.Native = true;
    options.Metadata = false;
    options.ReadIcc = false;
    ReadJpegImage(read.Coded, read.Target, read.Params, read.Progress, options);
    // An abort raised through the read's progress fails the frame even when a bitmap came out.
    return !read.Aborting && ShowCodecFrame(context, read.Target);
}

bool DecodeLosslessJpegFrame(TDicomContext& context, const std::vector<uint8_t>& frame)
{
    TLosslessJpegFrame decoded;
    if (!DecodeLosslessJpeg(frame.data(), int64_t(frame.size()), decoded) || decoded.Width != context.Columns ||
        decoded.Height != context.Rows || decoded.Components != context.SamplesPerPixel)
        return false;
    if (decoded.Components == 1) {
        TDicomSamples samples(decoded.Samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = DicomSampleValue(context, decoded.Samples[i]);
        return ShowOneSampleFrame(context, samples);
    }
    // Colour output takes one byte a sample, so lossless colour above 8 bits fails rather than
    // being cut.
    if (decoded.Precision > 8)
        return false;
    return ShowColourFrame(context, std::vector<uint8_t>(decoded.Samples.begin(), decoded.Samples.end()));
}
