// libFuzzer target: the portable and wireless bitmap readers, the headerless
// raw reader and the metafile probes called directly, with a low decode
// limit so that large headers are refused quickly.

#include <cstddef>
#include <cstdint>

#include "imaging/formats/fuzz/FiltersFuzzInput.h"
#include "imaging/formats/fuzz/FuzzStart.h"
#include "imaging/formats/fuzz/ReaderHeapShares.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFormatsForFuzzing(int64_t(1) << 16);
    return 0;
}

namespace {

// The headerless raw reader fills a bitmap the target made, and the
// metafile probes read headers only.
int64_t HeapShareOf(const uint8_t* data, size_t size)
{
    switch (size > 0 ? data[0] % 4 : 3) {
    case 0: return ReaderHeapShare(ioPXM);
    case 1: return ReaderHeapShare(ioWBMP);
    default: return 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TFuzzHeapCap cap(size, HeapShareOf(data, size));
    ReadAsFilter(data, size);
    return 0;
}
