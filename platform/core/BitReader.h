#pragma once
// Reads bytes as a string of bits, for the entropy-coded data of
// compressed images. Bits past the end read as 0; a read or skip that goes
// past the end marks the reader failed, as the byte readers do.

#include <cstdint>
#include <span>

// Which bit of each byte comes first.
enum class TBitOrder { MsbFirst, LsbFirst };

class TBitReader {
public:
    explicit TBitReader(std::span<const uint8_t> bytes, TBitOrder order = TBitOrder::MsbFirst, int64_t position = 0)
        : bytes_(bytes), order_(order), position_(position)
    {}

    // The next `count` bits (0 to 32) without moving, the first one the most
    // significant of the result.
    uint32_t Peek(int count) const;
    uint32_t Read(int count)
    {
        const uint32_t value = Peek(count);
        Skip(count);
        return value;
    }
    uint32_t Bit() { return Read(1); }
    void Skip(int64_t count)
    {
        position_ += count;
        if (position_ > End())
            failed_ = true;
    }
    // Steps to the first bit of the next byte, unless at one already.
    void AlignToByte() { position_ = (position_ + 7) / 8 * 8; }

    bool Failed() const { return failed_; }
    bool AtEnd() const { return position_ >= End(); }
    int64_t Position() const { return position_; }
    int64_t End() const { return static_cast<int64_t>(bytes_.size()) * 8; }

private:
    uint8_t ByteAt(int64_t index) const;

    std::span<const uint8_t> bytes_;
    TBitOrder order_;
    int64_t position_;
    bool failed_ = false;
};
