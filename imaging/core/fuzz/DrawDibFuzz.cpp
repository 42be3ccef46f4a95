// libFuzzer target: any bytes drawn as a packed DIB into a DIB bitmap draw,
// or are refused, without crashing or reading outside them.

#include <cstddef>
#include <cstdint>

#include "imaging/core/bitmap/QkDibbitmap.h"
#include "imaging/core/render/QkDrawDib.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TFuzzHeapCap cap(size, WholeDataHeapShare);
    TQkDibbitmap target;
    DrawDIBToDibbitmap(TDIBBytes{data, static_cast<int64_t>(size)}, target);
    return 0;
}
