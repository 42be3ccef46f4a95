#include "imaging/core/BrelvixProc.h"

#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/core/transform/QkResample.h"
#include "imaging/core/transform/QkRotate.h"

#include "platform/core/ByteReader.h"
#include "platform/core/Strings.h"
#include "platform/gfx/Bitmap.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <new>
#include <numbers>

namespace {

// Bytes a layer record starts with: its size and its identifier.
constexpr int64_t LayerRecordHead = 4 + 16;

constexpr char NoMemoryForResult[] = "There is not enough memory or temporary file space for the result";
constexpr char NoMemoryForUndo[] = "There is not enough memory or temporary file space for the undo copy of the image";
constexpr char NoMemoryForRedo[] = "There is not enough memory or temporary file space for the redo copy of the image";
constexpr char NoMemoryToRestore[] = "There is not enough memory or temporary file space to restore the image";

} // namespace

TBrelvixProc::TBrelvixProc(TComponent* owner)
    : TComponent(owner), FAutoUndo(owner != nullptr), FPreviewFont(std::make_unique<TFont>())
{}

TBrelvixProc::~TBrelvixProc()
{
    ClearUndoStack();
    ClearRedoStack();
}

// ---- Attachment ----

void TBrelvixProc::AttachBitmap(TQkBitmap* bitmap) { FAttachment.AttachBitmap(bitmap); }

void TBrelvixProc::SetAttachedBrelvix(TQkView* view) { FAttachment.AttachView(view); }

// Only an attached control is let go by nil: a nil with none attached (as the
// form reader may set) must not free a view's or the caller's image.
void TBrelvixProc::SetAttachedTImage(TImage* image)
{
    if (image || AttachedTImage())
        FAttachment.AttachImage(image);
}

void TBrelvixProc::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    FAttachment.Notification(component, operation);
}

TColor TBrelvixProc::Background() const { return AttachedBrelvix() ? AttachedBrelvix()->Background() : FOwnBackground; }

void TBrelvixProc::SetBackground(TColor value)
{
    if (AttachedBrelvix())
        AttachedBrelvix()->SetBackground(value);
    else
        FOwnBackground = value;
}

void TBrelvixProc::SetPreviewFont(TFont* value)
{
    if (value)
        FPreviewFont->Assign(value);
}

IBrelvixView* TBrelvixProc::AttachedImageView() const
{
    return AttachedBrelvix() ? AttachedBrelvix()->AsBrelvixView() : nullptr;
}

IBrelvixVect* TBrelvixProc::AttachedVectorView() const
{
    return AttachedBrelvix() ? AttachedBrelvix()->AsBrelvixVect() : nullptr;
}

// ---- Services ----

bool TBrelvixProc::PrepareBitmap(TQkPixelFormatSet allowed)
{
    if (!Bitmap())
        return false;
    FAttachment.Rewrap(false);
    return PrepareFormat(allowed);
}

namespace {

// The formats an image of each format is converted to first, in order:
// those that lose the least.
using TFormatPreferences = std::array<TQkPixelFormat, 7>;
constexpr std::array<TFormatPreferences, QkPixelFormatCount> FormatPreferences = {{
    {},
    {qk8g, qk16g, qk32f, qk24RGB},
    {qk24RGB, qkCMYK, qkRGB48, qkCIELab},
    {qk16g, qk32f, qk24RGB, qkCMYK, qkRGB48},
    {qk32f, qk8g, qkRGB48, qk24RGB, qkCMYK},
    {qkCMYK, qkCIELab, qkRGB48, qk8p, qk16g, qk8g},
    {qk16g, qk8g, qk24RGB, qkRGB48, qkCIELab},
    {qk24RGB, qkRGB48, qkCIELab, qk8g},
    {qk24RGB, qkCMYK, qkCIELab, qk16g},
    {qk24RGB, qkCMYK, qkRGB48, qk8g},
    {qk24RGB, qkCMYK, qkRGB48, qk8g},
}};

} // namespace

std::optional<TQkPixelFormat> TBrelvixProc::PreparedFormat(TQkPixelFormatSet allowed) const
{
    const TQkPixelFormat current = Bitmap()->GetPixelFormat();
    if (allowed.Empty() || allowed.Contains(current))
        return current;
    if (!FAutoConvertFormat)
        return std::nullopt;
    for (TQkPixelFormat candidate : FormatPreferences[current])
        if (candidate != qkNone && allowed.Contains(candidate))
            return candidate;
    for (int format = QkPixelFormatCount - 1; format >= 0; --format)
        if (allowed.Contains(static_cast<TQkPixelFormat>(format)))
            return static_cast<TQkPixelFormat>(format);
    return std::nullopt;
}

bool TBrelvixProc::PrepareFormat(TQkPixelFormatSet allowed)
{
    const std::optional<TQkPixelFormat> format = PreparedFormat(allowed);
    return format && Bitmap()->SetPixelFormat(*format);
}

void TBrelvixProc::NotifyImageChanged()
{
    if (FAttachment.LegacyBitmap() && Bitmap())
        Bitmap()->RemoveAlphaChannel(false, clBlack);
    if (AttachedBrelvix()) {
        AttachedBrelvix()->Update();
        AttachedBrelvix()->DoImageChange();
    } else if (FAttachment.LegacyBitmap()) {
        FAttachment.LegacyBitmap()->SetModified(true);
    }
}

bool TBrelvixProc::GetWorkRegion(TRect& rect, TQkMask*& mask, const TPoint*& polygon, int32_t& polygonCount)
{
    FAttachment.Rewrap(false);
    rect = Bitmap() ? TRect{0, 0, Bitmap()->GetWidth(), Bitmap()->GetHeight()} : TRect{};
    mask = nullptr;
    polygon = nullptr;
    polygonCount = 0;
    IBrelvixView* view = AttachedImageView();
    if (!view)
        return false;
    mask = &view->SelectionMask();
    if (!view->Selected())
        return false;
    polygon = view->GetSelectionPolygon();
    polygonCount = view->GetSelectionPolygonCount();
    return true;
}

void TBrelvixProc::DoFinishWork()
{
    if (OnProgress)
        OnProgress(this, 100);
    if (OnFinishWork)
        OnFinishWork(this);
}

// ---- Operations ----

bool TBrelvixProc::Fail(std::string message)
{
    FLastError = std::move(message);
    return false;
}

bool TBrelvixProc::PrepareOperation()
{
    if (!PrepareBitmap({}))
        return Fail("There is no image to work on");
    return true;
}

bool TBrelvixProc::ConvertedCopy(TQkPixelFormatSet allowed, std::unique_ptr<TQkBitmap>& converted)
{
    const std::optional<TQkPixelFormat> format = PreparedFormat(allowed);
    if (!format)
        return Fail("The image cannot be converted to a pixel format the operation takes");
    if (*format == Bitmap()->GetPixelFormat())
        return true;
    auto copy = std::make_unique<TQkBitmap>();
    copy->SetLocation(Bitmap()->TakeOverLocation());
    const bool made = MakeResult([&] {
        copy->Assign(Bitmap());
        return copy->IsEmpty() == Bitmap()->IsEmpty() && copy->SetPixelFormat(*format);
    });
    if (made)
        converted = std::move(copy);
    return made;
}

bool TBrelvixProc::MakeResult(const std::function<bool()>& work)
{
    bool made = false;
    if (!FinishesWithinMemory([&] { made = work(); }))
        made = false;
    return made || Fail(NoMemoryForResult);
}

bool TBrelvixProc::TakeResult(TQkBitmap& target, TQkBitmap& result, bool whole)
{
    return MakeResult([&] { return whole ? target.TakeOver(result) : target.TakeOverImage(result); });
}

bool TBrelvixProc::SaveOperationUndo(const std::string& caption)
{
    return !FAutoUndo || SaveWithCaption(FUndo, caption, qkuImage) != TUndoSave::OutOfMemory;
}

bool TBrelvixProc::SaveUndoAndTakeResult(const std::string& caption, TQkBitmap& result, bool whole)
{
    return MakeResult([&] { return Bitmap()->ReadyToTakeOver(result, whole); }) && SaveOperationUndo(caption) &&
        TakeResult(*Bitmap(), result, whole);
}

bool TBrelvixProc::Resample(int32_t newWidth, int32_t newHeight, TResampleFilter filter)
{
    if (!PrepareOperation())
        return false;
    const int32_t width = Bitmap()->GetWidth();
    const int32_t height = Bitmap()->GetHeight();
    if (width == 0 || height == 0 || (newWidth < 0 && newHeight < 0) || (newWidth == width && newHeight == height))
        return true;
    TQkBitmap resampled;
    resampled.SetLocation(Bitmap()->TakeOverLocation());
    if (!ResampleTo(resampled, newWidth, newHeight, filter) ||
        !SaveUndoAndTakeResult(Format("Resample %d, %d", newWidth, newHeight), resampled, true))
        return false;
    NotifyImageChanged();
    DoFinishWork();
    return true;
}

bool TBrelvixProc::ResampleTo(TQkBitmap& destination, int32_t newWidth, int32_t newHeight, TResampleFilter filter)
{
    if (!PrepareOperation())
        return false;
    TQkResampleSize size;
    if (!ResampleTargetSize(Bitmap()->GetWidth(), Bitmap()->GetHeight(), newWidth, newHeight, size))
        return true;
    if (!WithinBitmapLimit(size.Width, size.Height))
        return Fail(BitmapLimitMessage(size.Width, size.Height));
    TQkBitmap resampled;
    resampled.SetLocation(destination.TakeOverLocation());
    const bool made = MakeResult([&] {
        return resampled.Allocate(size.Width, size.Height, Bitmap()->GetPixelFormat()) &&
            ResampleBitmap(*Bitmap(), resampled, filter, this, OnProgress);
    });
    if (!made)
        return false;
    if (!TakeResult(destination, resampled, true))
        return false;
    DoFinishWork();
    return true;
}

namespace {

// The shortest text that reads back as the angle: a huge one as 1e+308, not
// as its 309 digits.
std::string AngleText(double angle)
{
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), angle);
    return {text.data(), result.ptr};
}

// The size every rotation path gives an image at most, give or take the
// pixel the shears add.
bool RotatedSizeWithinLimit(int32_t width, int32_t height, double angle, int64_t& rotatedWidth, int64_t& rotatedHeight)
{
    const double theta = angle * std::numbers::pi / 180;
    const double cosine = std::fabs(std::cos(theta));
    const double sine = std::fabs(std::sin(theta));
    rotatedWidth = Round(cosine * width + sine * height);
    rotatedHeight = Round(sine * width + cosine * height);
    return WithinBitmapLimit(rotatedWidth, rotatedHeight);
}

// Turns `image` and its alpha channel (when there is one) by the path the
// format, antialiasing and mode choose: together where colours blend and
// some pixel is not opaque, else apart; false when either could not be
// turned.
bool RotateImage(TQkBitmap& image, TQkBitmap* alpha, bool antialias, uint8_t mode, TColor background, TObject* sender,
                 const TQkProgressEvent& onProgress, double angle)
{
    const TQkPixelFormat format = image.GetPixelFormat();
    if (!antialias || (format != qk24RGB && format != qk1g))
        return (!alpha || RotateBitmap(*alpha, 0, nullptr, TQkProgressEvent(), angle)) &&
            RotateBitmap(image, background, sender, onProgress, angle);
    const bool interpolated = (mode == 1 || mode == 2) && !IsMultipleOf90(angle);
    // Where transparent pixels border visible ones their colour must not
    // blend in: colour and alpha turn together, the colours weighted.
    if (alpha && format == qk24RGB && !IsOpaqueAlpha(*alpha))
        return interpolated ? RotateInterpolatedWeighted(image, *alpha, background, mode, sender, onProgress, angle)
                            : RotateByShearWeighted(image, *alpha, antialias, sender, onProgress,
                                                    RGBPixelToPacked(ColorToRGBPixel(background)), angle);
    if (interpolated && format == qk24RGB)
        return (!alpha || RotateGrayInterpolated(*alpha, 0, mode, angle)) &&
            RotateRGBInterpolated(image, background, mode, sender, onProgress, angle);
    // Modes beyond 2 name no interpolation: they take the shears of mode 0.
    if (alpha && format == qk1g && !RotateGrayNearest(*alpha, 0, angle))
        return false;
    if (alpha && format != qk1g && !RotateGrayByShear(*alpha, antialias, 0, sender, onProgress, angle))
        return false;
    return RotateByShear(image, antialias, sender, onProgress, RGBPixelToPacked(ColorToRGBPixel(background)), angle);
}

} // namespace

bool TBrelvixProc::Rotate(double angle, bool antialias, uint8_t mode, TColor background)
{
    if (!std::isfinite(angle))
        return Fail("The angle " + AngleText(angle) + " is not a number of degrees");
    if (!IsRotatableAngle(angle))
        return Fail("The angle " + AngleText(angle) + " is out of range: a rotation takes angles between -" +
                    AngleText(RotationAngleLimit) + " and " + AngleText(RotationAngleLimit) + " degrees");
    if (angle == 0)
        return true;
    if (!PrepareOperation())
        return false;
    int64_t rotatedWidth = 0;
    int64_t rotatedHeight = 0;
    if (!RotatedSizeWithinLimit(Bitmap()->GetWidth(), Bitmap()->GetHeight(), angle, rotatedWidth, rotatedHeight))
        return Fail(BitmapLimitMessage(rotatedWidth, rotatedHeight));
    if (background == static_cast<TColor>(-1))
        background = Background();
    // The undo step needs the image as it was, and the image is then turned
    // as a copy; without undo the image itself is turned and taken back when
    // the rotation fails (the rotation routines leave an image they fail on
    // as it was), which spares an image-sized copy.
    TQkBitmap rotated;
    rotated.SetLocation(Bitmap()->TakeOverLocation());
    std::unique_ptr<TQkBitmap> alpha;
    const auto turn = [&] {
        if (Bitmap()->HasAlphaChannel()) {
            alpha = std::make_unique<TQkBitmap>();
            alpha->Assign(Bitmap()->GetAlphaChannel());
            if (alpha->IsEmpty())
                return false;
        }
        return RotateImage(rotated, alpha.get(), antialias, mode, background, this, OnProgress, angle);
    };
    const bool made = MakeResult([&] {
        if (FAutoUndo)
            return rotated.AssignImage(*Bitmap()) && turn();
        if (!rotated.TakeOverImage(*Bitmap()))
            return false;
        bool turned = false;
        if (!FinishesWithinMemory([&] { turned = turn(); }))
            turned = false;
        // The image takes its own pixels back as they went, copying nothing.
        if (!turned && !Bitmap()->TakeOverImage(rotated))
            return false;
        return turned;
    });
    if (!made || !SaveUndoAndTakeResult(Format("Rotate %.2f", angle), rotated, false))
        return false;
    if (alpha)
        Bitmap()->AttachAlphaChannel(std::move(alpha));
    NotifyImageChanged();
    DoFinishWork();
    return true;
}

// ---- Undo and redo ----

const TBrelvixProc::TUndoEntry* TBrelvixProc::EntryAt(const TUndoStack& stack, int32_t position)
{
    if (position < 0 || position >= static_cast<int32_t>(stack.size()))
        return nullptr;
    return &stack[stack.size() - 1 - position];
}

std::string TBrelvixProc::GetUndoCaption(int32_t position) const
{
    const TUndoEntry* entry = EntryAt(FUndo, position);
    return entry ? entry->Caption : std::string();
}

std::string TBrelvixProc::GetRedoCaption(int32_t position) const
{
    const TUndoEntry* entry = EntryAt(FRedo, position);
    return entry ? entry->Caption : std::string();
}

TQkUndoSource TBrelvixProc::GetUndoSource(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(FUndo.size()))
        return qkuUnknown;
    return FUndo[index].Source;
}

TQkBitmap* TBrelvixProc::GetUndoImage(int32_t position) const
{
    const TUndoEntry* entry = EntryAt(FUndo, position);
    return entry ? entry->Image.get() : nullptr;
}

// Fills a new entry; false when there is nothing to save (an image under
// 2 x 2 pixels, or no view of the kind the source needs). Raises what a
// failed allocation raises when the entry cannot be held.
bool TBrelvixProc::MakeEntry(TUndoEntry& entry, TQkUndoSource source, std::unique_ptr<TQkBitmap> reusable)
{
    IBrelvixView* view = AttachedImageView();
    IBrelvixVect* vect = AttachedVectorView();
    entry.Source = source;
    switch (source) {
    case qkuImage:
        entry.Image = reusable ? std::move(reusable) : std::make_unique<TQkBitmap>();
        entry.Image->SetMemoryThreshold(0);
        entry.Image->SetLocation(FUndoLocation);
        entry.Image->Assign(Bitmap());
        // A copy the memory could not hold fails as an allocation does.
        if (entry.Image->IsEmpty() != Bitmap()->IsEmpty())
            throw std::bad_alloc();
        entry.LayerIndex = view ? view->LayersCurrent() : -1;
        return true;
    case qkuSelection:
        if (!view)
            return false;
        entry.Stream = std::make_unique<TMemoryStream>();
        view->SaveSelectionToStream(*entry.Stream);
        return true;
    case qkuObject:
        if (!vect)
            return false;
        entry.Stream = std::make_unique<TMemoryStream>();
        vect->SaveObjectsToStream(*entry.Stream);
        return true;
    case qkuLayer:
    case qkuFullLayer:
        if (!view)
            return false;
        entry.Stream = std::make_unique<TMemoryStream>();
        for (int32_t i = 0; i < view->GetLayerCount(); ++i)
            view->GetLayer(i)->SaveToStream(*entry.Stream, source == qkuFullLayer && i == view->LayersCurrent());
        return true;
    case qkuObjectsAndLayers:
        if (!vect && !view)
            return false;
        entry.Stream = std::make_unique<TMemoryStream>();
        if (vect)
            vect->SaveAllToStream(*entry.Stream, -1);
        else
            view->SaveLayersToStream(*entry.Stream, -2);
        return true;
    case qkuUnknown: break;
    }
    return false;
}

TBrelvixProc::TUndoSave TBrelvixProc::Save(TUndoStack& stack, TQkUndoSource source)
{
    const int32_t limit = EffectiveUndoLimit();
    if (limit == 0)
        return TUndoSave::Skipped;
    if (source == qkuImage) {
        if (!PrepareBitmap({}))
            return TUndoSave::Skipped;
        if (Bitmap()->GetWidth() < 2 || Bitmap()->GetHeight() < 2)
            return TUndoSave::NoEntry;
    }
    // The entries the limit pushes out go first, so that the image copy of
    // the last one can take the new image.
    std::unique_ptr<TQkBitmap> reusable;
    while (static_cast<int32_t>(stack.size()) >= limit) {
        if (stack.front().Image)
            reusable = std::move(stack.front().Image);
        stack.erase(stack.begin());
    }
    // An entry whose copy cannot be had is not pushed: restored, it would
    // empty the image.
    TUndoSave outcome = TUndoSave::NoEntry;
    if (!FinishesWithinMemory([&] {
            TUndoEntry entry;
            if (!MakeEntry(entry, source, std::move(reusable)))
                return;
            stack.push_back(std::move(entry));
            outcome = TUndoSave::Pushed;
        }))
        outcome = TUndoSave::OutOfMemory;
    return outcome;
}

TBrelvixProc::TUndoSave TBrelvixProc::SaveTo(TUndoStack& stack, TQkUndoSource source)
{
    const bool undo = &stack == &FUndo;
    const TUndoSave outcome = Save(stack, source);
    if (outcome == TUndoSave::OutOfMemory)
        Fail(undo ? NoMemoryForUndo : NoMemoryForRedo);
    if (undo && outcome != TUndoSave::Skipped && OnSaveUndo)
        OnSaveUndo(this, source);
    return outcome;
}

void TBrelvixProc::SaveUndo(TQkUndoSource source) { SaveTo(FUndo, source); }

bool TBrelvixProc::SaveUndoEntry(TQkUndoSource source) { return SaveTo(FUndo, source) == TUndoSave::Pushed; }

void TBrelvixProc::SaveRedo(TQkUndoSource source) { SaveTo(FRedo, source); }

TBrelvixProc::TUndoSave TBrelvixProc::SaveWithCaption(TUndoStack& stack, const std::string& caption,
                                                      TQkUndoSource source)
{
    if (!PrepareBitmap({}) || Bitmap()->GetWidth() < 2 || Bitmap()->GetHeight() < 2)
        return TUndoSave::Skipped;
    const TUndoSave outcome = SaveTo(stack, source);
    // The event's handler may have emptied the stack.
    if (outcome == TUndoSave::Pushed && !stack.empty())
        stack.back().Caption = caption;
    return outcome;
}

void TBrelvixProc::SaveUndoWithCaption(const std::string& caption, TQkUndoSource source)
{
    SaveWithCaption(FUndo, caption, source);
}

void TBrelvixProc::SaveRedoWithCaption(const std::string& caption, TQkUndoSource source)
{
    SaveWithCaption(FRedo, caption, source);
}

void TBrelvixProc::DropLastUndo()
{
    if (!FUndo.empty())
        FUndo.pop_back();
}

void TBrelvixProc::DropLastRedo()
{
    if (!FRedo.empty())
        FRedo.pop_back();
}

void TBrelvixProc::DeleteUndoAt(int32_t position)
{
    if (EntryAt(FUndo, position))
        FUndo.erase(FUndo.end() - 1 - position);
}

void TBrelvixProc::ClearUndoStack() { FUndo.clear(); }

void TBrelvixProc::ClearRedoStack() { FRedo.clear(); }

void TBrelvixProc::Undo(bool saveRedo) { UndoFrom(0, saveRedo); }

void TBrelvixProc::UndoFrom(int32_t position, bool saveRedo)
{
    if (!PrepareBitmap({}) || !EntryAt(FUndo, position))
        return;
    TUndoEntry& entry = FUndo[FUndo.size() - 1 - position];
    const TUndoSave redo = saveRedo ? SaveTo(FRedo, entry.Source) : TUndoSave::Skipped;
    // Without the redo entry the image as it is now could not come back.
    if (redo == TUndoSave::OutOfMemory)
        return;
    // A redo entry of an undo that did not happen would bring back what is
    // already there; one whose restore began holds what was before it.
    if (Restore(entry) == TRestore::Nothing && redo == TUndoSave::Pushed)
        FRedo.pop_back();
}

void TBrelvixProc::Redo() { RedoFrom(0); }

void TBrelvixProc::RedoFrom(int32_t position)
{
    if (!PrepareBitmap({}) || !EntryAt(FRedo, position))
        return;
    Restore(FRedo[FRedo.size() - 1 - position]);
}

TBrelvixProc::TRestore TBrelvixProc::Restore(TUndoEntry& entry)
{
    if (entry.Source == qkuImage)
        return RestoreImage(entry);
    if (entry.Stream && !FinishesWithinMemory([&] { RestoreStream(entry); })) {
        Fail(NoMemoryToRestore);
        return TRestore::Partly;
    }
    return TRestore::Whole;
}

TBrelvixProc::TRestore TBrelvixProc::RestoreImage(TUndoEntry& entry)
{
    if (!entry.Image)
        return TRestore::Whole;
    IBrelvixView* view = AttachedImageView();
    TQkBitmap* target = Bitmap();
    if (view && entry.LayerIndex >= 0 && view->GetLayerCount() > 0)
        target = view->GetLayer(std::min(entry.LayerIndex, view->GetLayerCount() - 1))->Bitmap();
    // An entry taken before the image went to a store that cannot hold its
    // format (a TBitmap in legacy mode) is refused with the store's reason.
    const std::string refusal = target->CopyRefusal(entry.Image->GetPixelFormat());
    if (!refusal.empty()) {
        Fail(refusal);
        return TRestore::Nothing;
    }
    // The copy is made apart and then takes the image's place: a restore
    // that runs out of memory leaves the image as it was.
    TQkBitmap restored;
    restored.SetLocation(target->TakeOverLocation());
    bool taken = false;
    if (!FinishesWithinMemory([&] {
            restored.Assign(entry.Image.get());
            taken = restored.IsEmpty() == entry.Image->IsEmpty() && target->TakeOver(restored);
        }) ||
        !taken) {
        Fail(NoMemoryToRestore);
        return TRestore::Nothing;
    }
    NotifyImageChanged();
    return TRestore::Whole;
}

void TBrelvixProc::RestoreStream(TUndoEntry& entry)
{
    IBrelvixView* view = AttachedImageView();
    IBrelvixVect* vect = AttachedVectorView();
    entry.Stream->SetPosition(0);
    switch (entry.Source) {
    case qkuSelection:
        if (view)
            view->LoadSelectionFromStream(*entry.Stream, true);
        break;
    case qkuObject:
        if (vect)
            vect->LoadObjectsFromStream(*entry.Stream);
        break;
    case qkuLayer:
    case qkuFullLayer:
        if (view)
            RestoreLayers(*entry.Stream);
        break;
    case qkuObjectsAndLayers:
        if (vect)
            vect->LoadAllFromStream(*entry.Stream);
        else if (view)
            view->LoadLayersFromStream(*entry.Stream);
        break;
    default: break;
    }
}

// Each layer record goes back to the layer with its identifier; records
// of layers that are gone are skipped by their length.
void TBrelvixProc::RestoreLayers(TMemoryStream& stream)
{
    IBrelvixView& view = *AttachedImageView();
    while (stream.Size() - stream.Position() >= LayerRecordHead) {
        const int64_t start = stream.Position();
        uint8_t head[LayerRecordHead];
        stream.ReadBuffer(head, LayerRecordHead);
        const uint32_t length = LoadLe32(head);
        if (length < LayerRecordHead || start + length > stream.Size())
            break;
        TQkGUID identifier;
        std::copy(head + 4, head + LayerRecordHead, identifier.begin());
        IQkLayer* match = nullptr;
        for (int32_t i = 0; i < view.GetLayerCount() && !match; ++i)
            if (view.GetLayer(i)->Identifier() == identifier)
                match = view.GetLayer(i);
        stream.SetPosition(start);
        if (match)
            match->LoadFromStream(stream);
        if (stream.Position() <= start || !match)
            stream.SetPosition(start + length);
    }
    AttachedBrelvix()->Update();
}
