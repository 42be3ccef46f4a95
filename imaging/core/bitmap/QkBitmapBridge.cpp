// The bridge between TQkBitmap and the platform's TBitmap: copying one in,
// wrapping one as storage, handing the store out, and keeping size, format
// and palette in step while the pixels live in a TBitmap.

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/bitmap/QkPendingRows.h"
#include "imaging/core/bitmap/QkPixelBlock.h"
#include "imaging/core/bitmap/QkPixelBudget.h"
#include "imaging/core/dialogs/QkDialogBackgrounds.h"
#include "imaging/core/support/QkMemoryFailure.h"

#include "platform/core/ByteReader.h"
#include "platform/core/Exceptions.h"
#include "platform/gfx/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The format a TBitmap store is read as when the fields are re-read.
TQkPixelFormat StoreFormat(const TBitmap& store, bool isAlphaChannel)
{
    switch (store.PixelFormat()) {
    case pf1bit: return qk1g;
    case pf8bit: return isAlphaChannel || IsTBitmapGrayPalette(store) ? qk8g : qk8p;
    case pf32bit: return qk32RGB;
    default: return qk24RGB;
    }
}

// The format of a wrapped store, or `current` for the formats without one.
TQkPixelFormat WrappedFormat(const TBitmap& store, TQkPixelFormat current)
{
    switch (store.PixelFormat()) {
    case pf1bit: return qk1g;
    case pf24bit: return qk24RGB;
    case pf32bit: return qk32RGB;
    default: return current;
    }
}

bool IsMonochromePalette(const TBitmap& bitmap) { return bitmap.Palette() == TPalette::Monochrome(); }

// The format CopyFromTBitmap gives a copy of the bitmap's rows: a 1-bit
// bitmap of other colours than black and white, and 4 bits, take palette
// indexes; qkNone where the rows are the device's.
TQkPixelFormat CopiedTBitmapFormat(const TBitmap& bitmap)
{
    switch (bitmap.PixelFormat()) {
    case pf1bit: return IsMonochromePalette(bitmap) ? qk1g : qk8p;
    case pf4bit:
    case pf8bit: return qk8p;
    case pf15bit:
    case pf16bit:
    case pf24bit: return qk24RGB;
    case pf32bit: return qk32RGB;
    case pfDevice: return qkNone;
    }
    return qkNone;
}

TRGBPixel From555(uint16_t v)
{
    TRGBPixel pixel{};
    pixel.r = static_cast<uint8_t>(((v & 0x7C00) >> 10) << 3);
    pixel.g = static_cast<uint8_t>(((v & 0x03E0) >> 5) << 3);
    pixel.b = static_cast<uint8_t>((v & 0x1F) << 3);
    return pixel;
}

TRGBPixel From565(uint16_t v)
{
    TRGBPixel pixel{};
    pixel.r = static_cast<uint8_t>((v >> 11) << 3);
    pixel.g = static_cast<uint8_t>(((v >> 5) & 0x3F) << 2);
    pixel.b = static_cast<uint8_t>((v & 0x1F) << 3);
    return pixel;
}

// 4-, 15- and 16-bit rows have no TQkBitmap format: such a store becomes
// 24-bit so that its rows are what the bitmap reads.
void WidenUnreadableStore(TBitmap& store)
{
    const TPixelFormat format = store.PixelFormat();
    if (format == pf4bit || format == pf15bit || format == pf16bit)
        store.SetPixelFormat(pf24bit);
}

// The TBitmap format of rows of a format a store holds.
TPixelFormat StorePixelFormat(TQkPixelFormat format)
{
    switch (format) {
    case qk1g: return pf1bit;
    case qk8p:
    case qk8g: return pf8bit;
    case qk32RGB: return pf32bit;
    default: return pf24bit;
    }
}

} // namespace

TQkPixelFormat QkTBitmapKeptFormat(TQkPixelFormat format)
{
    switch (format) {
    case qk1g:
    case qk8p:
    case qk8g:
    case qk24RGB:
    case qk32RGB: return format;
    case qk16g: return qk8g;
    default: return qkNone;
    }
}

std::string QkTBitmapRefusal(TQkPixelFormat format)
{
    switch (format) {
    case qk32f:
        return "qk32f pixel format not allowed when Location=qkTBitmap Please set TBrelvixView.LegacyBitmap=false.";
    case qkCMYK:
        return "qkCMYK pixel format not allowed when Location=qkTBitmap. Please set TBrelvixView.LegacyBitmap=false.";
    case qkCIELab:
        return "qkCIELab pixel format not allowed when Location=qkTBitmap Please set TBrelvixView.LegacyBitmap=false.";
    case qkRGB48:
        return "qkRGB48 pixel format not allowed when Location=qkTBitmap Please set TBrelvixView.LegacyBitmap=false.";
    default: return QkTBitmapKeptFormat(format) == qkNone ? "No pixel format" : std::string();
    }
}

std::string TQkBitmap::CopyRefusal(TQkPixelFormat format) const
{
    return AllocatesEveryFormat() ? std::string() : QkTBitmapRefusal(format);
}

bool TQkBitmap::AllocateTBitmapStore(bool forCopy)
{
    if (QkTBitmapKeptFormat(FPixelFormat) != FPixelFormat || !WithinBitmapLimit(FWidth, FHeight))
        return false;
    SetFormatFields(FPixelFormat);
    // A store cannot go to a temporary file: pixels past the memory that
    // bitmaps may still take are refused as a shortage, as those of the
    // other stores are when no file takes them either.
    if (!forCopy && static_cast<int64_t>(FRowLen) * FHeight > PixelMemoryBudget() - PixelMemoryHeld()) {
        NoteShortage();
        return false;
    }
    // Only now, the picture past every refusal, do the pixels of the store
    // this one was placed in go.
    UseStoreOfOwner();
    MakeStoreIfNone();
    try {
        // A store keeps its memory for rows that fit in it, but a smaller
        // picture does not hold on to the memory of a larger one.
        if (!FStore->Empty() && int64_t(FStore->RowBytes()) * FStore->Height() > int64_t(FRowLen) * FHeight)
            FStore->FreeImage();
        // Every row is written next: zeroed for a new image, copied for a copy.
        FStore->ReshapeForOverwrite(FWidth, FHeight, StorePixelFormat(FPixelFormat));
    } catch (const std::bad_alloc&) {
        NoteShortage();
        return false;
    } catch (const EOutOfMemory&) {
        NoteShortage();
        return false;
    } catch (const Exception&) {
        return false;
    }
    if (FPixelFormat == qk8g)
        SetTBitmapGrayPalette(*FStore);
    // The rows lie bottom-up in one block, from the last row's start.
    uint8_t* block = FStore->ScanLine(FHeight - 1);
    const size_t size = static_cast<size_t>(FStore->RowBytes()) * FHeight;
    AdviseHugePages(block, size);
    // A copy overwrites every row; a new image starts black.
    if (!forCopy)
        std::memset(block, 0, size);
    BuildRowPointerCache();
    return true;
}

void TQkBitmap::BuildRowPointerCache()
{
    FRowPointerCache.clear();
    if (!FStore || FStore->Empty())
        return;
    const int32_t rows = std::min(FHeight, FStore->Height());
    FRowPointerCache.reserve(rows);
    for (int32_t y = 0; y < rows; ++y)
        FRowPointerCache.push_back(FStore->ScanLine(y));
}

void TQkBitmap::FreeRowPointerCache() { FRowPointerCache.clear(); }

void TQkBitmap::SyncPaletteToTBitmap()
{
    if (FLocation != qkTBitmap || !FStore || FPalette.empty() || FStore->BitCount() > 8)
        return;
    std::vector<TPaletteEntry> entries = FStore->Palette().Entries();
    const size_t count = std::min(entries.size(), FPalette.size());
    for (size_t i = 0; i < count; ++i)
        entries[i] = {FPalette[i].r, FPalette[i].g, FPalette[i].b, 0};
    FStore->SetPalette(TPalette(std::move(entries)));
}

void TQkBitmap::ReadTBitmapPalette(const TBitmap& bitmap, int32_t count)
{
    FPalette.assign(count, TRGBPixel{});
    const int32_t available = std::min<int32_t>(count, static_cast<int32_t>(bitmap.Palette().Count()));
    for (int32_t i = 0; i < available; ++i) {
        const TPaletteEntry& entry = bitmap.Palette().Entry(i);
        FPalette[i].r = entry.peRed;
        FPalette[i].g = entry.peGreen;
        FPalette[i].b = entry.peBlue;
    }
}

// An alpha channel that finds no room at the new size goes: the picture
// shows opaque, as it would with a new one.
void TQkBitmap::FitAlphaToSize()
{
    if (FAlphaChannel && (FAlphaChannel->FWidth != FWidth || FAlphaChannel->FHeight != FHeight) &&
        !FAlphaChannel->Allocate(FWidth, FHeight, qk8g))
        FAlphaChannel.reset();
}

void TQkBitmap::CatchUpWithStore()
{
    if (FLocation == qkTBitmap && FStore && StoreLayoutChanged())
        SyncFromTBitmap();
}

bool TQkBitmap::StoreLayoutChanged() const
{
    if (FStore->Width() != FWidth || FStore->Height() != FHeight || FStore->BitCount() != FBitCount)
        return true;
    return FHeight > 0 && (FRowPointerCache.empty() || FRowPointerCache[0] != FStore->ScanLine(0));
}

void TQkBitmap::SyncFromTBitmap()
{
    if (!FStore)
        return;
    WidenUnreadableStore(*FStore);
    const TQkPixelFormat format = StoreFormat(*FStore, FIsAlphaChannel);
    if (FStore->Width() != FWidth || FStore->Height() != FHeight || format != FPixelFormat) {
        FWidth = FStore->Width();
        FHeight = FStore->Height();
        SetFormatFields(format);
        FitAlphaToSize();
        BuildRowPointerCache();
    }
    // Rows that moved are another picture of the same layout.
    if (FHeight > 0 && (FRowPointerCache.empty() || FRowPointerCache[0] != FStore->ScanLine(0))) {
        ++pictureChanges_;
        BuildRowPointerCache();
    }
    if (FPixelFormat == qk8p)
        ReadTBitmapPalette(*FStore, static_cast<int32_t>(FStore->Palette().Count()));
}

void TQkBitmap::CopyFromTBitmap(TBitmap& bitmap)
{
    if (FLocation == qkTBitmap) {
        CopyFromTBitmapIntoStore(bitmap);
        return;
    }
    FFull = false;
    const TQkPixelFormat format = CopiedTBitmapFormat(bitmap);
    // Pixels that find no room leave the bitmap empty.
    if (format == qkNone || !Allocate(bitmap.Width(), bitmap.Height(), format))
        return;
    switch (bitmap.PixelFormat()) {
    case pf1bit:
        if (format == qk1g) {
            CopyRowsFromTBitmap(bitmap);
        } else {
            ReadTBitmapPalette(bitmap, 2);
            ExpandTBitmapIndices(bitmap, 1);
        }
        break;
    case pf4bit:
        ReadTBitmapPalette(bitmap, 16);
        ExpandTBitmapIndices(bitmap, 4);
        break;
    case pf8bit:
        ReadTBitmapPalette(bitmap, 256);
        CopyRowsFromTBitmap(bitmap);
        break;
    case pf15bit:
    case pf16bit: ExpandTBitmapWords(bitmap, bitmap.PixelFormat() == pf15bit ? From555 : From565); break;
    case pf24bit:
    case pf32bit: CopyRowsFromTBitmap(bitmap); break;
    case pfDevice: break;
    }
}

void TQkBitmap::CopyRowsFromTBitmap(const TBitmap& bitmap)
{
    if (IsEmpty())
        return;
    TQkAccessGuard writing(*this, qkaWrite);
    const int32_t length = std::min(FRowLen, bitmap.RowBytes());
    for (int32_t y = 0; y < FHeight; ++y)
        std::memcpy(GetScanline(y), bitmap.ScanLine(y), length);
}

void TQkBitmap::ExpandTBitmapIndices(const TBitmap& bitmap, int32_t bitsPerIndex)
{
    if (IsEmpty())
        return;
    TQkAccessGuard writing(*this, qkaWrite);
    const int32_t perByte = 8 / bitsPerIndex;
    const int32_t mask = (1 << bitsPerIndex) - 1;
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* from = bitmap.ScanLine(y);
        uint8_t* to = GetScanline(y);
        for (int32_t x = 0; x < FWidth; ++x) {
            const int32_t shift = 8 - bitsPerIndex * (x % perByte + 1);
            to[x] = static_cast<uint8_t>((from[x / perByte] >> shift) & mask);
        }
    }
}

void TQkBitmap::ExpandTBitmapWords(const TBitmap& bitmap, TRGBPixel (*expand)(uint16_t))
{
    if (IsEmpty())
        return;
    TQkAccessGuard writing(*this, qkaWrite);
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* from = bitmap.ScanLine(y);
        auto* to = reinterpret_cast<TRGBPixel*>(GetScanline(y));
        for (int32_t x = 0; x < FWidth; ++x)
            to[x] = expand(LoadLe16(from + 2 * x));
    }
}

void TQkBitmap::TakeStoreLayout()
{
    WidenUnreadableStore(*FStore);
    FWidth = FStore->Width();
    FHeight = FStore->Height();
    const TQkPixelFormat wrapped = WrappedFormat(*FStore, FPixelFormat);
    // Rows are read at the format's length, so it must be the store's.
    SetFormatFields(QkBitCount(wrapped) == FStore->BitCount() ? wrapped : StoreFormat(*FStore, FIsAlphaChannel));
    BuildRowPointerCache();
}

void TQkBitmap::MakeStoreIfNone()
{
    if (FStore)
        return;
    FOwnedStore = std::make_unique<TBitmap>();
    FStore = FOwnedStore.get();
    FTBitmapNotOwned = false;
}

void TQkBitmap::CopyFromTBitmapIntoStore(TBitmap& bitmap)
{
    MakeStoreIfNone();
    const TPixelFormat format = bitmap.PixelFormat();
    if (format != pf1bit && format != pf24bit && format != pf32bit)
        bitmap.SetPixelFormat(pf24bit);
    CopyTBitmap(bitmap, *FStore);
    TakeStoreLayout();
    FitAlphaToSize();
    FFull = false;
}

void TQkBitmap::EncapsulateTBitmap(TBitmap* bitmap, bool freeFirst)
{
    if (freeFirst)
        FreeImage(true);
    if (!bitmap)
        return;
    if (bitmap == FStore && bitmap->Width() == FWidth && bitmap->Height() == FHeight) {
        const TPixelFormat format = bitmap->PixelFormat();
        const TQkPixelFormat same = format == pf1bit ? qk1g : format == pf4bit || format == pf8bit ? qk8p : qk24RGB;
        if (same == FPixelFormat)
            return;
    }
    // Whatever held the pixels before gives way to the caller's bitmap.
    ReleaseFileViews();
    if (FFileBuffer)
        FFileBuffer->Close();
    FBlock.Reset();
    FBlockStart = nullptr;
    FRowBlocks.clear();
    pendingRows_.reset();
    FTBitmapNotOwned = FOwnedStore.get() != bitmap;
    if (FTBitmapNotOwned)
        FOwnedStore.reset();
    FStore = bitmap;
    FLocation = qkTBitmap;
    TakeStoreLayout();
}

TBitmap* TQkBitmap::GetVclBitmap()
{
    SetLocation(qkTBitmap);
    ApplyOriginTransform();
    if (FLocation != qkTBitmap)
        return nullptr;
    // A load's picture hands its reader a store to size and draw on, as
    // the image's would be.
    if (tBitmapFallback_)
        MakeStoreIfNone();
    return FStore;
}

TCanvas* TQkBitmap::GetCanvas()
{
    TBitmap* store = GetVclBitmap();
    return store != nullptr ? store->Canvas() : nullptr;
}
