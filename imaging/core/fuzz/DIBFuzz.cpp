// libFuzzer target: any bytes decode as a packed DIB without crashing or
// reading outside them.

#include <cstddef>
#include <cstdint>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkDIBBridge.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TFuzzHeapCap cap(size, WholeDataHeapShare);
    TQkBitmap bitmap;
    bitmap.SetLocation(qkMemory);
    CopyDIBToBitmap(data, static_cast<int64_t>(size), bitmap);
    return 0;
}
