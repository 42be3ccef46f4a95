#pragma once
// Every row of a bitmap mapped at once, so that loops (and worker threads)
// can address any row without calling back into the bitmap: a file-stored
// bitmap maps a view per row, and its other getters may re-sync storage.
// Rows in one block of memory are found from the first and the step
// between them, so that a tall bitmap's table costs nothing a row.

#include "imaging/core/bitmap/QkBitmap.h"

#include <vector>

class TQkRowTable {
public:
    TQkRowTable(TQkBitmap& bitmap, uint8_t access);
    ~TQkRowTable();
    TQkRowTable(const TQkRowTable&) = delete;
    TQkRowTable& operator=(const TQkRowTable&) = delete;

    uint8_t* operator[](int32_t y) const { return firstRow_ ? firstRow_ + y * rowStep_ : rows_[y]; }
    int32_t Count() const { return count_; }

private:
    TQkBitmap& bitmap_;
    TQkAccessGuard access_;
    int32_t count_ = 0;
    uint8_t* firstRow_ = nullptr;
    int64_t rowStep_ = 0;
    std::vector<uint8_t*> rows_;
};
