#include "imaging/core/transform/QkThreadPool.h"

#include "imaging/core/QkSystem.h"

#include <algorithm>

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

// One span's work on a thread of the pool; what escapes it is kept for the
// caller, which raises the first span's failure.
class TRowSpanThread : public TThread {
public:
    TRowSpanThread(const TRowSpanWork& work, const TRowSpan& span, int32_t index, std::exception_ptr& failure)
        : work_(work), span_(span), index_(index), failure_(failure)
    {}
    ~TRowSpanThread() override { WaitFor(); }

protected:
    void Execute() override
    {
        try {
            work_(span_, index_);
        } catch (...) {
            failure_ = std::current_exception();
        }
    }

private:
    const TRowSpanWork& work_;
    TRowSpan span_;
    int32_t index_;
    std::exception_ptr& failure_;
};

} // namespace

TQkThreadPool::~TQkThreadPool() { WaitAll(); }

void TQkThreadPool::Add(std::unique_ptr<TThread> thread)
{
    threads_.push_back(std::move(thread));
    threads_.back()->Start();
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
    TQkThreadPool pool;
    for (int32_t index = 1; index < workers; ++index)
        pool.Add(std::make_unique<TRowSpanThread>(work, spans[index], index, failures[index]));
    try {
        work(spans[0], 0);
    } catch (...) {
        failures[0] = std::current_exception();
    }
    pool.WaitAll();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}
