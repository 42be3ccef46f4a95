#pragma once
// What a codec reader needs to decode one encapsulated frame on its own.

#include <atomic>
#include <cstdint>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/dicom/QkDicomContext.h"
#include "platform/core/Streams.h"

// The frame's bytes as a stream, scratch parameters and an aborting flag
// of its own, so that a frame the codec refuses fails only that frame. A
// grey frame decodes into a bitmap apart, which the display mapping reads;
// a colour frame is the image itself and decodes straight into the
// request's bitmap, where a copy would double what an image at the decode
// limit takes.
struct TDicomCodecRead {
    TDicomCodecRead(TDicomContext& context, const std::vector<uint8_t>& frame)
        : Params(context.Request.Params.Owner()), Progress(context.Request.Progress),
          Target(context.SamplesPerPixel == 1 ? Decoded : context.Request.Bitmap)
    {
        Coded.Write(frame.data(), int64_t(frame.size()));
        Coded.SetPosition(0);
        Progress.Aborting = &Aborting;
    }

    TMemoryStream Coded;
    TQkBitmap Decoded;
    TIOParamsVals Params;
    std::atomic<bool> Aborting{false};
    TQkFilterProgress Progress;
    // Where the codec decodes the frame.
    TQkBitmap& Target;
};
