#pragma once
// Arithmetic-coded JPEG data is not measured against its image before it
// decodes (the README's limits): a frame of a hundred bytes takes the memory
// of the image it announces, and a minute to decode at the library's own
// pixel limit. That cost follows from the limit, not from the input's
// bytes, so the runs at the limit leave out the inputs that hold such a
// frame's header anywhere (a JPEG file, or one inside a TIFF, DICOM,
// Photoshop or camera file), as the front end's target leaves out
// metafiles (FormatsFuzz.cpp); the runs at the low limit fuzz them.

#include <cstddef>
#include <cstdint>

#include "imaging/formats/fuzz/FuzzStart.h"

// A start-of-frame marker of an arithmetic kind (C9 to CB, CD to CF) with a
// sample precision of 8 or 12 bits and a length that matches its count of
// 1 to 4 components.
inline bool HoldsArithmeticJpegFrame(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at + 10 <= size; ++at) {
        const uint8_t marker = data[at + 1];
        if (data[at] != 0xFF || marker < 0xC9 || marker > 0xCF || marker == 0xCC)
            continue;
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        const uint8_t precision = data[at + 4];
        const uint8_t components = data[at + 9];
        if ((precision == 8 || precision == 12) && components >= 1 && components <= 4 &&
            length == 8 + 3 * size_t(components))
            return true;
    }
    return false;
}

inline bool ArithmeticJpegAtRealPixelLimit(const uint8_t* data, size_t size)
{
    static const bool atLimit = FuzzingAtRealPixelLimit();
    return atLimit && HoldsArithmeticJpegFrame(data, size);
}
