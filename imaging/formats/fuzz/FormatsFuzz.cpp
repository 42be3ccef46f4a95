// libFuzzer target: detection, the loads and the parameters-only reads of
// every registered format over any bytes, with a low decode limit so that
// large headers are refused quickly (or at the library's own, FuzzStart.h).

#include <cstddef>
#include <cstdint>

#include "imaging/core/support/QkStreams.h"
#include "imaging/formats/QkFormatDetection.h"
#include "imaging/formats/fuzz/ArithmeticJpegFrames.h"
#include "imaging/formats/fuzz/FormatsFuzzInput.h"
#include "imaging/formats/fuzz/FuzzStart.h"
#include "imaging/formats/fuzz/ReaderHeapShares.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

namespace {

bool fuzzingAtRealPixelLimit = false;

// A metafile is drawn at its own extent up to the 8000-pixel metafile limit
// whatever its size: at the library's own pixel limit that is up to 448 MB
// (8000 x 8000 pixels at 7 bytes) and seconds a load under the sanitizers,
// which follow from that limit, not from the bytes. The metafile target
// plays the records.
bool LoadsAsMetafile(const uint8_t* data, size_t size)
{
    TQkMemStream stream(data, static_cast<int64_t>(size));
    const int32_t format = DetectStreamFormat(stream);
    return format == ioWMF || format == ioEMF;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFormatsForFuzzing(int64_t(1) << 20);
    fuzzingAtRealPixelLimit = FuzzingAtRealPixelLimit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fuzzingAtRealPixelLimit && (LoadsAsMetafile(data, size) || HoldsArithmeticJpegFrame(data, size)))
        return 0;
    const TFuzzHeapCap cap(size, LargestReaderHeapShare);
    ReadAsEveryFormat(data, size);
    return 0;
}
