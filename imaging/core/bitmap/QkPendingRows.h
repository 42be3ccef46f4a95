#pragma once
// Rows that hold one value before anybody looks at them: the value is
// written into a row the first time the row is handed out, so a plane made
// all one value takes memory only for the rows that are really read or
// written. Rows may be handed out from several threads at once.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class TQkPendingRows {
public:
    TQkPendingRows(int32_t rows, uint8_t value);

    // Writes the value into `row`, `length` bytes at `start`, unless the row
    // had it already.
    void Settle(int32_t row, uint8_t* start, int32_t length)
    {
        if (!settled_[row].load(std::memory_order_acquire))
            SettleFirstTime(row, start, length);
    }

private:
    void SettleFirstTime(int32_t row, uint8_t* start, int32_t length);

    std::unique_ptr<std::atomic<bool>[]> settled_;
    std::mutex settling_;
    uint8_t value_;
};
