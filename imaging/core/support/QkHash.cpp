/*
 * Stores values in 2^bits slots chosen by their low bits. Each slot is scanned linearly for the
 * value before appending, and a running count tracks distinct values.
 */
#include "imaging/core/support/QkHash.h"

#include <algorithm>

#include "platform/core/Exceptions.h"

THash1::THash1(int32_t bits)
{
    if (bits < 0 || bits > 30)
        throw CreateFmt<EInvalidArgument>("THash1: %d bits", bits);
    slots_.resize(size_t{1} << bits);
    // The upper bound of 30 keeps 1u << bits in range; bits 0 gives mask 0, so every value shares
    // one slot.
    mask_ = (1u << bits) - 1;
}

bool THash1::Insert(uint32_t value)
{
    std::vector<uint32_t>& slot = slots_[value & mask_];
    if (std::find(slot.begin(), slot.end(), value) != slot.end())
        return false;
    slot.push_back(value);
    ++count_;
    return true;
}
