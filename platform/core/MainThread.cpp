#include "platform/core/MainThread.h"

#include "platform/core/Exceptions.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

// Filled during static initialisation, which runs on the process's first thread.
std::atomic<std::thread::id> mainThreadId{std::this_thread::get_id()};

struct SyncState {
    bool done = false;
    std::exception_ptr error;
};

struct PendingCall {
    std::function<void()> Method;
    const void* Owner = nullptr;
    std::shared_ptr<SyncState> Sync; // null for queued calls
    std::thread::id Sender; // the thread that waits for a synchronised call
};

// The queue outlives every thread that sends to it. A worker waiting for its call when the
// process ends waits on it until the process is gone: the end runs no main loop for the call, and
// must not wait for the worker either, as destroying a condition variable waits for its waiters.
struct TCallQueue {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<PendingCall> Calls;
    // Bumped by SignalMainThread so a serving main thread re-checks its condition.
    uint64_t SignalCount = 0;

    std::mutex HookMutex;
    std::function<void()> WakeHook;
    std::function<bool()> PendingMessageHandler;

    // The senders of the synchronised calls the main thread runs now, innermost last; only the
    // main thread reads and writes it.
    std::vector<std::thread::id> Serving;
};

TCallQueue& Queue()
{
    static TCallQueue* const queue = new TCallQueue;
    return *queue;
}

void WakeMainThread()
{
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(Queue().HookMutex);
        hook = Queue().WakeHook;
    }
    if (hook)
        hook();
}

void Post(PendingCall call)
{
    {
        std::lock_guard<std::mutex> lock(Queue().Mutex);
        Queue().Calls.push_back(std::move(call));
    }
    Queue().Changed.notify_all();
    WakeMainThread();
}

void RunSynchronised(PendingCall& call)
{
    std::vector<std::thread::id>& serving = Queue().Serving;
    serving.push_back(call.Sender);
    try {
        call.Method();
    } catch (...) {
        call.Sync->error = std::current_exception();
    }
    serving.pop_back();
    {
        std::lock_guard<std::mutex> lock(Queue().Mutex);
        call.Sync->done = true;
    }
    Queue().Changed.notify_all();
}

bool HasSynchronisedCall()
{
    return std::any_of(Queue().Calls.begin(), Queue().Calls.end(),
                       [](const PendingCall& call) { return call.Sync != nullptr; });
}

// Runs the calls present now, taking them from the queue one at a time: a call that frees an
// object removes that object's later calls, and a call that waits for a worker still lets the
// worker's synchronised call be served. A queued call's exception leaves the rest queued.
bool RunPendingCalls()
{
    size_t budget;
    {
        std::lock_guard<std::mutex> lock(Queue().Mutex);
        budget = Queue().Calls.size();
    }
    bool ranAny = false;
    for (; budget > 0; --budget) {
        PendingCall call;
        {
            std::lock_guard<std::mutex> lock(Queue().Mutex);
            if (Queue().Calls.empty())
                break;
            call = std::move(Queue().Calls.front());
            Queue().Calls.pop_front();
        }
        ranAny = true;
        if (call.Sync)
            RunSynchronised(call);
        else
            call.Method();
    }
    return ranAny;
}

// Runs the synchronised calls present now, leaving queued ones in place.
void RunSynchronisedCalls()
{
    std::deque<PendingCall> batch;
    {
        std::lock_guard<std::mutex> lock(Queue().Mutex);
        const auto queued = std::stable_partition(Queue().Calls.begin(), Queue().Calls.end(),
                                                  [](const PendingCall& call) { return call.Sync != nullptr; });
        batch.assign(std::make_move_iterator(Queue().Calls.begin()), std::make_move_iterator(queued));
        Queue().Calls.erase(Queue().Calls.begin(), queued);
    }
    for (PendingCall& call : batch)
        RunSynchronised(call);
}

} // namespace

std::thread::id MainThreadID() { return mainThreadId.load(); }
bool IsMainThread() { return std::this_thread::get_id() == mainThreadId.load(); }
void SetMainThreadID(std::thread::id id) { mainThreadId.store(id); }

void RunInMainThread(const std::function<void()>& method)
{
    if (IsMainThread()) {
        method();
        return;
    }
    auto sync = std::make_shared<SyncState>();
    Post(PendingCall{method, nullptr, sync, std::this_thread::get_id()});
    {
        std::unique_lock<std::mutex> lock(Queue().Mutex);
        Queue().Changed.wait(lock, [&] { return sync->done; });
    }
    if (sync->error)
        std::rethrow_exception(sync->error);
}

bool WaitsForTheCaller(std::thread::id thread)
{
    if (!IsMainThread())
        return false;
    const std::vector<std::thread::id>& serving = Queue().Serving;
    return std::find(serving.begin(), serving.end(), thread) != serving.end();
}

void QueueInMainThread(std::function<void()> method, const void* owner)
{
    if (IsMainThread()) {
        method();
        return;
    }
    Post(PendingCall{std::move(method), owner, nullptr, {}});
}

void RemoveQueuedCalls(const void* owner)
{
    std::lock_guard<std::mutex> lock(Queue().Mutex);
    std::erase_if(Queue().Calls, [owner](const PendingCall& call) { return !call.Sync && call.Owner == owner; });
}

bool CheckSynchronize(uint32_t timeoutMs)
{
    if (!IsMainThread())
        throw CreateFmt<EThread>("CheckSynchronize called from thread $%x, which is NOT the main thread",
                                 static_cast<unsigned>(::gettid()));
    if (timeoutMs > 0) {
        std::unique_lock<std::mutex> lock(Queue().Mutex);
        Queue().Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return !Queue().Calls.empty(); });
    }
    return RunPendingCalls();
}

void ServeMainThreadUntil(const std::function<bool()>& done)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(Queue().Mutex);
            uint64_t seen = Queue().SignalCount;
            while (!done() && !HasSynchronisedCall()) {
                Queue().Changed.wait(lock, [&] { return Queue().SignalCount != seen || HasSynchronisedCall(); });
                seen = Queue().SignalCount;
            }
            if (!HasSynchronisedCall())
                return;
        }
        RunSynchronisedCalls();
    }
}

void SignalMainThread()
{
    {
        std::lock_guard<std::mutex> lock(Queue().Mutex);
        ++Queue().SignalCount;
    }
    Queue().Changed.notify_all();
}

void SetWakeMainThreadHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(Queue().HookMutex);
    Queue().WakeHook = std::move(hook);
}

void SetPendingMessageHandler(std::function<bool()> processOne)
{
    std::lock_guard<std::mutex> lock(Queue().HookMutex);
    Queue().PendingMessageHandler = std::move(processOne);
}

bool ProcessPendingMessage()
{
    std::function<bool()> handler;
    {
        std::lock_guard<std::mutex> lock(Queue().HookMutex);
        handler = Queue().PendingMessageHandler;
    }
    return handler && handler();
}
