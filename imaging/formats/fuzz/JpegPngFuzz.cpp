// libFuzzer target: the JPEG reader (whole and parameters only) and the PNG
// reader called directly, with a low decode limit so that large headers
// are refused quickly.

#include <cstddef>
#include <cstdint>

#include "imaging/formats/fuzz/ArithmeticJpegFrames.h"
#include "imaging/formats/fuzz/FuzzStart.h"
#include "imaging/formats/fuzz/JpegPngFuzzInput.h"
#include "imaging/formats/fuzz/ReaderHeapShares.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFormatsForFuzzing(int64_t(1) << 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ArithmeticJpegAtRealPixelLimit(data, size))
        return 0;
    const bool png = size > 0 && data[0] % 3 == 2;
    const TFuzzHeapCap cap(size, ReaderHeapShare(png ? ioPNG : ioJPEG));
    ReadAsJpegOrPng(data, size);
    return 0;
}
