// libFuzzer target: the Photoshop reader called directly, merged image and
// layers.

#include <cstddef>
#include <cstdint>

#include "imaging/formats/fuzz/ArithmeticJpegFrames.h"
#include "imaging/formats/fuzz/FuzzStart.h"
#include "imaging/formats/fuzz/PsdFuzzInput.h"
#include "imaging/formats/fuzz/ReaderHeapShares.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Format setup for the process; the argument is passed as it stands.
    StartFormatsForFuzzing(int64_t(1) << 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs this check flags are dropped before any heap cap is set.
    if (ArithmeticJpegAtRealPixelLimit(data, size))
        return 0;
    // The cap lives for the whole call, sized from the input's length and the PSD reader's heap
    // share.
    const TFuzzHeapCap cap(size, ReaderHeapShare(ioPSD));
    ReadAsPsd(data, size);
    return 0;
}
