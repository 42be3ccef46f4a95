// The camera raw reader entry and probe.
#include <memory>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/metadata/QkExifBlocks.h"
#include "imaging/core/metadata/QkExifParams.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkStreams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkFormatErrors.h"
#include "imaging/formats/cameraraw/QkCameraRaw.h"
#include "imaging/formats/cameraraw/RawColour.h"
#include "imaging/formats/cameraraw/RawIdentify.h"
#include "imaging/formats/cameraraw/RawLoaders.h"
#include "platform/core/ScopeExit.h"

namespace {

constexpr int64_t RawStreamBuffer = 8192;

bool HasThumbnail(const TIOParamsVals& params) { return params.ExifThumbnail && !params.ExifThumbnail->IsEmpty(); }

// The thumbnail instead of a decode, when the file has one.
bool ReadThumbnailInstead(TQkReadRequest& request)
{
    TIOParamsVals& params = request.Params;
    if (params.ExifThumbnail)
        params.ExifThumbnail->FreeImage(true);
    const int64_t start = request.Stream.Position();
    params.RawReadThumbnail = false;
    TQkReadRequest paramsRequest(request.Stream, request.Bitmap, params, request.Progress);
    paramsRequest.ParamsOnly = true;
    {
        const TScopeExit restoreThumbnailFlag([&] { params.RawReadThumbnail = true; });
        ReadCameraRaw(paramsRequest);
    }
    if (HasThumbnail(params)) {
        request.Bitmap.Assign(params.ExifThumbnail.get());
        return true;
    }
    request.Stream.SetPosition(start);
    return false;
}

void ReadMetadata(TQkBufferedReadStream& stream, TIOParamsVals& params)
{
    stream.SetPosition(0);
    const int64_t tiff = FindTiffHeader(stream);
    if (tiff >= 0) {
        stream.SetPosition(tiff);
        LoadExifAndThumbnailFromTiff(stream, params);
    } else {
        stream.SetPosition(0);
        ReadCiffMetadata(stream, params);
    }
}

void CopySettings(TRawDecodeContext& context, const TIOParamsVals& params)
{
    context.gamma = float(params.RawGamma);
    context.bright = float(params.RawBright);
    context.red_scale = float(params.RawRedScale);
    context.blue_scale = float(params.RawBlueScale);
    context.four_color_rgb = params.RawFourColorRGB;
    context.quick_interpolate = params.RawQuickInterpolate;
    context.use_auto_wb = params.RawUseAutoWB;
    context.use_camera_wb = params.RawUseCameraWB;
    context.document_mode = 0;
    context.use_secondary = 0;
    if (params.RawAutoAdjustColors && HasThumbnail(params))
        context.bright = 0.5f;
}

void WriteParameters(const TRawDecodeContext& context, TIOParamsVals& params)
{
    params.RawCamera = context.make + " " + context.model + " " + context.model2;
    params.SetDpiX(DefaultDpiX);
    params.SetDpiY(DefaultDpiY);
    params.FreeColorMap();
    params.Width = context.width - 2;
    params.Height = context.height - 2;
    params.StoredWidth = params.Width;
    params.StoredHeight = params.Height;
}

// No camera codes a pixel in less than a bit, of its sensor or of the image
// the decode gives. The two differ: many cameras' frames come from their
// size table whatever sensor the file describes, and some double their
// rows, so a file may describe a sensor of one column and yet make an image
// of thousands of columns from a loader that reads a sample a row.
bool DataCanFillTheImage(const TRawDecodeContext& context)
{
    const int64_t imageWidth = int64_t(context.width) * context.xmag;
    const int64_t imageHeight = int64_t(context.height) * context.ymag;
    const int64_t bytes = context.stream->Size();
    return WithinDecodeLimit(context.raw_width, context.raw_height) && WithinDecodeLimit(imageWidth, imageHeight) &&
        DataCanFill(bytes, int64_t(context.raw_width) * context.raw_height, 8) &&
        DataCanFill(bytes, imageWidth * imageHeight, 8);
}

// The sensor's pixels as the camera's loader reads them into a plane of
// 0s, which takes memory only for the rows it writes; false when the data
// cannot give them.
bool LoadSensor(TRawDecodeContext& context, const TIOParamsVals& params)
{
    context.shrink = params.RawHalfSize && context.filters ? 1 : 0;
    // A coding this build lacks says so, whatever data the file holds.
    if (context.load_raw == unsupported_load_raw)
        unsupported_load_raw(context);
    if (!DataCanFillTheImage(context))
        return false;
    context.iheight = (context.height + context.shrink) >> context.shrink;
    context.iwidth = (context.width + context.shrink) >> context.shrink;
    if (!context.Image.Allocate(size_t(context.iheight) * size_t(context.iwidth)))
        return false;
    context.DataEnded = false;
    try {
        context.load_raw(context);
    } catch (const ERawDataEnded&) {
        return false;
    }
    return !context.data_error;
}

// Load, colour stages and output; false when the data cannot be decoded.
bool Decode(TRawDecodeContext& context, TQkReadRequest& request)
{
    TIOParamsVals& params = request.Params;
    if (!LoadSensor(context, params))
        return false;
    context.height = context.iheight;
    context.width = context.iwidth;
    // Only the bilinear pass exists; the switch is forced as after loading.
    context.quick_interpolate = 1;
    if (context.is_foveon)
        foveon_interpolate(context);
    else
        ScaleColors(context);
    ReportPercent(context, 70);
    if (context.shrink)
        context.filters = 0;
    context.trim = 0;
    if (context.filters && !context.document_mode) {
        context.trim = 1;
        vng_interpolate(context);
    }
    ConvertToRgb(context);
    ReportPercent(context, 85);
    params.SetImageCount(1);
    const bool written = WriteRawOutput(context, request.Bitmap, params);
    context.Image.Free();
    if (!written)
        return false;
    ReportPercent(context, 90);
    const int32_t width = request.Bitmap.GetWidth();
    const int32_t height = request.Bitmap.GetHeight();
    params.Width = params.StoredWidth = width;
    params.Height = params.StoredHeight = height;
    if (params.RawAutoAdjustColors && HasThumbnail(params))
        MatchHistogram(*params.ExifThumbnail, request.Bitmap);
    return true;
}

} // namespace

bool IsCameraRaw(TStream& stream)
{
    int64_t position = 0;
    try {
        position = stream.Position();
    } catch (const std::exception&) {
        return false;
    }
    bool known = false;
    try {
        TQkBufferedReadStream buffered(stream, true, RawStreamBuffer);
        auto context = std::make_unique<TRawDecodeContext>();
        context->stream = &buffered;
        known = IdentifyCamera(*context) == 0;
    } catch (const std::exception&) {
        known = false;
    }
    stream.SetPosition(position);
    return known;
}

void ReadCameraRaw(TQkReadRequest& request)
{
    TIOParamsVals& params = request.Params;
    if (params.RawReadThumbnail && !request.ParamsOnly && ReadThumbnailInstead(request))
        return;
    TQkBufferedReadStream buffered(request.Stream, true, RawStreamBuffer);
    ReadMetadata(buffered, params);
    buffered.SetPosition(0);
    auto context = std::make_unique<TRawDecodeContext>();
    CopySettings(*context, params);
    context->progress = request.Progress;
    context->stream = &buffered;
    if (IdentifyCamera(*context) != 0) {
        SetAborting(request.Progress);
        return;
    }
    WriteParameters(*context, params);
    if (!request.ParamsOnly) {
        try {
            if (!Decode(*context, request))
                SetAborting(request.Progress);
        } catch (const EQkFormatNotSupported&) {
            SetAborting(request.Progress);
            throw;
        }
    }
    ReportPercent(*context, 100);
}
