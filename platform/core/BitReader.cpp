/*
 * ByteAt gives each byte with its first bit on top, reversed in LsbFirst order and 0 outside the
 * bytes; Peek joins five of them and keeps the top `count` bits from position_ on.
 */
#include "platform/core/BitReader.h"

uint8_t TBitReader::ByteAt(int64_t index) const
{
    if (index < 0 || index >= static_cast<int64_t>(bytes_.size()))
        return 0;
    uint8_t value = bytes_[static_cast<size_t>(index)];
    if (order_ == TBitOrder::LsbFirst) {
        value = static_cast<uint8_t>((value & 0xF0) >> 4 | (value & 0x0F) << 4);
        value = static_cast<uint8_t>((value & 0xCC) >> 2 | (value & 0x33) << 2);
        value = static_cast<uint8_t>((value & 0xAA) >> 1 | (value & 0x55) << 1);
    }
    return value;
}

uint32_t TBitReader::Peek(int count) const
{
    // Five bytes hold any 32 bits that start inside the first of them.
    const int64_t first = position_ >> 3;
    uint64_t window = 0;
    for (int64_t i = 0; i < 5; ++i)
        window = window << 8 | ByteAt(first + i);
    // At position 13, byte 1 comes first and the bit sits at 5 within it; the shift of 3 keeps the
    // 32 bits from bit 13 on.
    const auto top32 = static_cast<uint32_t>(window >> (8 - (position_ & 7)));
    if (count <= 0)
        return 0;
    return count >= 32 ? top32 : top32 >> (32 - count);
}
