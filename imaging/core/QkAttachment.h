#pragma once
// TQkAttachment: what a non-visual imaging component works on. The bitmap is
// the component's own, borrowed from an attached image view or from the
// caller, or its own wrapped around the class-library bitmap of a view in
// legacy mode or of an attached TImage. The component that holds it hears
// the free notifications of the view and the TImage and passes them on
// through Notification.

#include "imaging/core/QkView.h"
#include "imaging/core/bitmap/QkBitmap.h"

#include "platform/core/Components.h"

#include <functional>
#include <memory>
#include <mutex>

class TBitmap;
class TImage;

class TQkAttachment {
public:
    // Starts with an empty bitmap of its own. `viewLock`, when given, is held
    // while the view reference changes, for threads that read View() under it.
    explicit TQkAttachment(TComponent* holder, std::mutex* viewLock = nullptr);
    // Stops listening to the view's bitmap changes.
    ~TQkAttachment();
    TQkAttachment(const TQkAttachment&) = delete;
    TQkAttachment& operator=(const TQkAttachment&) = delete;

    // Nil only after AttachBitmap(nullptr) with nothing attached.
    TQkBitmap* Bitmap() const { return bitmap_; }
    bool OwnsBitmap() const { return ownBitmap_ != nullptr; }
    // The class-library bitmap the own bitmap wraps, or nullptr.
    TBitmap* LegacyBitmap() const { return legacyBitmap_; }
    TQkView* View() const { return view_.Get(); }
    TImage* Image() const { return image_.Get(); }

    // Works on the view's bitmap, or wraps its legacy bitmap; follows the
    // view's bitmap changes. Nil lets go of the view and the TImage and takes
    // an empty bitmap of its own.
    void AttachView(TQkView* view);
    // Wraps the TImage's picture bitmap. Nil lets go of the view and the
    // TImage and takes an empty bitmap of its own.
    void AttachImage(TImage* image);
    // Borrows the caller's bitmap (nil works on none). Nil is ignored while a
    // view or a TImage is attached.
    void AttachBitmap(TQkBitmap* bitmap);

    // Wraps the legacy bitmap again: a TImage's picture may hold a new
    // bitmap since the last time, and the wrapped bitmap may have been
    // resized from outside.
    void Rewrap(bool freeFirst);

    // For the holder's Notification: true when the view or the TImage went,
    // the attachment having taken an empty bitmap of its own.
    bool Notification(TComponent* component, TOperation operation);

    // Told after the view's bitmap changed and the attachment followed it;
    // when the view goes (`destroying`), told after the view was let go and
    // before the attachment takes an empty bitmap of its own, so that work on
    // the view's bitmap can end first.
    std::function<void(bool destroying)> OnViewBitmapChange;

private:
    // Holds the view lock when there is one.
    std::unique_lock<std::mutex> LockView();
    void SetView(TQkView* view);
    void StopListening();
    void TakeOwnBitmap();
    void Borrow(TQkBitmap* bitmap);
    void Wrap(TBitmap* legacy);
    void Follow(TQkView& view);
    void ViewBitmapChanged(bool destroying);

    std::mutex* viewLock_;
    TComponentRef<TQkView> view_;
    TComponentRef<TImage> image_;
    TBitmapChangeHandle viewHandle_ = 0;
    std::unique_ptr<TQkBitmap> ownBitmap_;
    TQkBitmap* bitmap_ = nullptr;
    TBitmap* legacyBitmap_ = nullptr;
};
