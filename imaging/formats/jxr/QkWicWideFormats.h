#pragma once
// The pixel formats of HD Photo that no bitmap format holds and jxrlib
// converts to nothing the bitmap takes: the linear scRGB ones of fixed-point,
// half and float samples and RGBE, and the packed ones of 5, 6 and 10 bits.
// They decode as they are stored and become 24-bit BGR as a viewer shows
// them: linear light clamped to 0..1 and put through the sRGB transfer,
// packed levels scaled to 8 bits; an alpha sample stays alpha, clamped and
// scaled without the transfer.

#include "imaging/formats/jxr/QkJxrLib.h"

#include <cstdint>

// How a sample of the format is stored.
enum class TWideSample : uint8_t {
    // Signed, 13 of the 16 bits and 24 of the 32 after the point.
    Fixed16,
    Fixed32,
    Half16,
    Float32,
    // Red, green, blue mantissas and a shared exponent, a byte each.
    Rgbe,
    // One little-endian word of 5-5-5, 5-6-5 or 10-10-10 bits, red highest.
    Packed555,
    Packed565,
    Packed101010,
};

struct TWideFormat {
    const PKPixelFormatGUID& Wic;
    TWideSample Sample;
    // 1 for gray, 3 for colour, the alpha sample (if any) after them.
    int32_t Colours;
    bool Alpha;
};

// nullptr for the formats that are not wide.
const TWideFormat* WideFormatOf(const PKPixelFormatGUID& format);

// `width` decoded pixels of the format, `pixelBytes` apart, into 24-bit BGR
// and, for a format with alpha, a row of alpha.
void ConvertWideRow(const TWideFormat& format, const uint8_t* in, int32_t width, int32_t pixelBytes, uint8_t* bgr,
                    uint8_t* alpha);
