#pragma once
// Numbers stored low byte first, as the Windows bitmap and icon formats keep
// them; the caller has checked that the bytes are there.

#include <cstdint>

inline uint16_t ReadLittleEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
