// Whole-image copies between bitmaps and the alpha channel.

#include "imaging/core/bitmap/QkBitmap.h"

#include "imaging/core/bitmap/QkBits.h"
#include "imaging/core/bitmap/QkFileBuffer.h"
#include "imaging/core/support/QkBlendLevel.h"

#include "platform/gfx/Bitmap.h"

#include <cstring>
#include <vector>

void TQkBitmap::Assign(TObject* source)
{
    FDirty = true;
    if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
        CopyFromTBitmap(*bitmap);
        return;
    }
    if (auto* other = dynamic_cast<TQkBitmap*>(source); other && other != this)
        CopyWhole(*other);
}

bool TQkBitmap::CopyWhole(TQkBitmap& other)
{
    if (!AssignFrom(other, true))
        return false;
    if (!FIsAlphaChannel) {
        if (other.FAlphaChannel)
            GetAlphaChannel()->Assign(other.FAlphaChannel.get());
        else
            FAlphaChannel.reset();
        // A copy without the alpha channel it should have is no copy: the
        // caller finds it empty, as one whose pixels could not be had.
        if (other.FAlphaChannel && FAlphaChannel->IsEmpty() != other.FAlphaChannel->IsEmpty()) {
            FreeImage(true);
            return false;
        }
    }
    other.CopyPaletteTo(this);
    FBilevelMethod = other.FBilevelMethod;
    return true;
}

bool TQkBitmap::AssignImage(TQkBitmap& source)
{
    source.CatchUpWithStore();
    if (source.IsEmpty() || &source == this)
        return true;
    FDirty = true;
    if (!AssignFrom(source, false))
        return false;
    source.CopyPaletteTo(this);
    return true;
}

bool TQkBitmap::TakeOver(TQkBitmap& source)
{
    source.CatchUpWithStore();
    CatchUpWithStore();
    if (&source == this)
        return true;
    if (source.IsEmpty()) {
        FDirty = true;
        return CopyWhole(source);
    }
    TQkBitmap copy;
    TQkBitmap* taken = &source;
    if (!CanTakeStorageOf(source, source.FRowAlign)) {
        if (!CopyLaidOutForThis(source, true, copy))
            return false;
        taken = &copy;
    }
    // The source's alpha channel comes as it is; an alpha channel has none.
    const bool isAlphaChannel = FIsAlphaChannel;
    TakeStorageOf(*taken);
    FIsAlphaChannel = isAlphaChannel;
    if (FIsAlphaChannel)
        FAlphaChannel.reset();
    return true;
}

bool TQkBitmap::TakeOverImage(TQkBitmap& source)
{
    source.CatchUpWithStore();
    CatchUpWithStore();
    if (source.IsEmpty() || &source == this)
        return true;
    TQkBitmap copy;
    TQkBitmap* taken = &source;
    if (!CanTakeStorageOf(source, FRowAlign)) {
        if (!CopyLaidOutForThis(source, false, copy))
            return false;
        taken = &copy;
    }
    std::unique_ptr<TQkBitmap> ownAlpha = std::move(FAlphaChannel);
    const bool isAlphaChannel = FIsAlphaChannel;
    const int32_t rowAlign = FRowAlign;
    const uint8_t bilevelMethod = FBilevelMethod;
    TakeStorageOf(*taken);
    taken->FAlphaChannel = std::move(FAlphaChannel);
    FAlphaChannel = std::move(ownAlpha);
    FIsAlphaChannel = isAlphaChannel;
    FRowAlign = rowAlign;
    FBilevelMethod = bilevelMethod;
    FFull = false;
    return true;
}

bool TQkBitmap::ReadyToTakeOver(TQkBitmap& source, bool whole)
{
    source.CatchUpWithStore();
    CatchUpWithStore();
    if (source.IsEmpty() || &source == this || CanTakeStorageOf(source, whole ? source.FRowAlign : FRowAlign))
        return true;
    TQkBitmap copy;
    if (!CopyLaidOutForThis(source, whole, copy))
        return false;
    // The source stays what it was, its alpha channel too where only its
    // image is taken.
    std::unique_ptr<TQkBitmap> alpha = whole ? nullptr : std::move(source.FAlphaChannel);
    const bool isAlphaChannel = source.FIsAlphaChannel;
    copy.TransferStorageTo(source);
    source.FAlphaChannel = std::move(alpha);
    source.FIsAlphaChannel = isAlphaChannel;
    return true;
}

// The copy TakeOver (`whole`) or TakeOverImage makes of pixels it cannot
// take as they are, apart from this bitmap and laid out as its own, so that
// one that finds no room leaves it as it was.
bool TQkBitmap::CopyLaidOutForThis(TQkBitmap& source, bool whole, TQkBitmap& copy) const
{
    copy.FLocation = FLocation;
    copy.FMemoryThreshold = FMemoryThreshold;
    copy.FRowAlign = FRowAlign;
    return whole ? copy.CopyWhole(source) : copy.AssignImage(source);
}

bool TQkBitmap::CanTakeStorageOf(TQkBitmap& source, int32_t rowAlign) const
{
    if (source.IsEmpty())
        return false;
    const int64_t rowLength = CalcRowLength(source.FWidth, source.FBitCount, rowAlign);
    if (rowLength != source.FRowLen)
        return false;
    // A store that may let a format it keeps no image of go elsewhere takes
    // such pixels where they are.
    if (FLocation == qkTBitmap && tBitmapFallback_ && QkTBitmapKeptFormat(source.FPixelFormat) == qkNone)
        return source.FLocation != qkTBitmap;
    if (FLocation == qkTBitmap)
        return source.FLocation == qkTBitmap && FStore && source.FStore;
    // Pixels in a temporary file stay there, which spares a copy that needs
    // memory and time; pixels in memory come within this bitmap's threshold.
    if (source.FLocation == qkFile)
        return true;
    return source.FLocation == qkMemory && rowLength * source.FHeight <= FMemoryThreshold;
}

// A store's rows go into the store this bitmap's holders see; without
// one, the source's store becomes this bitmap's. Pixels of a format a
// TBitmap store keeps no image of come as they are, and this bitmap leaves
// its store, as Allocate would send it elsewhere.
void TQkBitmap::TakeStorageOf(TQkBitmap& source)
{
    FDirty = true;
    const int32_t paletteColors = source.FPalette.empty() ? 256 : source.FPaletteColors;
    if (FStore && source.FStore)
        SwapStoreWith(source);
    else
        source.TransferStorageTo(*this);
    FPaletteColors = paletteColors;
}

// The TBitmap this bitmap's holders see stays the same object and receives
// the source store's rows; the source's TBitmap, left with the old rows,
// goes with the rest of the source's storage. The rows keep their
// addresses, so the source's row pointers serve this bitmap. A source that
// filled this bitmap's own store in place hands over only what it knows of
// the rows: size, format, palette and alpha channel.
void TQkBitmap::SwapStoreWith(TQkBitmap& source)
{
    if (source.FStore != FStore)
        FStore->SwapPixels(*source.FStore);
    std::swap(FStore, source.FStore);
    std::swap(FOwnedStore, source.FOwnedStore);
    std::swap(FTBitmapNotOwned, source.FTBitmapNotOwned);
    source.TransferStorageTo(*this);
}

// Takes size and format and copies the pixels; `whole` also takes the row
// alignment, the full flag and frees the alpha channel first. False when
// this storage refuses the source's format, or finds no room for the copy,
// which leaves the bitmap empty.
bool TQkBitmap::AssignFrom(TQkBitmap& source, bool whole)
{
    source.CatchUpWithStore();
    CatchUpWithStore();
    const bool full = whole && source.FFull;
    // A TBitmap has no rows for some formats: the copy is refused up front
    // and the bitmap stays as it was, unless it may go elsewhere.
    if (!source.IsEmpty() && FLocation == qkTBitmap && QkTBitmapKeptFormat(source.FPixelFormat) == qkNone) {
        if (!tBitmapFallback_)
            return false;
        FreeImage(whole);
        FLocation = qkFile;
    }
    if (FLocation == qkTBitmap) {
        if (source.IsEmpty())
            return true;
        // The TBitmap stays the same object, its rows another picture.
        FWidth = source.FWidth;
        FHeight = source.FHeight;
        if (whole)
            FRowAlign = source.FRowAlign;
        // 16-bit gray is kept as 8-bit gray: the copy takes the high bytes.
        FPixelFormat = QkTBitmapKeptFormat(source.FPixelFormat);
        if (!AllocateTBitmapStore(true)) {
            FreeImage(whole);
            return false;
        }
    } else {
        // An open file is kept for the copy, which overwrites every row.
        std::unique_ptr<TQkFileBuffer> file;
        if (FLocation == qkFile && FFileBuffer && FFileBuffer->IsOpen()) {
            ReleaseFileViews();
            file = std::move(FFileBuffer);
        }
        const int64_t capacity = FFileCapacity;
        FreeImage(whole);
        FFileBuffer = std::move(file);
        FFileCapacity = FFileBuffer ? capacity : 0;
        FWidth = source.FWidth;
        FHeight = source.FHeight;
        FPixelFormat = source.FPixelFormat;
        if (whole)
            FRowAlign = source.FRowAlign;
        const bool allocated = AllocatePixels();
        if (FLocation != qkFile && FFileBuffer)
            FFileBuffer->Close();
        if (!allocated) {
            FWidth = 0;
            FHeight = 0;
            FRowLen = 0;
            return false;
        }
    }
    FFull = full;
    CopyPixelsFrom(source);
    return true;
}

void TQkBitmap::CopyPixelsFrom(TQkBitmap& source)
{
    if (IsEmpty() || source.IsEmpty())
        return;
    const bool sameLayout = FRowLen == source.FRowLen && FHeight == source.FHeight;
    if (FLocation == qkFile && source.FLocation == qkFile && sameLayout && FFileBuffer && source.FFileBuffer) {
        source.ReleaseFileViews();
        ReleaseFileViews();
        source.FFileBuffer->CopyTo(*FFileBuffer, static_cast<int64_t>(FRowLen) * FHeight, 0);
        return;
    }
    CopyRowsFrom(source);
}

void TQkBitmap::CopyPaletteTo(TObject* destination)
{
    auto* other = dynamic_cast<TQkBitmap*>(destination);
    if (!other || other == this)
        return;
    other->FPalette.clear();
    other->FPaletteColors = 256;
    if (FPalette.empty())
        return;
    other->FPalette = FPalette;
    other->FPaletteColors = FPaletteColors;
    other->SyncPaletteToTBitmap();
}

TQkBitmap* TQkBitmap::GetAlphaChannel()
{
    CatchUpWithStore();
    if (FIsAlphaChannel)
        return nullptr;
    if (!FAlphaChannel)
        FAlphaChannel = CreateAlphaChannel(FWidth, FHeight, FLocation);
    return FAlphaChannel.get();
}

void TQkBitmap::AttachAlphaChannel(std::unique_ptr<TQkBitmap> other)
{
    if (FIsAlphaChannel || !other)
        return;
    other->FIsAlphaChannel = true;
    other->FAlphaChannel.reset();
    FAlphaChannel = std::move(other);
}

void TQkBitmap::RemoveAlphaChannel(bool merge, TColor background)
{
    CatchUpWithStore();
    if (FIsAlphaChannel || !FAlphaChannel)
        return;
    if (merge && FPixelFormat == qk24RGB) {
        const TRGBPixel bg = ColorToRGBPixel(background);
        const uint8_t channels[3] = {bg.b, bg.g, bg.r};
        for (int32_t y = 0; y < FHeight; ++y) {
            // The alpha row is copied: both bitmaps may be file-stored.
            std::vector<uint8_t> alpha(FAlphaChannel->GetScanline(y), FAlphaChannel->GetScanline(y) + FWidth);
            uint8_t* row = GetScanline(y);
            for (int32_t x = 0; x < FWidth; ++x)
                for (int32_t c = 0; c < 3; ++c)
                    row[3 * x + c] = BlendLevel(channels[c], row[3 * x + c], alpha[x]);
        }
    }
    FAlphaChannel.reset();
}

uint8_t TQkBitmap::GetAlpha(int32_t x, int32_t y)
{
    TQkBitmap* channel = FIsAlphaChannel ? this : GetAlphaChannel();
    const uint8_t* row = channel->GetScanline(y);
    return row ? row[x] : 255;
}

void TQkBitmap::SetAlpha(int32_t x, int32_t y, uint8_t value)
{
    TQkBitmap* channel = FIsAlphaChannel ? this : GetAlphaChannel();
    uint8_t* row = channel->GetScanline(y);
    if (!row)
        return;
    row[x] = value;
    if (value < 255) {
        channel->FFull = false;
        FFull = false;
    }
}
