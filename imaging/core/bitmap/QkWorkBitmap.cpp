/*
 * Owns one block of bottom-up rows sized from width, height and bits per pixel. Allocate replaces
 * the block only when a dimension changes, and GetScanline maps a top-down row number into it.
 */
#include "imaging/core/bitmap/QkWorkBitmap.h"

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkBits.h"
#include "imaging/core/bitmap/QkMemory.h"

TQkWorkBitmap::TQkWorkBitmap(int32_t width, int32_t bitsPerPixel, int32_t height)
{
    if (width > 0 && height > 0)
        Allocate(width, height, bitsPerPixel);
}

void TQkWorkBitmap::Allocate(int32_t width, int32_t height, int32_t bitsPerPixel)
{
    if (width == FWidth && height == FHeight && bitsPerPixel == FBitsPerPixel)
        return;
    Release();
    FWidth = width;
    FHeight = height;
    FBitsPerPixel = bitsPerPixel;
    FRowLen = static_cast<int32_t>(CalcRowLength(width, bitsPerPixel, 32));
    // The dimensions stay recorded even when this check fails and no block is allocated.
    if (width > 0 && height > 0 && bitsPerPixel > 0 && WithinBitmapLimit(width, height))
        FBlock = AllocMixed(static_cast<int64_t>(FRowLen) * height);
}

void TQkWorkBitmap::Release()
{
    if (FBlock)
        FreeMixed(FBlock);
    FWidth = 0;
    FHeight = 0;
    FBitsPerPixel = 0;
    FRowLen = 0;
}

uint8_t* TQkWorkBitmap::GetScanline(int32_t y) const
{
    if (!FBlock || y < 0 || y >= FHeight)
        return nullptr;
    // Row 0 is the last row in the block: with height 4, y 0 starts at 3 × FRowLen.
    return FBlock + static_cast<int64_t>(FRowLen) * (FHeight - 1 - y);
}
