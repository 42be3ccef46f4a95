// What the view owns on demand: its input/output and processing components
// and its transition engine, and the messages its video object posts.

#include "imaging/core/BrelvixProc.h"
#include "imaging/core/transitions/QkTransitions.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/async/QkIOWorkers.h"
#include "imaging/formats/media/QkDirectShow.h"
#include "imaging/views/BrelvixView.h"

// Creates the view's I/O component, processor and transition engine on first access, each owned
// through a unique_ptr and attached back to the view. The view's progress and finish handlers are
// copied into each component when it is created, and the setters copy them again into any
// component that already exists. Video work goes through the I/O component's existing DirectShow
// object: messages count only when they carry that object, its notify window follows the view's
// handle, and its picture is fitted to the current layer.
TBrelvixIO& TBrelvixView::GetIO()
{
    if (!io_) {
        io_ = std::make_unique<TBrelvixIO>(nullptr);
        io_->SetAttachedBrelvix(this);
        io_->OnProgress = OnProgress;
        io_->OnFinishWork = OnFinishWork;
    }
    return *io_;
}

// Owned by the view alone, the processor keeps undo entries (AutoUndo) as
// every processor with an owner does.
TBrelvixProc& TBrelvixView::GetProcessor()
{
    // Unlike the I/O component, the processor also takes OnSaveUndo, which is copied only here at
    // creation.
    if (!processor_) {
        processor_ = std::make_unique<TBrelvixProc>(nullptr);
        processor_->SetAutoUndo(true);
        processor_->SetAttachedBrelvix(this);
        processor_->OnProgress = OnProgress;
        processor_->OnFinishWork = OnFinishWork;
        processor_->OnSaveUndo = OnSaveUndo;
    }
    return *processor_;
}

void TBrelvixView::SetOnProgress(TQkViewProgressEvent handler)
{
    OnProgress = std::move(handler);
    // A component created later picks the handler up in its getter, so only existing ones need the
    // copy.
    if (io_)
        io_->OnProgress = OnProgress;
    if (processor_)
        processor_->OnProgress = OnProgress;
}

void TBrelvixView::SetOnFinishWork(TNotifyEvent handler)
{
    OnFinishWork = std::move(handler);
    if (io_)
        io_->OnFinishWork = OnFinishWork;
    if (processor_)
        processor_->OnFinishWork = OnFinishWork;
}

TQkTransitionEffects& TBrelvixView::Transitions()
{
    if (!transitions_)
        transitions_ = std::make_unique<TQkTransitionEffects>(*this);
    return *transitions_;
}

// Setting any transition handler creates the engine if it does not exist yet.
void TBrelvixView::SetOnTransitionStop(TNotifyEvent handler) { Transitions().OnTransitionStop = std::move(handler); }

void TBrelvixView::SetOnTransitionStep(TQkTransitionStepEvent handler)
{
    Transitions().OnTransitionStep = std::move(handler);
}

void TBrelvixView::SetOnTransitionPaint(TQkOnTransitionPaint handler)
{
    Transitions().SetOnTransitionPaint(std::move(handler));
}

TQkDirectShow* TBrelvixView::ActiveVideo()
{
    TQkDirectShow* video = io_ ? io_->ExistingDirectShow() : nullptr;
    // Null unless the video uses the windowless renderer and its graph is active.
    return video && video->UsesWindowlessRenderer() && video->IsGraphActive() ? video : nullptr;
}

// The messages come from the video object's threads with the object as
// their parameter: only the view's own object is trusted with it.
void TBrelvixView::VideoMessage(const TMessage& message, bool newFrame)
{
    TQkDirectShow* own = io_ ? io_->ExistingDirectShow() : nullptr;
    // Messages whose LParam is not the current object, or that arrive once no object exists, are
    // dropped.
    if (!own || reinterpret_cast<TQkDirectShow*>(message.LParam) != own)
        return;
    if (newFrame) {
        // The frame is marked handled even when no graph or handler is present.
        own->FrameHandled();
        if (own->HasGraph() && OnDShowNewFrame)
            OnDShowNewFrame(this);
    } else if (own->HasGraph() && OnDShowEvent) {
        OnDShowEvent(this);
    }
}

void TBrelvixView::FollowWindowForVideo()
{
    const HWND window = Handle();
    TQkDirectShow* video = io_ ? io_->ExistingDirectShow() : nullptr;
    // The first call only records the handle (lastPaintedWindow_ is 0); later calls re-target only
    // when the handle changed.
    if (video && lastPaintedWindow_ != 0 && lastPaintedWindow_ != window)
        video->SetNotifyWindow(window, QKM_DSHOWNEWFRAME, QKM_DSHOWEVENT);
    lastPaintedWindow_ = window;
}

// The video covers exactly the current layer's place.
void TBrelvixView::PlaceVideo(TQkDirectShow& video)
{
    int32_t w = 0, h = 0;
    video.GetNativeVideoSize(w, h);
    TQkLayer& layer = CurrentLayer();
    TQkBitmap& bitmap = *layer.Bitmap();
    // Guards the divisions below against a zero size.
    if (w <= 0 || h <= 0 || bitmap.GetWidth() == 0 || bitmap.GetHeight() == 0)
        return;
    // For example, a 1280-wide bitmap over 640-wide video gives rx 2, so a source rect at x 200,
    // width 400, maps to video left 100, width 200.
    const double rx = double(bitmap.GetWidth()) / w;
    const double ry = double(bitmap.GetHeight()) / h;
    const auto& [sx, sy, sw, sh] = layer.SourceRect;
    const auto& [dx, dy, dw, dh] = layer.DrawRect;
    const int32_t left = static_cast<int32_t>(sx / rx);
    const int32_t top = static_cast<int32_t>(sy / ry);
    video.SetVideoPosition(Rect(left, top, left + static_cast<int32_t>(sw / rx), top + static_cast<int32_t>(sh / ry)),
                           Rect(dx, dy, dx + dw, dy + dh));
}
