#include "imaging/core/bitmap/QkRowTable.h"

#include <algorithm>

TQkRowTable::TQkRowTable(TQkBitmap& bitmap, uint8_t access)
    : bitmap_(bitmap), access_(bitmap, access), count_(std::max(bitmap.GetHeight(), 0))
{
    if (bitmap.RowsInOneBlock(firstRow_, rowStep_))
        return;
    firstRow_ = nullptr;
    rows_.reserve(count_);
    for (int32_t y = 0; y < count_; ++y)
        rows_.push_back(bitmap.GetScanlineView(y));
}

TQkRowTable::~TQkRowTable()
{
    if (firstRow_)
        return;
    for (int32_t y = 0; y < count_; ++y)
        bitmap_.ReleaseScanlineView(y);
}
