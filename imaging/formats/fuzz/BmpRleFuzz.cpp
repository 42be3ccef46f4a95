// libFuzzer target around FuzzBmpRleDecode (CodecFuzzInputs.h).

#include "imaging/formats/fuzz/CodecFuzzInputs.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

// FuzzBmpRleDecode allocates its own bitmap of at most 40 by 40 pixels, so nothing starts the
// library first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TFuzzHeapCap cap(size, WholeDataHeapShare);
    FuzzBmpRleDecode(data, size);
    return 0;
}
