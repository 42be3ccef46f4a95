// libFuzzer target: the PCX and DCX readers called directly.

#include <cstddef>
#include <cstdint>

#include "imaging/formats/fuzz/FuzzStart.h"
#include "imaging/formats/fuzz/PcxFuzzInput.h"
#include "imaging/formats/fuzz/ReaderHeapShares.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

// A decode limit of 65536 pixels unless FUZZ_REAL_PIXEL_LIMIT is set, so that large PCX headers
// are refused quickly.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFormatsForFuzzing(int64_t(1) << 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // DCX inputs are capped with the PCX reader's share too.
    const TFuzzHeapCap cap(size, ReaderHeapShare(ioPCX));
    ReadAsPcxOrDcx(data, size);
    return 0;
}
