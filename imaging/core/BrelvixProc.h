#pragma once
// TBrelvixProc: the non-visual image-processing component. It works on one
// TQkBitmap, its work bitmap, which it owns, takes from an attached image
// view, wraps around the picture of an attached TImage or borrows from the
// caller (AttachBitmap). Every operation checks
// the bitmap, makes its result, saves an undo entry with its caption when
// AutoUndo is on, puts the result in place, tells whatever is attached and
// ends with DoFinishWork. An operation that cannot be done (no image, a
// result past the bitmap size limit or without storage, an undo copy without
// storage, a non-finite angle) returns false, says why in LastError and
// leaves the image and its alpha channel as they were, and the undo list
// but for the entries its limit pushed out; one with nothing to do returns
// true. An undo or redo that cannot be made leaves the image and sets
// LastError.

#include "imaging/core/QkAttachment.h"
#include "imaging/core/QkView.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/dialogs/QkIPDialogParams.h"
#include "imaging/core/dialogs/QkWordTable.h"

#include "platform/core/Components.h"
#include "platform/core/Set.h"
#include "platform/core/Streams.h"
#include "platform/gfx/Font.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TForm;
class TImage;

enum TQkUndoSource : uint8_t {
    qkuUnknown,
    qkuImage, // a copy of the work bitmap
    qkuSelection, // the view's selection
    qkuObject, // the vector objects
    qkuLayer, // the layers without images
    qkuFullLayer, // the layers with the current layer's image
    qkuObjectsAndLayers, // layers and vector objects together
};

enum TPRPreviewsParam : uint8_t { prppDefaultLockPreview, prppShowResetButton, prppHardReset, prppResetSelectedTab };
using TPRPreviewsParams = TSet<TPRPreviewsParam>;

// The pixel formats an operation accepts; empty accepts every format.
using TQkPixelFormatSet = TSet<TQkPixelFormat>;

// What a selection-aware operation works on: the work bitmap itself, or,
// when a selection mask is set, a copy of the mask's bounding box that
// EndRegionOperation copies back through the mask.
struct TQkRegionWork {
    // Right and bottom exclusive, in the target's coordinates.
    TRect Rect;
    TQkMask* Mask = nullptr;
    TQkBitmap* Target = nullptr;
    std::unique_ptr<TQkBitmap> OwnedTarget;
};

using TQkSaveUndoEvent = std::function<void(TObject* sender, TQkUndoSource source)>;
using TQkPreviewEvent = std::function<void(TObject* sender, TForm* previewForm)>;

class TBrelvixProc : public TComponent {
public:
    explicit TBrelvixProc(TComponent* owner);
    ~TBrelvixProc() override;

    // ---- Attachment ----
    // Works on the caller's bitmap (which the caller keeps); nullptr with a
    // view attached changes nothing.
    void AttachBitmap(TQkBitmap* bitmap);
    TQkBitmap* Bitmap() const { return FAttachment.Bitmap(); }
    TQkView* AttachedBrelvix() const { return FAttachment.View(); }
    void SetAttachedBrelvix(TQkView* view);
    // Works on the bitmap of the control's picture; nullptr lets an attached
    // control go for an empty bitmap of the component's own.
    TImage* AttachedTImage() const { return FAttachment.Image(); }
    void SetAttachedTImage(TImage* image);
    TColor Background() const;
    void SetBackground(TColor value);

    // ---- Published settings ----
    bool AutoUndo() const { return FAutoUndo; }
    void SetAutoUndo(bool value) { FAutoUndo = value; }
    // The most entries each stack keeps; negative counts as 0.
    int32_t UndoLimit() const { return FUndoLimit; }
    void SetUndoLimit(int32_t value) { FUndoLimit = value; }
    bool AutoConvertFormat() const { return FAutoConvertFormat; }
    void SetAutoConvertFormat(bool value) { FAutoConvertFormat = value; }
    TMsgLanguage MsgLanguage() const { return FMsgLanguage; }
    void SetMsgLanguage(TMsgLanguage value) { FMsgLanguage = value; }
    TPRPreviewsParams PreviewsParams() const { return FPreviewsParams; }
    void SetPreviewsParams(TPRPreviewsParams value) { FPreviewsParams = value; }
    TFont* PreviewFont() const { return FPreviewFont.get(); }
    void SetPreviewFont(TFont* value);
    // Where image copies of undo entries are stored (qkFile at creation).
    TQkLocation UndoLocation() const { return FUndoLocation; }
    void SetUndoLocation(TQkLocation value) { FUndoLocation = value; }

    TQkProgressEvent OnProgress;
    TNotifyEvent OnFinishWork;
    TQkSaveUndoEvent OnSaveUndo;
    TQkPreviewEvent OnPreview;

    // ---- Operations ----
    // Why the last operation that returned false could not be done.
    const std::string& LastError() const { return FLastError; }
    // -1 keeps the aspect ratio, 0 the current size (see ResampleTargetSize).
    bool Resample(int32_t newWidth, int32_t newHeight, TResampleFilter filter);
    // Fills `destination` at the new size; the work bitmap is unchanged, and
    // so is the destination when this fails.
    bool ResampleTo(TQkBitmap& destination, int32_t newWidth, int32_t newHeight, TResampleFilter filter);
    // Positive angles turn counter-clockwise; a background of -1 is Background().
    bool Rotate(double angle, bool antialias, uint8_t mode, TColor background);
    // Changes the canvas size keeping the pixels, the new area Background();
    // alignment 0 left or top, 1 centre, 2 right or bottom; a fillAlpha below
    // 255 adds an alpha channel.
    bool ImageResize(int32_t newWidth, int32_t newHeight, uint8_t horizAlign, uint8_t vertAlign, int32_t fillAlpha);
    // Of the selection, or of the whole image; colours are packed
    // red << 16 | green << 8 | blue. Operations given a colour paint it as
    // TQkBitmap::ColorFillValue does: on a palette image the nearest entry.
    bool ConvertToGray();
    bool Fill(uint32_t colour);
    // The whole image takes Background(), whatever the selection.
    bool Clear();
    // Below 3 colours a black-and-white qk1g image (threshold at the average
    // gray, or ordered dither); up to 1024 a qk24RGB image of at most that
    // many colours; above 1024 nothing changes.
    bool ConvertTo(int32_t colours, bool useThreshold);
    // As ConvertTo, and fills `palette` with the colours used: black and
    // white below 3 colours, the quantizer's `colours` entries up to 1024.
    // Nothing at all happens for 0 colours.
    bool ConvertToPalette(int32_t colours, std::span<TRGBPixel> palette, bool useThreshold);
    // Keeps the inclusive rectangle; what lies beyond the image comes out
    // as Background() with alpha 0. A rectangle without a pixel is refused.
    bool Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool CropToRect(const TRect& rect);
    // Crops to the pixels whose alpha is not 0, without an undo entry; an
    // image with no such pixel stays as it is.
    bool CropTransparentBorders();
    TIPDialogParams* IPDialogParams() const { return FIPDialogParams.get(); }

    // ---- Services of the operations ----
    bool PrepareBitmap(TQkPixelFormatSet allowed);
    bool PrepareFormat(TQkPixelFormatSet allowed);
    void NotifyImageChanged();
    // The rectangle to work on (right and bottom exclusive), the selection
    // mask and polygon; true when an image view with a selection is attached.
    virtual bool GetWorkRegion(TRect& rect, TQkMask*& mask, const TPoint*& polygon, int32_t& polygonCount);
    // OnProgress with 100, then OnFinishWork.
    virtual void DoFinishWork();
    // Converts the bitmap to a format `allowed` holds in a copy, finds the
    // target, then saves the undo entry of the image as it was and puts the
    // converted copy in place; false (LastError set, image and undo list
    // unchanged) when the bitmap cannot be converted or the selection's copy
    // cannot be made.
    bool BeginRegionOperation(TQkPixelFormatSet allowed, const std::string& caption, TQkRegionWork& work);
    // Copies a selection's target back through the mask, then notifies.
    void EndRegionOperation(TQkRegionWork& work);

    // ---- Undo and redo (positions count from the newest entry) ----
    virtual bool HasUndo() const { return !FUndo.empty(); }
    virtual bool HasRedo() const { return !FRedo.empty(); }
    virtual int32_t GetUndoCount() const { return static_cast<int32_t>(FUndo.size()); }
    virtual int32_t GetRedoCount() const { return static_cast<int32_t>(FRedo.size()); }
    virtual std::string GetRedoCaption(int32_t position) const;
    virtual std::string GetUndoCaption(int32_t position) const;
    // Sets LastError when the entry runs out of memory; OnSaveUndo is raised
    // whether or not an entry was made, once the limit lets any be made.
    virtual void SaveUndo(TQkUndoSource source);
    // SaveUndo, true when it pushed an entry.
    bool SaveUndoEntry(TQkUndoSource source);
    virtual void SaveUndoWithCaption(const std::string& caption, TQkUndoSource source);
    virtual void DropLastUndo();
    virtual void ClearUndoStack();
    virtual void Undo(bool saveRedo);
    virtual void UndoFrom(int32_t position, bool saveRedo);
    virtual void SaveRedo(TQkUndoSource source);
    virtual void SaveRedoWithCaption(const std::string& caption, TQkUndoSource source);
    virtual void ClearRedoStack();
    virtual void DropLastRedo();
    virtual void Redo();
    virtual void RedoFrom(int32_t position);
    void DeleteUndoAt(int32_t position);
    // Counted from the OLDEST entry; qkuUnknown outside the stack.
    TQkUndoSource GetUndoSource(int32_t index) const;
    // The image copy of an undo entry (position from the newest), or nullptr.
    TQkBitmap* GetUndoImage(int32_t position) const;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    struct TUndoEntry {
        TQkUndoSource Source = qkuUnknown;
        std::string Caption;
        std::unique_ptr<TQkBitmap> Image;
        int32_t LayerIndex = -1;
        std::unique_ptr<TMemoryStream> Stream;
    };
    using TUndoStack = std::vector<TUndoEntry>;
    // What a save came to: Skipped when nothing at all happens (no event
    // either), NoEntry when there is nothing of the source to save.
    enum class TUndoSave : uint8_t { Skipped, NoEntry, Pushed, OutOfMemory };
    // What a restore that may run out of memory changed.
    enum class TRestore : uint8_t { Whole, Nothing, Partly };

    // Sets LastError; returns false for the operation to return.
    bool Fail(std::string message);
    // PrepareBitmap with every format allowed, which fails (LastError set)
    // only without an image; a format an operation needs comes from
    // ConvertedCopy.
    bool PrepareOperation();
    // The format PrepareFormat gives the work bitmap; nothing when none fits.
    std::optional<TQkPixelFormat> PreparedFormat(TQkPixelFormatSet allowed) const;
    // The work bitmap in the format PrepareFormat would give it, made in a
    // copy that the operation puts in place once its undo entry holds the
    // image as it was; `converted` stays empty when the image's own format
    // is allowed. False (LastError set) when no format fits or the copy
    // cannot be made.
    bool ConvertedCopy(TQkPixelFormatSet allowed, std::unique_ptr<TQkBitmap>& converted);
    // Runs `work`, which makes an operation's result apart from the image;
    // false (LastError set) when the result's storage could not be had.
    bool MakeResult(const std::function<bool()>& work);
    // `target` takes a result made apart over, whole or (TakeOverImage)
    // without the alpha channel; false (LastError set), both as they were,
    // where it copies the result instead and the copy finds no room.
    bool TakeResult(TQkBitmap& target, TQkBitmap& result, bool whole);
    // With AutoUndo, the undo entry of the image an operation is about to
    // change; false (LastError set) when its copy could not be had, so that
    // the operation leaves the image rather than change it past what Undo
    // gives back.
    bool SaveOperationUndo(const std::string& caption);
    // The undo entry, then the result in the image's place (TakeResult). A
    // copy the image would make of the result is made before the entry, so
    // that nothing fails once the entry is pushed: false (LastError set),
    // the image as it was and no entry pushed, when the copy or the entry
    // cannot be had.
    bool SaveUndoAndTakeResult(const std::string& caption, TQkBitmap& result, bool whole);
    // The selection's copy of `source`, or the work bitmap itself without a
    // selection.
    bool FindRegionTarget(TQkBitmap& source, TQkRegionWork& work);
    bool ReduceColours(int32_t colours, std::span<TRGBPixel> palette, bool useThreshold, const std::string& caption);
    IBrelvixView* AttachedImageView() const;
    IBrelvixVect* AttachedVectorView() const;
    int32_t EffectiveUndoLimit() const { return FUndoLimit > 0 ? FUndoLimit : 0; }

    TUndoSave Save(TUndoStack& stack, TQkUndoSource source);
    // Save with LastError set when out of memory, and OnSaveUndo for the
    // undo stack.
    TUndoSave SaveTo(TUndoStack& stack, TQkUndoSource source);
    bool MakeEntry(TUndoEntry& entry, TQkUndoSource source, std::unique_ptr<TQkBitmap> reusable);
    TUndoSave SaveWithCaption(TUndoStack& stack, const std::string& caption, TQkUndoSource source);
    // A restore that cannot be made for want of memory leaves the image as
    // it was (a layer or object restore may have begun) and sets LastError.
    TRestore Restore(TUndoEntry& entry);
    TRestore RestoreImage(TUndoEntry& entry);
    void RestoreStream(TUndoEntry& entry);
    void RestoreLayers(TMemoryStream& stream);
    static const TUndoEntry* EntryAt(const TUndoStack& stack, int32_t position);

    TQkAttachment FAttachment{this};
    bool FAutoUndo;
    TColor FOwnBackground = 0;
    TMsgLanguage FMsgLanguage = msSystem;
    TPRPreviewsParams FPreviewsParams{prppShowResetButton, prppHardReset};
    std::unique_ptr<TFont> FPreviewFont;
    bool FAutoConvertFormat = true;
    TUndoStack FUndo;
    TUndoStack FRedo;
    TQkLocation FUndoLocation = qkFile;
    int32_t FUndoLimit = 1;
    std::unique_ptr<TIPDialogParams> FIPDialogParams = std::make_unique<TIPDialogParams>();
    std::string FLastError;
};

// Registers TBrelvixProc and its published properties.
void RegisterBrelvixProcClass();
