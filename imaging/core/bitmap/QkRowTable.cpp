/*
 * Holds the bitmap's access guard for as long as the table lives, and serves row pointers either
 * from one block (first row plus step) or from per-row views that the destructor gives back.
 */
#include "imaging/core/bitmap/QkRowTable.h"

#include <algorithm>

TQkRowTable::TQkRowTable(TQkBitmap& bitmap, uint8_t access)
    : bitmap_(bitmap), access_(bitmap, access), count_(std::max(bitmap.GetHeight(), 0))
{
    if (bitmap.RowsInOneBlock(firstRow_, rowStep_))
        return;
    // RowsInOneBlock may have written firstRow_. Nulling it marks the per-row case, which
    // operator[] and the destructor both test.
    firstRow_ = nullptr;
    try {
        rows_.reserve(count_);
        for (int32_t y = 0; y < count_; ++y)
            rows_.push_back(bitmap.GetScanlineView(y));
    } catch (...) {
        // A row that cannot be had lets go of those that were.
        for (int32_t y = 0; y < static_cast<int32_t>(rows_.size()); ++y)
            bitmap.ReleaseScanlineView(y);
        throw;
    }
}

TQkRowTable::~TQkRowTable()
{
    if (firstRow_)
        return;
    for (int32_t y = 0; y < count_; ++y)
        bitmap_.ReleaseScanlineView(y);
}
