/*
 * Decides whether a file's remaining bytes can fill at least a CutFileShare share of an image.
 */
#include "platform/core/DataCanFill.h"

#include <algorithm>

bool DataCanFill(int64_t bytesLeft, int64_t imageBytes, int64_t expansion)
{
    if (imageBytes <= 0)
        return true;
    // imageBytes <= bytesLeft * expansion * CutFileShare, without overflow.
    const int64_t perByte = std::max<int64_t>(1, expansion) * CutFileShare;
    // For 1600 image bytes at expansion 1, 1599 / 16 = 99, so 100 bytes left pass and 99 fail.
    return bytesLeft > 0 && (imageBytes - 1) / perByte < bytesLeft;
}
