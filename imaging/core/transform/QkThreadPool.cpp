#include "imaging/core/transform/QkThreadPool.h"

#include "imaging/core/QkSystem.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

// Below this many pixels a worker costs more to start than it saves.
constexpr int64_t PixelsPerWorker = 1 << 16;
// The same for bytes that are only moved: a 24-megapixel turn still takes
// every core, a 1080p one (6 MB) stays on one.
constexpr int64_t MovedBytesPerWorker = int64_t(4) << 20;

// `units` of work, `perWorker` of them worth a worker of its own.
int32_t WorkersFor(int64_t units, int64_t perWorker)
{
    const int64_t worth = std::max<int64_t>(1, units / perWorker);
    return static_cast<int32_t>(std::min<int64_t>(GetProcessorCoreCount(), worth));
}

// Runs one span's work; what escapes it is kept for the caller.
void RunSpan(const TRowSpanWork& work, const TRowSpan& span, int32_t index, std::exception_ptr& failure)
{
    try {
        work(span, index);
    } catch (...) {
        failure = std::current_exception();
    }
}

// One span's work on a thread started for it.
class TRowSpanThread : public TThread {
public:
    TRowSpanThread(const TRowSpanWork& work, const TRowSpan& span, int32_t index, std::exception_ptr& failure)
        : work_(work), span_(span), index_(index), failure_(failure)
    {}
    ~TRowSpanThread() override { WaitFor(); }

protected:
    void Execute() override { RunSpan(work_, span_, index_, failure_); }

private:
    const TRowSpanWork& work_;
    TRowSpan span_;
    int32_t index_;
    std::exception_ptr& failure_;
};

// Runs spans 1 .. n - 1 of one call on threads kept waiting between calls.
// Starting threads for each call cost milliseconds (on a virtual machine up
// to 8 ms for six), as much as a whole 1080p resample.
// The process's end stops and joins them, but keeps their owner: a thread
// that still runs then (a load on a worker, say) may be waiting for its
// spans, or start a call, and finds the spans it handed over served and a
// new call refused, where a destroyed owner had it wait on a condition
// variable the end had destroyed, for ever.
class TSpanWorkers {
public:
    static TSpanWorkers& Instance()
    {
        static TSpanWorkers* const workers = [] {
            auto* created = new TSpanWorkers;
            std::atexit([] { Instance().Stop(); });
            return created;
        }();
        return *workers;
    }

    // Runs every span and returns once all have finished; false, having run
    // nothing, when the workers are not free: another thread's call holds
    // them, or this is one of them. Spans past the workers the system lets
    // it start run on the calling thread.
    bool TryRun(const std::vector<TRowSpan>& spans, const TRowSpanWork& work,
                std::vector<std::exception_ptr>& failures);

private:
    TSpanWorkers() = default;
    // Lets each worker finish the span it was handed, then joins them all.
    void Stop();
    void Serve(size_t slot);
    // False when the system has no thread, or no memory, for another worker.
    bool StartWorker();

    std::mutex callLock_; // held by the one call the workers serve
    std::mutex stateLock_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::vector<std::thread> threads_;
    uint64_t generation_ = 0;
    int32_t pending_ = 0;
    bool stopping_ = false;
    // The current call's; a worker it does not need may wake after it
    // returned, and reads only the count.
    size_t spanCount_ = 0;
    const std::vector<TRowSpan>* spans_ = nullptr;
    const TRowSpanWork* work_ = nullptr;
    std::vector<std::exception_ptr>* failures_ = nullptr;
};

thread_local bool onSpanWorker = false;

void TSpanWorkers::Stop()
{
    {
        std::lock_guard<std::mutex> state(stateLock_);
        stopping_ = true;
    }
    wake_.notify_all();
    // No call starts a worker once stopping_ is set: the list stays as it is.
    for (std::thread& thread : threads_)
        thread.join();
}

bool TSpanWorkers::TryRun(const std::vector<TRowSpan>& spans, const TRowSpanWork& work,
                          std::vector<std::exception_ptr>& failures)
{
    std::unique_lock<std::mutex> call(callLock_, std::try_to_lock);
    if (onSpanWorker || !call.owns_lock())
        return false;
    size_t served = 0;
    {
        std::lock_guard<std::mutex> state(stateLock_);
        if (stopping_)
            return false;
        while (threads_.size() + 1 < spans.size() && StartWorker()) {}
        served = std::min(spans.size(), threads_.size() + 1);
        spanCount_ = served;
        spans_ = &spans;
        work_ = &work;
        failures_ = &failures;
        pending_ = static_cast<int32_t>(served) - 1;
        ++generation_;
    }
    wake_.notify_all();
    RunSpan(work, spans[0], 0, failures[0]);
    for (size_t index = served; index < spans.size(); ++index)
        RunSpan(work, spans[index], static_cast<int32_t>(index), failures[index]);
    std::unique_lock<std::mutex> state(stateLock_);
    finished_.wait(state, [this] { return pending_ == 0; });
    return true;
}

bool TSpanWorkers::StartWorker()
{
    try {
        threads_.emplace_back([this, slot = threads_.size()] { Serve(slot); });
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Worker `slot` runs span slot + 1 of each call that has one.
void TSpanWorkers::Serve(size_t slot)
{
    onSpanWorker = true;
    const size_t index = slot + 1;
    uint64_t served = 0;
    std::unique_lock<std::mutex> state(stateLock_);
    for (;;) {
        wake_.wait(state, [&] { return stopping_ || generation_ != served; });
        // A call waits for its span even when the stop comes first.
        if (generation_ == served)
            return;
        served = generation_;
        if (index >= spanCount_)
            continue;
        // The call waits for this span: what it handed over stays put.
        const TRowSpanWork& work = *work_;
        const TRowSpan span = (*spans_)[index];
        std::exception_ptr& failure = (*failures_)[index];
        state.unlock();
        RunSpan(work, span, static_cast<int32_t>(index), failure);
        state.lock();
        if (--pending_ == 0)
            finished_.notify_one();
    }
}

} // namespace

TQkThreadPool::~TQkThreadPool() { WaitAll(); }

bool TQkThreadPool::Add(std::unique_ptr<TThread> thread)
{
    threads_.push_back(std::move(thread));
    try {
        threads_.back()->Start();
    } catch (const EThread&) {
        threads_.pop_back();
        return false;
    } catch (const std::bad_alloc&) {
        threads_.pop_back();
        return false;
    }
    return true;
}

void TQkThreadPool::WaitAll()
{
    for (std::unique_ptr<TThread>& thread : threads_) {
        thread->WaitFor();
        thread.reset();
    }
    threads_.clear();
}

std::vector<TRowSpan> SplitRows(int32_t rows, int32_t workers)
{
    workers = std::max(workers, 1);
    const int32_t share = rows / workers;
    std::vector<TRowSpan> spans(workers);
    for (int32_t index = 0; index < workers; ++index)
        spans[index] = {index * share, index + 1 < workers ? share : rows - (workers - 1) * share};
    return spans;
}

int32_t WorkersForPixels(int64_t pixels) { return WorkersFor(pixels, PixelsPerWorker); }

int32_t WorkersForMovedBytes(int64_t bytes) { return WorkersFor(bytes, MovedBytesPerWorker); }

void RunOnRowSpans(int32_t rows, int32_t workers, const TRowSpanWork& work)
{
    workers = std::max(1, std::min(workers, rows));
    const std::vector<TRowSpan> spans = SplitRows(rows, workers);
    std::vector<std::exception_ptr> failures(workers);
    if (workers == 1)
        RunSpan(work, spans[0], 0, failures[0]);
    else if (!TSpanWorkers::Instance().TryRun(spans, work, failures)) {
        TQkThreadPool pool;
        std::vector<int32_t> unstarted;
        for (int32_t index = 1; index < workers; ++index)
            if (!pool.Add(std::make_unique<TRowSpanThread>(work, spans[index], index, failures[index])))
                unstarted.push_back(index);
        RunSpan(work, spans[0], 0, failures[0]);
        for (const int32_t index : unstarted)
            RunSpan(work, spans[index], index, failures[index]);
        pool.WaitAll();
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}
