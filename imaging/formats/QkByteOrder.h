#pragma once
// Numbers appended to bytes low byte first, as the Windows formats store
// them; platform/core/ByteReader.h reads them back.

#include <cstdint>
#include <vector>

inline void PutLe16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
inline void PutLe32(std::vector<uint8_t>& out, uint32_t value)
{
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}
