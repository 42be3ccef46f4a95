/*
 * Keeps fixed-size items in one zero-filled byte block owned by a unique_ptr, with capacity, count
 * and item size held as 32-bit values and byte offsets worked out in 64 bits. SetCount grows the
 * block, reallocating and copying the items in use. Add builds on SetCount, while Delete and
 * Assign replace the block outright. Each access by index goes through ItemAddress, which checks
 * against the count and not the capacity. CopyList works only through the public members, so a
 * destination's override of SetCount is honoured.
 */
#include "imaging/core/support/QkLists.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/core/Exceptions.h"

namespace {

// Returns null for a size of 0 or less, so an empty list holds no block. The trailing () zeroes
// every byte, and the nothrow form turns a failed allocation into EOutOfMemory rather than
// std::bad_alloc.
std::unique_ptr<uint8_t[]> ZeroedBlock(int64_t bytes)
{
    if (bytes <= 0)
        return nullptr;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]());
    if (!block)
        throw EOutOfMemory("Out of memory");
    return block;
}

} // namespace

// A negative item size is stored as 0, which makes every byte count 0.
TQkList::TQkList(int32_t itemSize) : itemSize_(std::max(itemSize, 0)) {}

uint8_t* TQkList::ItemAddress(int32_t index) const
{
    // Slots between the count and the capacity exist but cannot be reached by index.
    if (index < 0 || index >= count_)
        throw CreateFmt<EListError>("List index out of bounds (%d)", index);
    return data_.get() + static_cast<int64_t>(index) * itemSize_;
}

void TQkList::Reallocate(int32_t capacity, int32_t keptItems)
{
    // The new block is zeroed and only keptItems items are copied, so every later slot reads as
    // zero bytes.
    std::unique_ptr<uint8_t[]> block = ZeroedBlock(static_cast<int64_t>(capacity) * itemSize_);
    const int64_t keptBytes = static_cast<int64_t>(keptItems) * itemSize_;
    if (keptBytes > 0)
        std::memcpy(block.get(), data_.get(), static_cast<size_t>(keptBytes));
    data_ = std::move(block);
    capacity_ = capacity;
}

void TQkList::SetCount(int32_t count)
{
    if (count < 0)
        throw CreateFmt<EListError>("List count out of bounds (%d)", count);
    if (count > capacity_) {
        // Example: capacity 4 and count 5 give max(8, 5) = 8, and capacity 0 and count 3 give 3.
        // The product is taken in 64 bits, and the result is capped at INT32_MAX.
        const int64_t doubled = static_cast<int64_t>(capacity_) * 2;
        const auto capacity = static_cast<int32_t>(
            std::min<int64_t>(std::max<int64_t>(doubled, count), std::numeric_limits<int32_t>::max()));
        // The capacity is never below the count, so this keeps all count_ current items.
        Reallocate(capacity, std::min(count_, count));
    }
    // Shrinking only lowers the count; bytes past it stay in the block, so growing again within
    // the capacity shows the old bytes.
    count_ = count;
    changed_ = true;
}

int32_t TQkList::Add(const void* item)
{
    // Checked first so that count_ + 1 cannot overflow.
    if (count_ == std::numeric_limits<int32_t>::max())
        throw EListError("List capacity out of bounds");
    SetCount(count_ + 1);
    if (itemSize_ > 0)
        std::memcpy(ItemAddress(count_ - 1), item, static_cast<size_t>(itemSize_));
    return count_ - 1;
}

void* TQkList::GetItem(int32_t index) { return ItemAddress(index); }

const void* TQkList::GetItem(int32_t index) const { return ItemAddress(index); }

void TQkList::Delete(int32_t index)
{
    if (index < 0 || index >= count_)
        return;
    // Example with 8-byte items, count 5 and index 2: before is 16 bytes, copied from offset 0,
    // and after is 16 bytes, copied from offset 24 to offset 16. Deleting the only item leaves a
    // null block.
    std::unique_ptr<uint8_t[]> block = ZeroedBlock(static_cast<int64_t>(count_ - 1) * itemSize_);
    const int64_t before = static_cast<int64_t>(index) * itemSize_;
    const int64_t after = static_cast<int64_t>(count_ - index - 1) * itemSize_;
    if (before > 0)
        std::memcpy(block.get(), data_.get(), static_cast<size_t>(before));
    if (after > 0)
        std::memcpy(block.get() + before, data_.get() + before + itemSize_, static_cast<size_t>(after));
    data_ = std::move(block);
    --count_;
    capacity_ = count_;
    changed_ = true;
}

void TQkList::Clear()
{
    data_.reset();
    capacity_ = 0;
    count_ = 0;
    // Unlike every other change, Clear resets the flag.
    changed_ = false;
}

void TQkList::Assign(const TQkList* source)
{
    // Null and self-assignment leave the list as it is.
    if (source == nullptr || source == this)
        return;
    const int64_t bytes = static_cast<int64_t>(source->count_) * source->itemSize_;
    std::unique_ptr<uint8_t[]> block = ZeroedBlock(bytes);
    if (bytes > 0)
        std::memcpy(block.get(), source->data_.get(), static_cast<size_t>(bytes));
    data_ = std::move(block);
    // The item size comes from the source, so an untyped list takes on whatever size it is given.
    itemSize_ = source->itemSize_;
    capacity_ = source->count_;
    count_ = source->count_;
    changed_ = source->changed_;
}

void CopyList(const TQkList& source, TQkList& destination)
{
    if (&source == &destination)
        return;
    if (source.ItemSize() != destination.ItemSize())
        throw CreateFmt<EListError>("Cannot copy items of %d bytes to a list of %d-byte items", source.ItemSize(),
                                    destination.ItemSize());
    // The count is set first, so each GetItem below passes its bounds check.
    destination.SetCount(source.Count());
    // With zero-byte items only the count carries over.
    if (source.ItemSize() == 0)
        return;
    for (int32_t i = 0; i < source.Count(); ++i)
        std::memcpy(destination.GetItem(i), source.GetItem(i), static_cast<size_t>(source.ItemSize()));
}

// A typed list reads its items as its own type, so it takes only items of
// that size.
void TQkList::RequireItemSize(const TQkList* source, size_t itemSize)
{
    if (source != nullptr && source->ItemSize() != static_cast<int32_t>(itemSize))
        throw CreateFmt<EListError>("Cannot assign items of %d bytes to a list of %d-byte items", source->ItemSize(),
                                    static_cast<int32_t>(itemSize));
}
