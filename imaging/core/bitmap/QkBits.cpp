/*
 * Bit-level helpers for pixel and file data. A bit-reversal table, built on first use, backs the
 * byte and 32-bit reversals. The rest is standalone arithmetic on masks, row lengths, byte order
 * and colour counts.
 */
#include "imaging/core/bitmap/QkBits.h"

#include <array>

namespace {

// Entry v holds v with bit 0 moved to bit 7, bit 1 to bit 6 and so on: 0x01 gives 0x80 and 0x06
// gives 0x60.
std::array<uint8_t, 256> BuildBitReversal()
{
    std::array<uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        uint8_t reversed = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if ((value & (1 << bit)) != 0)
                reversed = static_cast<uint8_t>(reversed | (0x80 >> bit));
        }
        table[static_cast<size_t>(value)] = reversed;
    }
    return table;
}

const std::array<uint8_t, 256>& BitReversal()
{
    // A function-local static, so the table is built once, on the first reversal, with thread-safe
    // initialisation.
    static const std::array<uint8_t, 256> table = BuildBitReversal();
    return table;
}

} // namespace

int32_t CountMaskBits(uint32_t mask)
{
    int32_t bit = 0;
    // The scan stops at bit 31 so the shift never reaches 32; for mask 0x03E0 it stops at bit 5,
    // and the next loop counts 5 bits.
    while (bit < 31 && (mask & (1u << bit)) == 0)
        ++bit;
    int32_t count = 0;
    while (bit < 32 && (mask & (1u << bit)) != 0) {
        ++count;
        ++bit;
    }
    return count;
}

int32_t CeilLog2(uint32_t value)
{
    if (value == 0)
        return -1;
    const int32_t highest = 31 - __builtin_clz(value);
    // For 5 the highest bit is 2 and 5 is not a power of two, so 3; for 8 the result stays 3.
    return (value & (value - 1)) != 0 ? highest + 1 : highest;
}

int64_t CalcRowLength(int64_t width, int32_t bitsPerPixel, int32_t alignmentBits)
{
    if (width <= 0 || bitsPerPixel <= 0)
        return 0;
    const int64_t alignment = alignmentBits < 8 ? 8 : alignmentBits;
    // Rounds the bit total up to the alignment, then turns alignment units into bytes: 10 pixels
    // at 24 bits with 32-bit alignment give (240 + 31) / 32 = 8 units of 4 bytes, so 32 bytes.
    return (width * bitsPerPixel + alignment - 1) / alignment * (alignment / 8);
}

int32_t PixelFormatBits(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit: return 15;
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
    }
}

int64_t CalcTBitmapRowLength(int64_t width, TPixelFormat format)
{
    return CalcRowLength(width, PixelFormatBits(format), 32);
}

void ReverseByteBits(uint8_t& value) { value = BitReversal()[value]; }

void ReverseBits32(uint32_t& value)
{
    uint32_t reversed = 0;
    for (int byte = 0; byte < 4; ++byte)
        reversed |= static_cast<uint32_t>(BitReversal()[(value >> (byte * 8)) & 0xFF]) << ((3 - byte) * 8);
    value = reversed;
}

// For 0x12345678 the result is 0x12347856.
uint32_t SwapWord(uint32_t value) { return (value & 0xFFFF0000u) | ((value & 0xFF) << 8) | ((value >> 8) & 0xFF); }

void SwapWordArray(uint16_t* words, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        words[i] = static_cast<uint16_t>(SwapWord(words[i]));
}

uint32_t SwapDWord(uint32_t value) { return __builtin_bswap32(value); }

uint32_t SwapWordIf(uint32_t value, bool bigEndian) { return bigEndian ? SwapWord(value) : value; }

uint32_t SwapDWordIf(uint32_t value, bool bigEndian) { return bigEndian ? SwapDWord(value) : value; }

uint32_t CalcColorCount(int32_t bitsPerSample, int32_t samplesPerPixel)
{
    // With 32 or more bits the level count is 0, so the product is 0; 8 bits by 4 samples gives
    // 256^4 = 2^32, which wraps to 0 too.
    const uint32_t levels = bitsPerSample >= 32 ? 0 : bitsPerSample <= 0 ? 1 : 1u << bitsPerSample;
    uint32_t count = 1;
    for (int32_t sample = 0; sample < samplesPerPixel; ++sample)
        count *= levels;
    return count;
}
