// libFuzzer target around FuzzGifLzwDecode (CodecFuzzInputs.h).

#include "imaging/formats/fuzz/CodecFuzzInputs.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

// Nothing starts the library first: the decoder fills its own index buffer of at most 64 by 64.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TFuzzHeapCap cap(size, WholeDataHeapShare);
    FuzzGifLzwDecode(data, size);
    return 0;
}
