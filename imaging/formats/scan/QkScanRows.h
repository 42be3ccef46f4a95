#pragma once
// The rows of one scanned frame as they arrive, without their padding, in
// blocks of whole rows that never move once taken: each new block holds as
// many rows as all before it, up to 8 MiB, and no more than are still
// announced. A page of any length (a hand scan's too) is copied in once,
// and holds no more memory than about twice its rows: a device that
// announces a large page and sends little takes little.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/core/bitmap/QkPixelBlock.h"

class TQkScanRows {
public:
    // Empties the store for rows of `rowBytes` bytes, of which `expectedRows`
    // are announced (-1 when unknown).
    void Start(size_t rowBytes, int64_t expectedRows);
    // Bytes of the rows in order; a row may come in pieces. False when a
    // block cannot be had.
    bool Append(const uint8_t* data, size_t length);
    int64_t RowCount() const { return storedBytes_ / int64_t(rowBytes_); }
    const uint8_t* Row(int64_t row) const;
    void Clear();

private:
    struct TBlock {
        TQkPixelBlock Memory;
        int64_t FirstRow = 0;
        size_t Capacity = 0;
        size_t Used = 0;
    };

    size_t NextBlockRows() const;

    size_t rowBytes_ = 1;
    int64_t expectedRows_ = -1;
    int64_t storedBytes_ = 0;
    std::vector<TBlock> blocks_;
};
