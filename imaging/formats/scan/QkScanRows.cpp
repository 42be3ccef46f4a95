/*
 * Stores a frame's rows in blocks of whole rows, so a pointer to a held row stays valid while more
 * arrive; Row finds a row's block by the block's first row number.
 */
#include "imaging/formats/scan/QkScanRows.h"

#include <algorithm>
#include <cstring>

namespace {

// The first block holds a read's worth of rows (at least one); the largest
// are pixel blocks large enough to fault in huge pages, a few for a page.
constexpr size_t FirstBlockBytes = size_t(64) << 10;
constexpr size_t LargestBlockBytes = size_t(8) << 20;

} // namespace

void TQkScanRows::Start(size_t rowBytes, int64_t expectedRows)
{
    Clear();
    rowBytes_ = std::max<size_t>(rowBytes, 1);
    expectedRows_ = expectedRows;
}

size_t TQkScanRows::NextBlockRows() const
{
    // Each block matches the rows held so far, doubling the store: at 9000 bytes a row the first
    // holds 65536 / 9000 = 7 rows, then 7, 14, 28, up to 8 MiB / 9000 = 932, never more than the
    // announced rows left and never fewer than one.
    int64_t rows = std::max(RowCount(), int64_t(FirstBlockBytes / rowBytes_));
    rows = std::min(rows, int64_t(LargestBlockBytes / rowBytes_));
    if (expectedRows_ >= 0)
        rows = std::min(rows, expectedRows_ - RowCount());
    return size_t(std::max<int64_t>(rows, 1));
}

bool TQkScanRows::Append(const uint8_t* data, size_t length)
{
    while (length > 0) {
        if (blocks_.empty() || blocks_.back().Used == blocks_.back().Capacity) {
            TBlock block;
            block.FirstRow = RowCount();
            block.Capacity = NextBlockRows() * rowBytes_;
            if (!block.Memory.Allocate(int64_t(block.Capacity)))
                return false;
            blocks_.push_back(std::move(block));
        }
        TBlock& block = blocks_.back();
        const size_t part = std::min(length, block.Capacity - block.Used);
        std::memcpy(block.Memory.Data() + block.Used, data, part);
        block.Used += part;
        storedBytes_ += int64_t(part);
        data += part;
        length -= part;
    }
    return true;
}

const uint8_t* TQkScanRows::Row(int64_t row) const
{
    // upper_bound finds the first block that starts past the row; the block before it holds the
    // row.
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                                        [](int64_t wanted, const TBlock& block) { return wanted < block.FirstRow; });
    const TBlock& block = *(after - 1);
    return block.Memory.Data() + size_t(row - block.FirstRow) * rowBytes_;
}

void TQkScanRows::Clear()
{
    // Swapping with an empty vector frees the blocks' storage as well as emptying the list.
    std::vector<TBlock>().swap(blocks_);
    storedBytes_ = 0;
}
