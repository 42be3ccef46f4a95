#pragma once
// What the Photoshop reader and writer share: the header, the colour modes
// and how samples map to the library's pixel formats.

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/core/bitmap/QkBaseBitmap.h"
#include "platform/core/ByteReader.h"

class TStream;

constexpr int32_t PsdHeaderSize = 26;
constexpr int32_t PsdPaletteSize = 768;
constexpr int32_t PsdDefaultDpi = 96;

enum TPsdMode : uint16_t {
    pmBitmap = 0,
    pmGray = 1,
    pmIndexed = 2,
    pmRGB = 3,
    pmCMYK = 4,
    pmMultichannel = 7,
    pmDuotone = 8,
    pmLab = 9,
};

enum TPsdCompression : uint16_t { pcRaw = 0, pcPackBits = 1, pcZip = 2, pcZipPredicted = 3 };

// Channel ids of a layer record beside the colour channels 0, 1, ...
constexpr int16_t PsdAlphaId = -1;
constexpr int16_t PsdMaskId = -2;
// The bit of a layer mask's flags that switches the mask off.
constexpr uint8_t PsdMaskDisabledFlag = 2;

struct TPsdHeader {
    uint16_t Version = 0;
    uint16_t Channels = 0;
    uint32_t Height = 0;
    uint32_t Width = 0;
    uint16_t Depth = 0;
    uint16_t Mode = 0;

    static TPsdHeader Parse(std::span<const uint8_t, PsdHeaderSize> bytes);
    // What the probe accepts.
    bool Plausible() const;
};

// The pixel format of a mode at a depth the reader decodes; qkNone for the
// others.
TQkPixelFormat PsdPixelFormat(uint16_t mode, uint16_t depth);
// The colour channels of a mode (the channel after them is alpha).
int32_t PsdColourChannels(uint16_t mode);
// Bytes of one channel row.
int64_t PsdRowBytes(int64_t width, int32_t depth);
// Bytes of one row of a channel that is held a byte a pixel (alpha, a
// mask): its samples, or the plane's row where that is more, as a
// bitmap-mode document's bits are.
int64_t PsdPlaneRowBytes(int64_t width, int32_t depth);

inline void PutU16BE(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
inline void PutU32BE(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16BE(out, v >> 16);
    PutU16BE(out, v);
}
inline void SetU32BE(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int32_t i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
inline void SetU16BE(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}
