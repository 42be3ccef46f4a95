/*
 * Tracks the bitmap the processing component works on: one of its own, one borrowed from a view or
 * the caller, or its own wrapper around a view's or picture control's legacy bitmap. Attaching a
 * view registers a change handler so the bitmap follows the view. Changes to the view go through
 * the optional mutex. A removed view or image makes it fall back to a fresh bitmap of its own.
 */
#include "imaging/core/QkAttachment.h"

#include "platform/gfx/Bitmap.h"
#include "platform/ui/Image.h"

TQkAttachment::TQkAttachment(TComponent* holder, std::mutex* viewLock)
    : viewLock_(viewLock), view_(holder), image_(holder)
{
    // It starts on an empty bitmap of its own, so Bitmap() is not null right after construction.
    TakeOwnBitmap();
}

TQkAttachment::~TQkAttachment()
{
    StopListening();
    // The holder is going: nobody reads the view any more.
    view_.Set(nullptr);
    image_.Set(nullptr);
}

std::unique_lock<std::mutex> TQkAttachment::LockView()
{
    // Without a mutex the returned lock is empty and guards nothing.
    return viewLock_ ? std::unique_lock<std::mutex>(*viewLock_) : std::unique_lock<std::mutex>();
}

void TQkAttachment::SetView(TQkView* view)
{
    const std::unique_lock<std::mutex> lock = LockView();
    view_.Set(view);
}

void TQkAttachment::StopListening()
{
    if (view_ && viewHandle_ != 0)
        view_->UnregisterBitmapChangeHandler(viewHandle_);
    // The handle is cleared even without a view, so a stale handle is not unregistered later.
    viewHandle_ = 0;
}

void TQkAttachment::TakeOwnBitmap()
{
    ownBitmap_ = std::make_unique<TQkBitmap>();
    bitmap_ = ownBitmap_.get();
    legacyBitmap_ = nullptr;
}

void TQkAttachment::Borrow(TQkBitmap* bitmap)
{
    // The own bitmap is dropped; the caller keeps ownership of the borrowed one.
    ownBitmap_.reset();
    bitmap_ = bitmap;
    legacyBitmap_ = nullptr;
}

// Wrapping a view's or the caller's bitmap would change an image that is not
// ours, so the wrapper is always a bitmap of our own.
void TQkAttachment::Wrap(TBitmap* legacy)
{
    if (!ownBitmap_)
        ownBitmap_ = std::make_unique<TQkBitmap>();
    bitmap_ = ownBitmap_.get();
    legacyBitmap_ = legacy;
    ownBitmap_->EncapsulateTBitmap(legacy, true);
}

// A view with neither bitmap (the base control) leaves the bitmap as it is.
void TQkAttachment::Follow(TQkView& view)
{
    if (TQkBitmap* image = view.GetImageBitmap())
        Borrow(image);
    else if (TBitmap* legacy = view.GetLegacyBitmap())
        Wrap(legacy);
}

void TQkAttachment::AttachView(TQkView* view)
{
    StopListening();
    image_.Set(nullptr);
    SetView(view);
    // An own bitmap is taken before following, so a view with neither bitmap leaves an empty
    // bitmap rather than the previous one.
    TakeOwnBitmap();
    if (!view)
        return;
    Follow(*view);
    viewHandle_ =
        view->RegisterBitmapChangeHandler([this](TObject*, bool destroying) { ViewBitmapChanged(destroying); });
}

void TQkAttachment::AttachImage(TImage* image)
{
    StopListening();
    SetView(nullptr);
    image_.Set(image);
    if (image)
        Wrap(image->Picture()->Bitmap());
    else
        TakeOwnBitmap();
}

void TQkAttachment::AttachBitmap(TQkBitmap* bitmap)
{
    // A null bitmap while a view or image is attached is ignored, and that attachment stays.
    if (!bitmap && (view_ || image_))
        return;
    StopListening();
    SetView(nullptr);
    image_.Set(nullptr);
    Borrow(bitmap);
}

void TQkAttachment::Rewrap(bool freeFirst)
{
    // The picture's current bitmap is fetched again before it is encapsulated.
    if (image_)
        legacyBitmap_ = image_->Picture()->Bitmap();
    if (legacyBitmap_ && bitmap_)
        bitmap_->EncapsulateTBitmap(legacyBitmap_, freeFirst);
}

void TQkAttachment::ViewBitmapChanged(bool destroying)
{
    if (!view_)
        return;
    if (!destroying) {
        Follow(*view_);
        if (OnViewBitmapChange)
            OnViewBitmapChange(false);
        return;
    }
    // The view drops its handlers itself.
    viewHandle_ = 0;
    SetView(nullptr);
    if (OnViewBitmapChange)
        OnViewBitmapChange(true);
    // After the callback the component falls back to an empty bitmap of its own.
    TakeOwnBitmap();
}

bool TQkAttachment::Notification(TComponent* component, TOperation operation)
{
    bool viewGone = false;
    {
        const std::unique_lock<std::mutex> lock = LockView();
        // Only the view reference is changed under the lock.
        viewGone = view_.Forget(component, operation);
    }
    if (viewGone)
        viewHandle_ = 0;
    else if (!image_.Forget(component, operation))
        return false;
    // Either one gone: work falls back to an empty bitmap of its own.
    TakeOwnBitmap();
    return true;
}
