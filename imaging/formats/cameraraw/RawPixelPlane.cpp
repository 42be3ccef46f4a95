/*
 * Frees any old block, then sizes one for count pixels, keeping count only on success.
 */
#include "imaging/formats/cameraraw/RawPixelPlane.h"

bool TRawPixelPlane::Allocate(size_t count)
{
    Free();
    if (!block_.Allocate(static_cast<int64_t>(count * sizeof(TRawPixel))))
        return false;
    count_ = count;
    return true;
}

void TRawPixelPlane::Free()
{
    block_.Reset();
    count_ = 0;
}
