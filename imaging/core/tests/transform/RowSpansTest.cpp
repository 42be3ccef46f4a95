#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "imaging/core/transform/QkThreadPool.h"

// The workers that run row spans are kept between calls; a call must still
// see each of its rows once, whoever else is calling.
namespace row_spans {

// Runs rows 0 .. rows - 1 over `workers` and counts how often each was seen.
std::vector<int32_t> SeenRows(int32_t rows, int32_t workers)
{
    std::vector<std::atomic<int32_t>> seen(static_cast<size_t>(rows));
    RunOnRowSpans(rows, workers, [&](const TRowSpan& span, int32_t) {
        for (int32_t row = span.First; row < span.First + span.Count; ++row)
            ++seen[static_cast<size_t>(row)];
    });
    return std::vector<int32_t>(seen.begin(), seen.end());
}

TEST(RowSpansTest, EveryRowRunsOnceWhateverTheWorkerCountBeforeIt)
{
    // Fewer workers after more: the workers a call leaves idle stay out of it.
    for (const int32_t workers : {6, 2, 5, 1, 3, 8, 2})
        EXPECT_EQ(SeenRows(97, workers), std::vector<int32_t>(97, 1)) << workers;
}

TEST(RowSpansTest, CallsFromSeveralThreadsAndFromWorkersEachRunTheirOwnRows)
{
    std::vector<std::thread> callers;
    std::atomic<int32_t> faults{0};
    for (int32_t caller = 0; caller < 4; ++caller)
        callers.emplace_back([&] {
            for (int32_t round = 0; round < 50; ++round)
                if (SeenRows(61, 4) != std::vector<int32_t>(61, 1))
                    ++faults;
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(faults.load(), 0);

    // A span's work that spreads rows of its own.
    std::atomic<int32_t> inner{0};
    RunOnRowSpans(4, 4, [&](const TRowSpan&, int32_t) {
        if (SeenRows(33, 3) == std::vector<int32_t>(33, 1))
            ++inner;
    });
    EXPECT_EQ(inner.load(), 4);
}

TEST(RowSpansTest, AFailingSpanIsRaisedAfterEverySpanFinished)
{
    std::atomic<int32_t> finished{0};
    EXPECT_THROW(RunOnRowSpans(40, 4,
                               [&](const TRowSpan&, int32_t index) {
                                   ++finished;
                                   if (index == 2)
                                       throw std::runtime_error("span 2");
                               }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 4);
    EXPECT_EQ(SeenRows(40, 4), std::vector<int32_t>(40, 1)); // the workers serve the next call
}

// A program may end while another thread spreads rows over the workers (a
// load on a worker, say), in the middle of a call or between two: the end
// stops the workers, lets that thread's calls finish, and ends.
[[noreturn]] void EndWhileRowsAreSpread()
{
    static std::atomic<int32_t> calls{0};
    std::thread([] {
        for (;;) {
            SeenRows(64, 4);
            ++calls;
        }
    }).detach();
    while (calls < 3)
        std::this_thread::yield();
    std::exit(0);
}

TEST(RowSpansTest, AProgramEndingWhileRowsAreSpreadEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int32_t round = 0; round < 20; ++round)
        EXPECT_EXIT(EndWhileRowsAreSpread(), ::testing::ExitedWithCode(0), "") << round;
}

} // namespace row_spans
