// libFuzzer target around PlayMetafileInput (MetafileFuzzInput.h).

#include "imaging/formats/fuzz/FuzzStart.h"
#include "imaging/formats/fuzz/MetafileFuzzInput.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

// Only the font configuration is loaded, without the formats' start-up or a decode limit, so that
// its cost stays out of the first input's timing.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LoadFontsForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TFuzzHeapCap cap(size, WholeDataHeapShare);
    PlayMetafileInput(data, size);
    return 0;
}
