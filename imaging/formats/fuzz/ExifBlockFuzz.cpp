// libFuzzer target: EXIF blocks and the TIFF probes.

#include <cstddef>
#include <cstdint>

#include "imaging/formats/fuzz/ArithmeticJpegFrames.h"
#include "imaging/formats/fuzz/ExifBlockFuzzInput.h"
#include "imaging/formats/fuzz/FuzzStart.h"
#include "imaging/formats/fuzz/ReaderHeapShares.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

// A decode limit of 65536 pixels (2 to the 16th) unless FUZZ_REAL_PIXEL_LIMIT is set, so that
// large TIFF headers are refused quickly.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFormatsForFuzzing(int64_t(1) << 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // At the library's own limit, an arithmetic JPEG frame header anywhere in the bytes skips the
    // input.
    if (ArithmeticJpegAtRealPixelLimit(data, size))
        return 0;
    const TFuzzHeapCap cap(size, ReaderHeapShare(ioTIFF));
    ReadAsExifBlock(data, size);
    return 0;
}
