#pragma once
// Little-endian fields of the views' binary records (layer records, the
// layers stream, the vector object stream), doubles as IEEE 754, collected
// into bytes; platform/core/ByteReader.h reads them back.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class TQkByteWriter {
public:
    void Byte(uint8_t value) { bytes_.push_back(value); }
    void Flag(bool value) { Byte(value ? 1 : 0); }
    void Int32(int32_t value) { UInt32(static_cast<uint32_t>(value)); }
    void UInt32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            Byte(static_cast<uint8_t>(value >> shift));
    }
    void Double(double value)
    {
        const auto bits = std::bit_cast<uint64_t>(value);
        for (int shift = 0; shift < 64; shift += 8)
            Byte(static_cast<uint8_t>(bits >> shift));
    }
    void Bytes(const uint8_t* data, size_t count) { bytes_.insert(bytes_.end(), data, data + count); }
    void Zeros(int count) { bytes_.insert(bytes_.end(), static_cast<size_t>(count), 0); }
    void PatchUInt32(size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes_[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
    std::vector<uint8_t>& Data() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};
