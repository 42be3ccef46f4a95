/*
 * Recognises metadata blocks by their leading bytes: an "Exif" identifier, a TIFF header found by
 * sliding over a window read from a stream, and an XMP packet found after the namespace identifier
 * and its NUL. Each check tests the length before it compares any bytes.
 */
#include "imaging/core/metadata/QkExifBlocks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

namespace {

constexpr char exifName[] = "Exif";
constexpr int64_t tiffSearchWindow = 131072;
constexpr int64_t tiffHeaderSize = 8;
// Checked before the namespace's NUL is looked for: 24 characters of it.
constexpr int64_t xmpPrefixLength = 24;
constexpr int64_t xmpMinimumSegment = 30;

// Reads eight bytes from bytes; FindTiffHeader only calls it where offset + 8 fits inside what was
// read.
bool IsTiffHeaderAt(const uint8_t* bytes, int64_t streamSize)
{
    const bool little = bytes[0] == 'I' && bytes[1] == 'I';
    const bool big = bytes[0] == 'M' && bytes[1] == 'M';
    if (!little && !big)
        return false;
    const TByteOrder order = big ? TByteOrder::BigEndian : TByteOrder::LittleEndian;
    const uint32_t magic = Load16(bytes + 2, order);
    const uint32_t directory = Load32(bytes + 4, order);
    // The first-directory offset is only checked against the whole stream's size, not against the
    // bytes that follow this header.
    return (magic == 42 || magic == 0x4F52 || magic == 0x5352) && int64_t(directory) < streamSize;
}

} // namespace

bool IsExifBlock(const uint8_t* data, int64_t length)
{
    return data != nullptr && length >= int64_t(sizeof exifName) && std::memcmp(data, exifName, sizeof exifName) == 0;
}

int64_t FindTiffHeader(TStream& stream)
{
    const int64_t start = stream.Position();
    const int64_t streamSize = stream.Size();
    // The window is empty when the position is at or past the end, and otherwise holds at most 128
    // KB from the position on.
    std::vector<uint8_t> window(static_cast<size_t>(std::clamp<int64_t>(streamSize - start, 0, tiffSearchWindow)));
    const int64_t got = window.empty() ? 0 : stream.Read(window.data(), int64_t(window.size()));
    // The position is restored before the search, so the returned offset is relative to the
    // position the caller had.
    stream.SetPosition(start);
    for (int64_t offset = 0; offset + tiffHeaderSize <= got; ++offset)
        if (IsTiffHeaderAt(window.data() + offset, streamSize))
            return offset;
    return -1;
}

const uint8_t* FindXMPPacket(const uint8_t* data, int64_t length)
{
    if (data == nullptr || length < xmpMinimumSegment || std::memcmp(data, qkXmpNamespace, xmpPrefixLength) != 0)
        return nullptr;
    const auto* end = data + length;
    const auto* nul = std::find(data + xmpPrefixLength, end, uint8_t(0));
    // The packet starts just after the NUL; a NUL in the last byte gives a pointer to the
    // payload's end, an empty packet.
    return nul == end ? nullptr : nul + 1;
}
