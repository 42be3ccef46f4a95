#pragma once
// Worker threads started together and waited for together, and the split of
// an image's rows over them. Kernels split by rows so that each pixel is
// computed the same way whatever the number of workers: one thread and N
// threads give the same bytes.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Threads.h"

class TQkThreadPool {
public:
    TQkThreadPool() = default;
    // Waits for every thread.
    ~TQkThreadPool();
    TQkThreadPool(const TQkThreadPool&) = delete;
    TQkThreadPool& operator=(const TQkThreadPool&) = delete;

    // Takes a thread that has not been started and starts it; false, the
    // thread dropped, when the system cannot start it.
    bool Add(std::unique_ptr<TThread> thread);
    // Waits for each thread in order and frees it; the pool is then empty.
    void WaitAll();
    size_t Count() const { return threads_.size(); }

private:
    std::vector<std::unique_ptr<TThread>> threads_;
};

// Rows first .. first + Count - 1 of one worker.
struct TRowSpan {
    int32_t First = 0;
    int32_t Count = 0;
};

// Workers 0 .. n - 2 take rows div n rows each, the last worker the rest.
std::vector<TRowSpan> SplitRows(int32_t rows, int32_t workers);

// The workers worth starting for `pixels` pixels of work: the core count,
// fewer when each would get too little to pay for its thread; at least 1.
int32_t WorkersForPixels(int64_t pixels);

// The workers worth starting to move `bytes` bytes without arithmetic on
// them (turns, flips): a moved pixel is far less work than a computed one,
// and at 1080p a second thread cost more than the whole move.
int32_t WorkersForMovedBytes(int64_t bytes);

// Runs work(span, index) for each of the spans SplitRows(rows, workers)
// gives: span 0 on the calling thread, every other on a worker thread kept
// waiting between calls (on threads started for the call when another
// thread's call holds those, or when a worker calls; on the calling thread
// when the system cannot start another), and returns when all have finished. An exception escaping a worker is raised
// again here, after every worker has stopped.
using TRowSpanWork = std::function<void(const TRowSpan& span, int32_t index)>;
void RunOnRowSpans(int32_t rows, int32_t workers, const TRowSpanWork& work);
