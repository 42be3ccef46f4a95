#pragma once
// TQkBitmap: the imaging library's one bitmap class. Rows are numbered from
// the top. The pixels live in one of three places: memory (one 64-byte
// aligned block stored bottom-up, or, when no single block can be had, row
// blocks stored top-down), a temporary file mapped one row at a time, or a
// platform TBitmap (the store the drawing code and the converter's preview
// read). Every pixel block starts zero-filled; an alpha channel is opaque
// from the start, each row made so when it is first handed out.

#include "imaging/core/bitmap/QkBaseBitmap.h"
#include "imaging/core/bitmap/QkPixelBlock.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TBitmap;
class TCanvas;
class TQkFileBuffer;
class TQkMask;
class TQkPendingRows;
struct TQkRowRenderJob;

// The per-format tables: bits per pixel and channels.
int32_t QkBitCount(TQkPixelFormat format);
int32_t QkChannelCount(TQkPixelFormat format);
// Bytes of one pixel; 0 for qk1g and qkNone.
int32_t QkBytesPerPixel(TQkPixelFormat format);

// The format a TBitmap store keeps an image of `format` in when the image
// is copied or moved there: the format itself, qk8g for qk16g (the high
// bytes), qkNone for the formats a TBitmap has no rows for.
TQkPixelFormat QkTBitmapKeptFormat(TQkPixelFormat format);
// Why a TBitmap store keeps no image of `format`, in the words the caller
// reports; empty for the formats it keeps.
std::string QkTBitmapRefusal(TQkPixelFormat format);

// How many temporary files bitmaps have opened for their pixels so far.
int64_t QkBitmapFilesOpened();

// How the renderer adjusts a bitmap's pixels when it draws them.
struct TQkRenderAdjustments {
    std::array<int32_t, 4> ChannelOffset{}; // red, green, blue, and one no operation reads
    bool ChannelOffsetEnabled = false;
    int32_t Contrast = 0;
    bool operator==(const TQkRenderAdjustments&) const = default;
};

class TQkBitmap : public TQkBaseBitmap {
public:
    TQkBitmap();
    TQkBitmap(int32_t width, int32_t height, TQkPixelFormat format);
    ~TQkBitmap() override;

    // An alpha channel: qk8g, every value 255; qkTBitmap becomes qkMemory.
    // Its rows take memory only once they are asked for.
    static std::unique_ptr<TQkBitmap> CreateAlphaChannel(int32_t width, int32_t height, TQkLocation location);

    // ---- The base interface ----
    uint8_t* GetScanline(int32_t row) override;
    int32_t GetBitCount() override;
    int32_t GetHeight() override;
    int32_t GetWidth() override;
    TQkPixelFormat GetPixelFormat() override;
    int32_t GetRowLen() override;
    TRGBPixel* GetPalette() override;
    void GetPaletteColor(int32_t index, TRGBPixel& color) override;
    void SetPaletteColor(int32_t index, const TRGBPixel& color) override;
    int32_t GetPaletteLength() override;
    // A TBitmap store allocates only the formats it holds as they are (16-bit
    // gray reaches it by a copy alone, as 8-bit gray): any other is refused,
    // the image as it was, unless PlaceForTakeOverBy let it go elsewhere.
    // The same size and format keep the rows as they are, or with
    // ClearsKeptRows every pixel 0, as new rows start.
    bool Allocate(int32_t width, int32_t height, TQkPixelFormat format) override;
    // From a TQkBitmap or a platform TBitmap; other classes are ignored. A
    // TQkBitmap whose copy cannot be had whole, alpha channel included,
    // leaves this bitmap empty.
    void Assign(TObject* source) override;
    void CopyPaletteTo(TObject* destination) override;

    int32_t GetChannelCount();
    TQkLocation Location() const { return FLocation; }
    bool IsEmpty() const { return FWidth == 0 || FHeight == 0 || FRowLen == 0 || FBitCount == 0; }

    // ---- Storage ----
    // Why copying or moving an image of `format` into this storage is
    // refused, the bitmap staying as it was; empty when it is kept.
    std::string CopyRefusal(TQkPixelFormat format) const;
    // Makes this empty bitmap a picture to be filled and then taken over by
    // `target`: it is kept where TakeOver copies nothing, but a format that
    // place cannot hold is allocated in memory or a file instead of being
    // refused, so that whoever fills it gets the format asked; the taking
    // over then keeps, narrows or refuses it.
    void PlaceForTakeOverBy(const TQkBitmap& target);
    // The same for a picture that may fill `target`'s TBitmap store in
    // place, for a caller that has the target to itself until the taking
    // over: a format the store holds is allocated in the store the target
    // has at that moment, whose old pixels (and the target's alpha channel)
    // go only once the picture passed every refusal, so that no second
    // picture takes memory beside the target; any other is allocated apart,
    // leaving the store as it was. The store stays the target's.
    void PlaceInStoreOf(TQkBitmap& target);
    // Whether this bitmap's pixels lie in `other`'s TBitmap store.
    bool SharesStoreWith(const TQkBitmap& other) const { return FStore != nullptr && FStore == other.FStore; }
    // Whether Allocate gives every format as asked (never a refusal for the
    // format).
    bool AllocatesEveryFormat() const { return FLocation != qkTBitmap || tBitmapFallback_; }
    [[nodiscard]] bool AllocatePixels();
    // Releases every pixel store and resets the size; format and location stay.
    void FreeImage(bool freeAlpha);
    // A TBitmap store that keeps no image of the format (CopyRefusal), or a
    // place that finds no room for the image, leaves the bitmap where it is.
    void SetLocation(TQkLocation location);
    int32_t RowAlign() const { return FRowAlign; }
    // Rows that find no room at the new alignment keep theirs.
    void SetRowAlign(int32_t bits);
    // Hands the whole storage to `other`; this bitmap is left empty.
    void TransferStorageTo(TQkBitmap& other);
    // A row that stays valid until released (file storage maps it apart).
    uint8_t* GetScanlineView(int32_t row);
    void ReleaseScanlineView(int32_t row);
    void ReleaseFileViews();
    // Where row 0 lies and the step from a row to the next, when the rows
    // lie in one block of memory and none waits for its first contents, or
    // in a temporary file mapped into memory whole (its row views are
    // released first), so that every row can be reached at once without
    // copies; false otherwise.
    bool RowsInOneBlock(uint8_t*& firstRow, int64_t& rowStep);

    int64_t MemoryThreshold() const { return FMemoryThreshold; }
    void SetMemoryThreshold(int64_t bytes) { FMemoryThreshold = bytes; }
    bool Full() const { return FFull; }
    void SetFull(bool value) { FFull = value; }
    bool Dirty() const { return FDirty; }
    // Set by a load while its reader fills this bitmap, so that a reader
    // that fills only part of the rows Allocate kept leaves no row of the
    // picture before.
    bool ClearsKeptRows() const { return clearsKeptRows_; }
    void SetClearsKeptRows(bool value) { clearsKeptRows_ = value; }
    // Grows whenever the bitmap is given a new picture or loses the one it
    // had: its rows allocated (also when they are kept at the same size, to
    // be overwritten), copied in, wrapped, taken over or handed on, freed,
    // or changed in size, format or place by whoever holds its TBitmap
    // store; so that a caller can tell whether anything replaced the
    // picture it saw.
    uint64_t PictureChanges()
    {
        CatchUpWithStore();
        return pictureChanges_;
    }
    bool IsAlphaChannel() const { return FIsAlphaChannel; }
    uint8_t BilevelMethod() const { return FBilevelMethod; }
    void SetBilevelMethod(uint8_t value) { FBilevelMethod = value; }
    int32_t PaletteColors() const { return FPaletteColors; }
    void SetPaletteColors(int32_t value) { FPaletteColors = value; }
    // The file behind qkFile storage, for whole-image transfers.
    TQkFileBuffer* FileBuffer() { return FFileBuffer.get(); }

    // ---- Platform TBitmap bridge ----
    void CopyFromTBitmap(TBitmap& bitmap);
    void EncapsulateTBitmap(TBitmap* bitmap, bool freeFirst);
    // Moves the pixels into a TBitmap store; nullptr, the image left where it
    // is, when the format has none, and when the bitmap has no store (no
    // pixels), unless it was placed to be taken over (PlaceForTakeOverBy):
    // then it gets an empty store of its own to hand out.
    TBitmap* GetVclBitmap();
    TCanvas* GetCanvas();
    void SyncFromTBitmap();
    void BuildRowPointerCache();
    void FreeRowPointerCache();
    void SyncPaletteToTBitmap();
    // The platform canvas keeps no world transform: nothing to reset.
    void ApplyOriginTransform() {}
    bool TBitmapNotOwned() const { return FTBitmapNotOwned; }
    void SetTBitmapNotOwned(bool value) { FTBitmapNotOwned = value; }

    // ---- Pixel access (no range checks) ----
    uint8_t GetPixel8(int32_t x, int32_t y);
    void SetPixel8(int32_t x, int32_t y, uint8_t value);
    uint16_t GetPixel16(int32_t x, int32_t y);
    void SetPixel16(int32_t x, int32_t y, uint16_t value);
    float GetPixel32f(int32_t x, int32_t y);
    void SetPixel32f(int32_t x, int32_t y, float value);
    uint32_t GetPixelCMYK(int32_t x, int32_t y);
    void SetPixelCMYK(int32_t x, int32_t y, uint32_t value);
    TRGBPixel GetPixel24(int32_t x, int32_t y);
    void SetPixel24(int32_t x, int32_t y, const TRGBPixel& value);
    TRGB48Pixel GetPixel48(int32_t x, int32_t y);
    void SetPixel48(int32_t x, int32_t y, const TRGB48Pixel& value);
    TRGBPixel* GetRGBPixelAddress(int32_t x, int32_t y);
    TRGBPixel GetPixelRGB(int32_t x, int32_t y);

    // ---- Editing ----
    void Fill(double value);
    // The value Fill and FillRect take to paint `color` on this bitmap: the
    // nearest palette entry on qk8p, the gray level on the gray formats
    // (qk1g the nearer of black and white, qk32f as a fraction of 1), the
    // colour itself on the colour formats.
    double ColorFillValue(TColor color);
    // Inclusive corners, clipped; the value is truncated as Fill truncates it
    // (qk32f stores the value itself).
    void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double value);
    // Pixels that find no room at the new size keep the old one.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    // Alignment 0 left/top, 1 centre, 2 right/bottom.
    void Resize(int32_t newWidth, int32_t newHeight, double background, int32_t alpha, uint8_t horizontalAlign,
                uint8_t verticalAlign);
    void MoveRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx, int32_t dy, double background, bool fill);
    void CopyRectTo(TQkBitmap& destination, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t width,
                    int32_t height);
    void MergeAlphaRectTo(TQkBitmap& destination, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t width,
                          int32_t height);
    void UpdateFullAlphaFlag();
    bool IsAllZero();
    bool IsGrayScale();
    void CopyFromDibbitmap(TQkDibbitmap* dib);

    // ---- Copies and the alpha channel ----
    // Size, format, pixels and palette; keeps this bitmap's alpha channel,
    // row alignment and bilevel method. False when the copy found no room
    // (or a store that refuses the format), the bitmap left empty.
    [[nodiscard]] bool AssignImage(TQkBitmap& source);
    // Assign and AssignImage for a source that is not needed afterwards:
    // when both bitmaps keep their pixels in memory the source's block is
    // taken over instead of copied, when both keep them in TBitmap stores
    // this bitmap's store receives the source store's rows (or keeps them,
    // when the source filled it in place), and the source is left empty (it
    // keeps its own alpha channel in TakeOverImage). Where the pixels are
    // copied instead, the copy may find no room: false then, both bitmaps
    // as they were.
    [[nodiscard]] bool TakeOver(TQkBitmap& source);
    [[nodiscard]] bool TakeOverImage(TQkBitmap& source);
    // Makes `source`, a picture this bitmap is to take over, one whose
    // storage it takes as it is: where it would be copied, the copy is made
    // now, laid out as this bitmap's (rows aligned as TakeOver, when
    // `whole`, or as TakeOverImage take them), and replaces the source's
    // pixels. TakeOver or TakeOverImage then copies nothing and cannot fail,
    // so that a caller can do what must come first (an undo copy) once the
    // copy was had. False, both as they were, when it finds no room.
    [[nodiscard]] bool ReadyToTakeOver(TQkBitmap& source, bool whole);
    // Where a bitmap built to be taken over by this one keeps its pixels, so
    // that TakeOver copies none.
    TQkLocation TakeOverLocation() const { return FLocation == qkTBitmap ? qkTBitmap : qkMemory; }
    // nullptr for a bitmap that is itself an alpha channel.
    TQkBitmap* GetAlphaChannel();
    bool HasAlphaChannel() const { return FAlphaChannel != nullptr; }
    // Takes `other` as the alpha channel; the one it replaces is freed.
    void AttachAlphaChannel(std::unique_ptr<TQkBitmap> other);
    // Hands the alpha channel over (nullptr when there is none); the bitmap
    // is left without one.
    std::unique_ptr<TQkBitmap> DetachAlphaChannel() { return std::move(FAlphaChannel); }
    void RemoveAlphaChannel(bool merge, TColor background);
    uint8_t GetAlpha(int32_t x, int32_t y);
    void SetAlpha(int32_t x, int32_t y, uint8_t value);

    // ---- Pixel-format conversion ----
    // Fills this bitmap from a source of the same size in another format.
    // Pairs that go through 24-bit RGB convert `source` itself to qk24RGB
    // first, so callers must expect it to change format. False, this
    // bitmap as it was, when the sizes differ, the pixels live in a
    // TBitmap, or that step or the copy of the alpha channel finds no room.
    [[nodiscard]] bool CopyAndConvertFormat(TQkBitmap& source);
    // Converts in place; false (image unchanged) when the new pixels cannot
    // be allocated, the format is not a real one or a TBitmap store does not
    // hold it as it is.
    [[nodiscard]] bool ConvertToPixelFormat(TQkPixelFormat format);
    [[nodiscard]] bool SetPixelFormat(TQkPixelFormat format);

    // ---- Selection exchange ----
    // A 1-bit mask gives qk1g, an 8-bit one qk8g; no mask fills with 255.
    void CopyFromMask(const TQkMask* mask);
    // qk1g and qk8g copy their rows, qk24RGB gives the gray levels; other
    // formats leave the mask alone.
    void CopyToMask(TQkMask& mask);
    // The values of qk16g that map to black and white in 24-bit RGB; equal
    // values mean the high byte is taken.
    double RangeMin() const { return FRangeMin; }
    double RangeMax() const { return FRangeMax; }
    void SetRange(double low, double high)
    {
        FRangeMin = low;
        FRangeMax = high;
    }
    TQkRenderAdjustments& RenderAdjustments() { return FRenderAdjustments; }
    // The palette becomes `entries`, of any length (a TBitmap store too).
    void AssignPalette(std::vector<TRGBPixel> entries);

    // ---- Row renderers ----
    // Draw this bitmap's pixels into the job's destination area, one plain
    // and one blending member per source format.
    virtual void RenderRows24RGB(const TQkRowRenderJob& job);
    virtual void RenderRows24RGBAlpha(const TQkRowRenderJob& job);
    virtual void RenderRows32RGB(const TQkRowRenderJob& job);
    virtual void RenderRows32RGBAlpha(const TQkRowRenderJob& job);
    virtual void RenderRows1g(const TQkRowRenderJob& job);
    virtual void RenderRows1gAlpha(const TQkRowRenderJob& job);
    virtual void RenderRows8g(const TQkRowRenderJob& job);
    virtual void RenderRows8gAlpha(const TQkRowRenderJob& job);
    virtual void RenderRows8p(const TQkRowRenderJob& job);
    virtual void RenderRows8pAlpha(const TQkRowRenderJob& job);
    virtual void RenderRows16g(const TQkRowRenderJob& job);
    virtual void RenderRows16gAlpha(const TQkRowRenderJob& job);
    virtual void RenderRows32f(const TQkRowRenderJob& job);
    virtual void RenderRows32fAlpha(const TQkRowRenderJob& job);
    virtual void RenderRowsCMYK(const TQkRowRenderJob& job);
    virtual void RenderRowsCMYKAlpha(const TQkRowRenderJob& job);
    virtual void RenderRowsCIELab(const TQkRowRenderJob& job);
    virtual void RenderRowsCIELabAlpha(const TQkRowRenderJob& job);
    virtual void RenderRowsRGB48(const TQkRowRenderJob& job);
    virtual void RenderRowsRGB48Alpha(const TQkRowRenderJob& job);

private:
    struct TFileView {
        int32_t Row;
        uint8_t* Memory;
        uint8_t Access;
    };

    uint8_t* RowAddress(int32_t row);
    // Every byte of every row 0.
    void ClearRows();
    // Whoever holds the TBitmap behind a qkTBitmap bitmap may resize or
    // reformat it at any time, which moves its rows: size, format and row
    // addresses are read from it again before they are used.
    void CatchUpWithStore();
    bool StoreLayoutChanged() const;
    void SetFormatFields(TQkPixelFormat format);
    bool AllocateInMemory(int64_t size);
    bool AllocateRowBlocks();
    // Where memory cannot be had: a temporary file, unless the setting forbids it.
    bool FallBackToFile(int64_t size);
    bool OpenFile(int64_t size);
    // `forCopy`: the caller overwrites every row, and the memory test is skipped.
    // The format must be one the store holds as it is.
    bool AllocateTBitmapStore(bool forCopy);
    // Takes the store of the bitmap of PlaceInStoreOf, not owning it.
    void UseStoreOfOwner();
    uint8_t* MapFileRow(int32_t row);
    void ReleaseCurrentView();
    // Rows first .. first + count - 1 of a file-stored bitmap in one view;
    // nullptr in the other locations.
    uint8_t* MapFileRows(int32_t first, int32_t count, uint8_t access);
    void UnmapFileRows(const uint8_t* rows);
    void CopyRowsFrom(TQkBitmap& source);
    bool WriteRowsToFile(TQkBitmap& source, int32_t rows);
    void CopyPixelsFrom(TQkBitmap& source);
    // True when the pixels of `source` can become this bitmap's as they are:
    // rows as long as this bitmap would make them (with `rowAlign`), and
    // where this bitmap keeps pixels: both in TBitmap stores, else in a
    // temporary file or in memory under this bitmap's memory threshold (a
    // store that may let a format go elsewhere takes those of such a
    // format).
    bool CanTakeStorageOf(TQkBitmap& source, int32_t rowAlign) const;
    bool CopyLaidOutForThis(TQkBitmap& source, bool whole, TQkBitmap& copy) const;
    // The storage, size, format and palette of `source`; this bitmap's own
    // alpha channel goes, the caller decides what replaces it.
    void TakeStorageOf(TQkBitmap& source);
    void SwapStoreWith(TQkBitmap& source);
    bool AssignFrom(TQkBitmap& source, bool whole);
    // Assign's copy of another bitmap, alpha channel included; false, the
    // bitmap left empty, when it could not be had whole.
    bool CopyWhole(TQkBitmap& other);
    // A TBitmap store of its own where the bitmap has none.
    void MakeStoreIfNone();
    void CopyFromTBitmapIntoStore(TBitmap& bitmap);
    void CopyRowsFromTBitmap(const TBitmap& bitmap);
    void ExpandTBitmapIndices(const TBitmap& bitmap, int32_t bitsPerIndex);
    void ExpandTBitmapWords(const TBitmap& bitmap, TRGBPixel (*expand)(uint16_t));
    void ReadTBitmapPalette(const TBitmap& bitmap, int32_t count);
    void TakeStoreLayout();
    void ChangeSize(int32_t width, int32_t height);
    void ChangeSizeInPlace(int32_t width, int32_t height);
    void AlignBeforeShrink(int32_t newWidth, int32_t newHeight, double background, uint8_t horizontal,
                           uint8_t vertical);
    void AlignAfterGrow(int32_t oldWidth, int32_t oldHeight, double background, uint8_t horizontal, uint8_t vertical);
    void FitAlphaToSize();
    uint8_t* PixelAddress(int32_t x, int32_t y, int32_t bytes) { return GetScanline(y) + x * bytes; }
    // ConvertToPixelFormat in a TBitmap store: false, the image as it was,
    // for a format the store keeps no image of or a conversion that finds
    // no room.
    bool ConvertStoreFormat(TQkPixelFormat format);
    bool ConvertStorePixels(TQkPixelFormat format);
    // CopyAndConvertFormat from an image that must stay as it is: a step
    // through 24-bit RGB is taken in a copy. False when that copy cannot be
    // allocated.
    bool ConvertFromUnchanged(TQkBitmap& source);

    // Storage
    TQkPixelBlock FBlock;
    uint8_t* FBlockStart = nullptr;
    std::vector<TQkPixelBlock> FRowBlocks;
    int32_t FRowsPerBlock = 0;
    std::unique_ptr<TQkFileBuffer> FFileBuffer;
    int64_t FFileCapacity = 0; // bytes of the open file
    TFileView FCurrentView{-1, nullptr, 0};
    std::vector<TFileView> FViews;
    TBitmap* FStore = nullptr;
    std::unique_ptr<TBitmap> FOwnedStore;
    std::vector<uint8_t*> FRowPointerCache;
    // Rows of memory storage not given their first value yet.
    std::unique_ptr<TQkPendingRows> pendingRows_;

    std::vector<TRGBPixel> FPalette;
    std::unique_ptr<TQkBitmap> FAlphaChannel;
    bool FIsAlphaChannel = false;

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FBitCount = 0;
    int32_t FChannelCount = 0;
    int32_t FRowLen = 0;
    TQkPixelFormat FPixelFormat = qkNone;
    TQkLocation FLocation = qkFile;
    bool FFull = false;
    bool FTBitmapNotOwned = false;
    // A format the TBitmap store refuses goes to memory or a file instead.
    bool tBitmapFallback_ = false;
    // The bitmap whose store the formats it holds are allocated in
    // (PlaceInStoreOf).
    TQkBitmap* storeOwner_ = nullptr;
    int64_t FMemoryThreshold = 0;
    uint8_t FBilevelMethod = 1;
    int32_t FPaletteColors = 256;
    int32_t FRowAlign = 32;
    bool FDirty = true;
    uint64_t pictureChanges_ = 0;
    bool clearsKeptRows_ = false;
    double FRangeMin = 0;
    double FRangeMax = 0;
    TQkRenderAdjustments FRenderAdjustments;
};
