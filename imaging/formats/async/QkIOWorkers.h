#pragma once
// The component's worker threads: each runs one handed-off load or save.
// Workers run their operations one at a time in hand-off order, so two
// asynchronous operations never write the same image together; the hand-off
// itself returns at once. A load decodes into a picture of its own, which
// the main thread takes over when the load succeeded: the picture the main
// thread shows and paints is never written by a worker.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "platform/core/Threads.h"
#include "platform/ui/Messages.h"

// Messages posted to the attached view's window by operations on workers.
constexpr uint32_t QKM_IOREFRESH = WM_USER + 7000;
constexpr uint32_t QKM_DSHOWNEWFRAME = WM_USER + 7001;
constexpr uint32_t QKM_DSHOWEVENT = WM_USER + 7002;
// WParam: the percentage.
constexpr uint32_t QKM_IOPROGRESS = WM_USER + 7003;
constexpr uint32_t QKM_IOFINISHWORK = WM_USER + 7004;

// What a worker calls, named by the operation's argument list.
enum class TQkIOCallKind : uint8_t {
    FileProcedure = 0,
    StreamProcedure = 1,
    FileFunction = 2,
    StreamFunction = 4,
    FileWithType = 5,
    StreamWithType = 6,
    FrameIndex = 8,
    MetafileImport = 9,
    Url = 10,
    Acquisition = 11,
};

// A load (reads and scans too) is cancelled when its component goes; a save
// is waited for, as it keeps the user's file whole either way.
enum class TQkIOWork : uint8_t { Load, Save };

class TQkIOWorkers;

class TQkIOThread : public TThread {
public:
    // `operation` holds the operation bound to its component with copies of
    // its arguments (a stream argument stays the caller's).
    // `skipped`, when given, runs in its place when a wait cancels the
    // operation before it began.
    TQkIOThread(TQkIOWorkers& owner, TQkIOCallKind kind, TQkIOWork work, std::function<void()> operation,
                std::function<void()> skipped, uint64_t turn);
    // Its thread may still be leaving its body; never destroyed by itself.
    ~TQkIOThread() override { WaitFor(); }

    TQkIOCallKind Kind() const { return kind_; }

protected:
    void Execute() override;

private:
    friend class TQkIOWorkers;

    TQkIOWorkers& owner_;
    const TQkIOCallKind kind_;
    const TQkIOWork work_;
    const std::function<void()> operation_;
    const std::function<void()> skipped_;
    // The place in the component's hand-off order.
    const uint64_t turn_;
    // Guarded by the owner's lock.
    std::thread::id threadId_;
    // Skips the operation: a wait cancelled it before its turn.
    bool cancelled_ = false;
    // Keeps Aborting set however the operation begins.
    bool stopAsked_ = false;
    // The picture a load decodes; only its own thread touches it, and the
    // main thread while the worker waits for it to take the picture over.
    std::unique_ptr<TQkBitmap> decoded_;
};

class TQkIOWorkers {
public:
    // `aborting` is the component's flag: set when an operation raises and
    // when a wait asks the workers to stop; `cancelled` says that the stop
    // was asked for.
    TQkIOWorkers(std::atomic<bool>& aborting, std::atomic<bool>& cancelled);
    // Waits for every worker.
    ~TQkIOWorkers();
    TQkIOWorkers(const TQkIOWorkers&) = delete;
    TQkIOWorkers& operator=(const TQkIOWorkers&) = delete;

    // Registers a worker for `operation` and starts it. Raises when no
    // thread can be started; nothing is registered then.
    void HandOff(TQkIOCallKind kind, TQkIOWork work, std::function<void()> operation, std::function<void()> skipped);
    // Whether the calling thread is one of the registered workers.
    bool InWorkerThread() const;
    // Whether a worker waits for a handler that the calling thread runs further up its stack
    // (TThread::WaitsForCaller): the others wait for its turn to end, so none of them can then be
    // waited for, and whoever owns the workers keeps them for the process, which ends from there.
    bool WaitsForCaller() const;
    // Returns when no worker is left. With `abort`, every operation handed
    // off so far is cancelled first: one still waiting for its turn is
    // skipped, and the one whose turn it is keeps Aborting set however it
    // begins, so that it stops at its next unit. On the main thread, calls
    // that workers synchronise are served meanwhile; on a worker it returns
    // at once, as a worker cannot wait for itself, and so it does while a
    // worker waits for the caller.
    void Wait(bool abort);
    // Cancels the loads handed off so far as Wait(true) does, then waits for
    // every worker: the saves run to their end.
    void CancelLoadsAndWait();
    // Clears Aborting and the cancel as an operation begins on the calling
    // thread, unless a wait already cancelled the worker it runs on.
    void BeginOperation();

    // The picture of the load running on the calling thread, kept until the
    // worker ends; nullptr on any other thread and in a save.
    TQkBitmap* DecodedImage() const;
    // Gives the load running on the calling thread a new empty picture to be
    // taken over by `target` (TQkBitmap::PlaceForTakeOverBy); nothing on any
    // other thread and in a save.
    void NewDecodedImage(const TQkBitmap& target);

private:
    friend class TQkIOThread;

    void RunWorker(TQkIOThread& worker);
    // Marks the operations to stop: with `savesToo` false only the loads.
    void Cancel(bool savesToo);
    void WaitForWorkers();
    // The worker of this component that runs on the calling thread.
    TQkIOThread* CallingWorker() const;
    // Takes the ended workers out of the lock, to be joined by the caller.
    std::vector<std::unique_ptr<TQkIOThread>> TakeEnded();

    std::atomic<bool>& aborting_;
    std::atomic<bool>& cancelledFlag_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<TQkIOThread>> running_;
    // Left the list, their threads ending; joined by whoever takes them.
    std::vector<std::unique_ptr<TQkIOThread>> ended_;
    uint64_t nextTurn_ = 0;
    uint64_t turn_ = 0;
    // The size of running_, readable without the lock by the main thread's
    // wait, which runs under the call queue's lock.
    std::atomic<size_t> registered_{0};
};
