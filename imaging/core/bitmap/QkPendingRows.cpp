/*
 * Settles each row at most once: Settle's unlocked acquire check skips rows already done, and the
 * recheck under the mutex keeps two racing threads from both filling one row.
 */
#include "imaging/core/bitmap/QkPendingRows.h"

#include <cstring>

TQkPendingRows::TQkPendingRows(int32_t rows, uint8_t value)
    : settled_(std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(rows))), value_(value)
{}

void TQkPendingRows::SettleFirstTime(int32_t row, uint8_t* start, int32_t length)
{
    const std::lock_guard<std::mutex> settling(settling_);
    if (settled_[row].load(std::memory_order_relaxed))
        return;
    std::memset(start, value_, static_cast<size_t>(length));
    settled_[row].store(true, std::memory_order_release);
}
