/*
 * Parses and checks the fixed 26-byte header and maps modes and depths to pixel formats and row
 * sizes; IsPsdStream probes a stream with Parse then Plausible and leaves its position where it
 * was.
 */
#include "imaging/formats/psd/QkPsdLayout.h"

#include <algorithm>
#include <cstring>

#include "imaging/formats/psd/QkPsd.h"
#include "platform/core/Streams.h"

TPsdHeader TPsdHeader::Parse(std::span<const uint8_t, PsdHeaderSize> bytes)
{
    TPsdHeader header;
    // A foreign signature gives the default header, version 0, which Plausible rejects.
    if (std::memcmp(bytes.data(), "8BPS", 4) != 0)
        return header;
    // All fields are big-endian; bytes 6 to 11 are not read.
    header.Version = LoadBe16(&bytes[4]);
    header.Channels = LoadBe16(&bytes[12]);
    header.Height = LoadBe32(&bytes[14]);
    header.Width = LoadBe32(&bytes[18]);
    header.Depth = LoadBe16(&bytes[22]);
    header.Mode = LoadBe16(&bytes[24]);
    return header;
}

bool TPsdHeader::Plausible() const
{
    return Version == 1 && Channels >= 1 && Channels <= 24 && Depth >= 1 && Depth <= 16 && Mode < 10;
}

bool IsPsdStream(TStream& stream)
{
    const int64_t start = stream.Position();
    uint8_t bytes[PsdHeaderSize];
    const bool complete = stream.Read(bytes, PsdHeaderSize) == PsdHeaderSize;
    stream.SetPosition(start);
    return complete && TPsdHeader::Parse(std::span<const uint8_t, PsdHeaderSize>(bytes)).Plausible();
}

TQkPixelFormat PsdPixelFormat(uint16_t mode, uint16_t depth)
{
    // One-bit samples decode only in bitmap mode.
    if (depth == 1)
        return mode == pmBitmap ? qk1g : qkNone;
    if (depth != 8 && depth != 16)
        return qkNone;
    switch (mode) {
    case pmGray:
    case pmMultichannel:
    case pmDuotone: return depth == 8 ? qk8g : qk16g;
    case pmIndexed: return depth == 8 ? qk8p : qkNone;
    case pmRGB: return depth == 8 ? qk24RGB : qkRGB48;
    case pmCMYK: return qkCMYK;
    case pmLab: return qkCIELab;
    default: return qkNone;
    }
}

int32_t PsdColourChannels(uint16_t mode)
{
    switch (mode) {
    case pmRGB:
    case pmLab: return 3;
    case pmCMYK: return 4;
    default: return 1;
    }
}

// Bitmap rows pack 8 pixels a byte, rounded up: width 10 gives 2 bytes at depth 1 and 20 bytes at
// depth 16.
int64_t PsdRowBytes(int64_t width, int32_t depth) { return depth == 1 ? (width + 7) / 8 : width * (depth / 8); }

// Width 10 at depth 1 gives max(2, 10) = 10 bytes.
int64_t PsdPlaneRowBytes(int64_t width, int32_t depth) { return std::max(PsdRowBytes(width, depth), width); }
