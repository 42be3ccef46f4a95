#include <algorithm>

#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/async/QkFileHandleCopy.h"
#include "imaging/formats/async/QkStreamRemainder.h"
#include "platform/core/ScopeExit.h"
#include "platform/ui/Image.h"
#include "platform/ui/WindowSystem.h"

namespace {

// What a worker reads in place of the caller's stream: the file behind a
// stream over one, through a handle of the worker's own, which costs the
// call nothing whatever the file's size; a copy of any other stream's bytes
// up to `end`; nullptr, the stream where it was, when memory for the copy is
// short. The caller's stream is left after the bytes the load takes.
std::shared_ptr<TStream> StreamForWorker(TStream& stream, int64_t end)
{
    if (std::shared_ptr<TStream> file = TQkFileHandleCopy::Of(stream)) {
        const int64_t size = stream.Size();
        stream.SetPosition(end >= 0 ? std::min(end, size) : size);
        return file;
    }
    const int64_t start = stream.Position();
    std::shared_ptr<TStream> copy;
    if (FinishesWithinMemory([&] { copy = std::make_shared<TQkStreamRemainder>(stream, end); }))
        return copy;
    stream.SetPosition(start);
    return nullptr;
}

} // namespace

bool TBrelvixIO::GoesToWorker() const { return !OwnsBitmap() && asynchronous_ && !InWorkerThread(); }

bool TBrelvixIO::HandedToWorker(TQkIOCallKind kind, std::function<void()> operation, std::function<void()> skipped,
                                TQkIOWork work)
{
    if (!GoesToWorker()) {
        WaitWorkerThreads(false);
        return false;
    }
    workers_->HandOff(kind, work, std::move(operation), std::move(skipped));
    return true;
}

bool TBrelvixIO::StreamHandedToWorker(TQkIOCallKind kind, TStream& stream, int64_t end,
                                      const std::function<void(TStream&)>& operation)
{
    // Where the copy cannot be had, reading the caller's stream there and
    // then still gives the picture.
    const std::shared_ptr<TStream> copy = GoesToWorker() ? StreamForWorker(stream, end) : nullptr;
    if (!copy) {
        WaitWorkerThreads(false);
        return false;
    }
    return HandedToWorker(kind, [copy, operation] { operation(*copy); });
}

void TBrelvixIO::BeginOperation()
{
    WaitWorkerThreads(false);
    loadLastError_.clear();
    workers_->BeginOperation();
}

bool TBrelvixIO::SaveHandedToWorker(TQkIOCallKind kind, std::function<void()> operation)
{
    return HandedToWorker(
        kind, std::move(operation),
        [this] {
            saveLastError_.clear();
            NoteCancel();
        },
        TQkIOWork::Save);
}

void TBrelvixIO::AllocateViewHandle()
{
    if (AttachedBrelvix() != nullptr)
        AttachedBrelvix()->HandleNeeded();
}

bool TBrelvixIO::PostToView(uint32_t message, WPARAM wParam)
{
    bool handleNeeded = false;
    {
        std::lock_guard<std::mutex> lock(viewLock_);
        if (AttachedBrelvix() == nullptr || !AttachedBrelvix()->HasParent())
            return false;
        handleNeeded = !AttachedBrelvix()->HandleAllocated();
    }
    // The lock is not held here: the main thread may need it to let the
    // view go while it serves this call.
    if (handleNeeded)
        TThread::Synchronize(nullptr, [this] { AllocateViewHandle(); });
    std::lock_guard<std::mutex> lock(viewLock_);
    if (AttachedBrelvix() != nullptr && AttachedBrelvix()->HandleAllocated())
        PostMessage(AttachedBrelvix()->Handle(), message, wParam, 0);
    return true;
}

void TBrelvixIO::DoProgress(TObject* sender, int32_t percent)
{
    if (!OnProgress)
        return;
    if (InWorkerThread() && PostToView(QKM_IOPROGRESS, static_cast<WPARAM>(percent)))
        return;
    OnProgress(sender, percent);
}

void TBrelvixIO::DoFinishWork()
{
    DoProgress(this, 100);
    NotifyFinished();
}

void TBrelvixIO::NotifyFinished()
{
    if (!OnFinishWork)
        return;
    if (InWorkerThread() && PostToView(QKM_IOFINISHWORK, 0))
        return;
    OnFinishWork(this);
}

void TBrelvixIO::RefreshAttachedImage()
{
    if (!InWorkerThread()) {
        // The load's picture takes the image's place when the load succeeded,
        // and whatever the reader made of it when it had written the image's
        // store, as a reader that fills the image itself leaves it; a failed
        // load read apart leaves the image as it was.
        if (const std::unique_ptr<TQkBitmap> picture = std::move(loadPicture_))
            if (!picture->IsEmpty() && (!aborting_ || picture->SharesStoreWith(*Bitmap())) &&
                !TakeOverPicture(*picture))
                return;
        ShowNewImage(true);
        return;
    }
    // The window system and the view belong to the main thread, which takes
    // the picture over between two paints, leaving the load's own empty for
    // a load around this one. A cancel reaches the main thread first, so the
    // flag read there is the last word.
    TQkBitmap* picture = workers_->DecodedImage();
    bool shown = false;
    TThread::Synchronize(nullptr, [&] {
        if (aborting_)
            return;
        // A picture that went into the view's layers leaves the load none.
        if (picture != nullptr && !picture->IsEmpty() && Bitmap() != nullptr && !TakeOverPicture(*picture))
            return;
        ShowNewImage(false);
        shown = true;
    });
    if (shown)
        PostToView(QKM_IOREFRESH, 0);
}

bool TBrelvixIO::TakeOverPicture(TQkBitmap& picture)
{
    TQkBitmap& image = *Bitmap();
    const std::string refusal = image.CopyRefusal(picture.GetPixelFormat());
    if (!refusal.empty()) {
        aborting_ = true;
        if (loadLastError_.empty())
            loadLastError_ = refusal;
        return false;
    }
    // An empty image still at the file location would copy the pixels.
    if (image.IsEmpty() && image.Location() == qkFile)
        image.SetLocation(qkMemory);
    // Where the pixels are copied, the copy may find no memory: the load
    // then fails with the reason, and the image keeps its picture.
    if (!image.TakeOver(picture))
        FailLoadForMemory();
    return true;
}

void TBrelvixIO::ReadThroughPicture(const std::function<void()>& load, TReadPlace place)
{
    // A worker reads apart from the image whatever the place.
    TQkBitmap* image = Bitmap();
    if (image == nullptr || image != attachment_.Bitmap() ||
        (place != TReadPlace::Apart && image->AllocatesEveryFormat())) {
        load();
        return;
    }
    loadPicture_ = std::make_unique<TQkBitmap>();
    if (place == TReadPlace::ImageOrItsStore && !image->AllocatesEveryFormat())
        loadPicture_->PlaceInStoreOf(*image);
    else
        loadPicture_->PlaceForTakeOverBy(*image);
    // However the load ends, the picture goes with it.
    const TScopeExit drop([this] { loadPicture_.reset(); });
    load();
}

bool TBrelvixIO::StartFromTheImage() { return Bitmap()->AssignImage(*attachment_.Bitmap()); }

// Reads the attached view afresh: one freed since the load began is gone.
void TBrelvixIO::ShowNewImage(bool repaintView)
{
    if (AttachedTBitmap() != nullptr && Bitmap() != nullptr && !aborting_)
        Bitmap()->RemoveAlphaChannel(false, clWhite);
    if (AttachedBrelvix() != nullptr) {
        if (repaintView)
            AttachedBrelvix()->Update();
        AttachedBrelvix()->DoImageChange();
    } else if (AttachedTImage() != nullptr) {
        AttachedTImage()->Invalidate();
    }
}
