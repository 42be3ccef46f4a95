#include "imaging/formats/async/QkIOWorkers.h"

#include <algorithm>
#include <utility>

#include "platform/core/MainThread.h"

namespace {

// The worker whose body runs on this thread.
thread_local TQkIOThread* runningWorker = nullptr;

} // namespace

TQkIOThread::TQkIOThread(TQkIOWorkers& owner, TQkIOCallKind kind, TQkIOWork work, std::function<void()> operation,
                         std::function<void()> skipped, uint64_t turn)
    : owner_(owner), kind_(kind), work_(work), operation_(std::move(operation)), skipped_(std::move(skipped)),
      turn_(turn)
{}

void TQkIOThread::Execute()
{
    runningWorker = this;
    owner_.RunWorker(*this);
    runningWorker = nullptr;
}

TQkIOWorkers::TQkIOWorkers(std::atomic<bool>& aborting, std::atomic<bool>& cancelled)
    : aborting_(aborting), cancelledFlag_(cancelled)
{}

TQkIOWorkers::~TQkIOWorkers()
{
    Wait(false);
    // Joins the last workers, which may still be notifying.
    TakeEnded();
}

std::vector<std::unique_ptr<TQkIOThread>> TQkIOWorkers::TakeEnded()
{
    std::lock_guard<std::mutex> lock(lock_);
    return std::exchange(ended_, {});
}

void TQkIOWorkers::HandOff(TQkIOCallKind kind, TQkIOWork work, std::function<void()> operation,
                           std::function<void()> skipped)
{
    std::vector<std::unique_ptr<TQkIOThread>> ended = TakeEnded();
    std::lock_guard<std::mutex> lock(lock_);
    running_.push_back(
        std::make_unique<TQkIOThread>(*this, kind, work, std::move(operation), std::move(skipped), nextTurn_));
    // The new thread's first step takes the lock, so starting it here lets
    // a failed start be undone before anyone saw its turn.
    try {
        running_.back()->Start();
    } catch (...) {
        running_.pop_back();
        throw;
    }
    ++nextTurn_;
    registered_.store(running_.size());
}

bool TQkIOWorkers::InWorkerThread() const
{
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(lock_);
    return std::any_of(running_.begin(), running_.end(),
                       [self](const std::unique_ptr<TQkIOThread>& worker) { return worker->threadId_ == self; });
}

bool TQkIOWorkers::WaitsForCaller() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return std::any_of(running_.begin(), running_.end(),
                       [](const std::unique_ptr<TQkIOThread>& worker) { return worker->WaitsForCaller(); });
}

void TQkIOWorkers::RunWorker(TQkIOThread& worker)
{
    bool cancelled = false;
    {
        std::unique_lock<std::mutex> lock(lock_);
        worker.threadId_ = std::this_thread::get_id();
        changed_.wait(lock, [&] { return turn_ == worker.turn_; });
        cancelled = worker.cancelled_;
    }
    // Nothing raised by an operation reaches anyone; Aborting tells, as it
    // tells of an operation that was stopped before it started.
    if (cancelled) {
        aborting_ = true;
        if (worker.skipped_)
            worker.skipped_();
    } else {
        try {
            worker.operation_();
        } catch (...) {
            aborting_ = true;
        }
    }
    // A failed or cancelled load's picture goes here; the one shown stays.
    worker.decoded_.reset();
    {
        std::lock_guard<std::mutex> lock(lock_);
        ++turn_;
        auto self = std::find_if(running_.begin(), running_.end(),
                                 [&](const std::unique_ptr<TQkIOThread>& entry) { return entry.get() == &worker; });
        ended_.push_back(std::move(*self));
        running_.erase(self);
        registered_.store(running_.size());
    }
    // Every waiter re-reads the list: the destructor and a user's wait may
    // both be waiting.
    changed_.notify_all();
    SignalMainThread();
}

void TQkIOWorkers::BeginOperation()
{
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(lock_);
    const bool cancelled = std::any_of(running_.begin(), running_.end(), [self](const auto& worker) {
        return worker->threadId_ == self && worker->stopAsked_;
    });
    aborting_ = cancelled;
    cancelledFlag_ = cancelled;
}

void TQkIOWorkers::Cancel(bool savesToo)
{
    // Under the lock, so that an operation beginning meanwhile either clears
    // the flags before they are set or finds its worker cancelled.
    std::lock_guard<std::mutex> lock(lock_);
    bool stopsRunning = savesToo;
    for (const std::unique_ptr<TQkIOThread>& worker : running_) {
        if (!savesToo && worker->work_ == TQkIOWork::Save)
            continue;
        worker->cancelled_ = worker->turn_ != turn_;
        worker->stopAsked_ = true;
        stopsRunning = stopsRunning || worker->turn_ == turn_;
    }
    // A save that runs on polls the same flag.
    if (stopsRunning) {
        aborting_ = true;
        cancelledFlag_ = true;
    }
}

void TQkIOWorkers::Wait(bool abort)
{
    if (abort)
        Cancel(true);
    WaitForWorkers();
}

void TQkIOWorkers::CancelLoadsAndWait()
{
    Cancel(false);
    WaitForWorkers();
}

void TQkIOWorkers::WaitForWorkers()
{
    if (InWorkerThread() || WaitsForCaller())
        return;
    if (IsMainThread()) {
        // A worker may be waiting in Synchronize for the main thread. With
        // none, the wait that every call on the main thread makes before it
        // begins must not run other threads' calls in the middle of it.
        if (registered_.load() != 0)
            ServeMainThreadUntil([this] { return registered_.load() == 0; });
    } else {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait(lock, [this] { return running_.empty(); });
    }
    TakeEnded();
}

TQkIOThread* TQkIOWorkers::CallingWorker() const
{
    return runningWorker != nullptr && &runningWorker->owner_ == this ? runningWorker : nullptr;
}

TQkBitmap* TQkIOWorkers::DecodedImage() const
{
    const TQkIOThread* worker = CallingWorker();
    return worker != nullptr ? worker->decoded_.get() : nullptr;
}

void TQkIOWorkers::NewDecodedImage(const TQkBitmap& target)
{
    TQkIOThread* worker = CallingWorker();
    if (worker == nullptr || worker->work_ != TQkIOWork::Load)
        return;
    worker->decoded_ = std::make_unique<TQkBitmap>();
    worker->decoded_->PlaceForTakeOverBy(target);
}
