/*
 * Builds TIFF bytes for codec tests and reads the strips of a TIFF file back. BuildTiff lays out
 * an 8-byte little-endian header, then one directory with a fixed tag list plus optional entries,
 * then the strip data directly after it. ReadTiffStrips goes through TQkTIFFHandler to return the
 * first page's size and strip blocks, or an empty result.
 */
#pragma once
// Byte helpers of the codec tests: memory streams as byte vectors, and the
// smallest single-strip TIFF the libtiff tools accept.

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/core/metadata/QkTIFFHandler.h"
#include "platform/core/Streams.h"
#include "testing/Files.h"

using TBytes = std::vector<uint8_t>;

// Copies the stream's whole memory from its start, whatever the stream's current position.
inline std::vector<uint8_t> StreamBytes(const TMemoryStream& stream)
{
    const auto* data = static_cast<const uint8_t*>(stream.Memory());
    return {data, data + const_cast<TMemoryStream&>(stream).Size()};
}

inline void WriteBytes(TStream& stream, const std::vector<uint8_t>& bytes)
{
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

struct TTiffStripFile {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint16_t SamplesPerPixel = 1;
    uint16_t BitsPerSample = 8;
    uint16_t Compression = 1;
    uint16_t Photometric = 1; // 0 for bilevel: 0 is white
    uint16_t FillOrder = 1;
    // Written only when Compression is 3.
    uint32_t T4Options = 0;
    // 1 unsigned, 2 signed, 3 floating point.
    uint16_t SampleFormat = 1;
    std::vector<uint8_t> Strip;
};

// A little-endian TIFF holding the image in one strip.
inline std::vector<uint8_t> BuildTiff(const TTiffStripFile& file)
{
    // The header's directory offset is 8, so the directory follows the header directly.
    std::vector<uint8_t> bytes{'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    // Low half first, e.g. 0x00010002 becomes the bytes 02 00 01 00.
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    struct TEntry {
        uint16_t Tag;
        uint16_t Type;
        uint32_t Value;
    };
    // Entry 6 holds the strip offset, filled in below once the entry count is known; optional
    // entries are appended after the base list, so index 6 stays on that entry.
    std::vector<TEntry> entries{{256, 4, file.Width},
                                {257, 4, file.Height},
                                {258, 3, file.BitsPerSample},
                                {259, 3, file.Compression},
                                {262, 3, file.Photometric},
                                {266, 3, file.FillOrder},
                                {273, 4, 0},
                                {277, 3, file.SamplesPerPixel},
                                {278, 4, file.Height},
                                {279, 4, static_cast<uint32_t>(file.Strip.size())}};
    if (file.Compression == 3)
        entries.push_back({292, 4, file.T4Options});
    if (file.SampleFormat != 1)
        entries.push_back({339, 3, file.SampleFormat});
    // 8 header bytes, a 2-byte count, 12 bytes per entry and a 4-byte next-directory offset; with
    // the ten base entries the strip starts at 8 + 2 + 120 + 4 = 134.
    const uint32_t stripOffset = 8 + 2 + static_cast<uint32_t>(entries.size()) * 12 + 4;
    entries[6].Value = stripOffset;
    put16(static_cast<uint32_t>(entries.size()));
    for (const TEntry& entry : entries) {
        put16(entry.Tag);
        put16(entry.Type);
        put32(1);
        // Every entry has count 1; type 3 values take 16 bits padded with zero to fill the
        // four-byte value field, and other types take the full 32 bits.
        if (entry.Type == 3) {
            put16(entry.Value);
            put16(0);
        } else {
            put32(entry.Value);
        }
    }
    // A zero next-directory offset ends the file after one page.
    put32(0);
    bytes.insert(bytes.end(), file.Strip.begin(), file.Strip.end());
    return bytes;
}

// The first page's strips, joined, with its size.
struct TTiffStrips {
    int64_t Width = 0;
    int64_t Height = 0;
    int64_t RowsPerStrip = 0;
    std::vector<std::vector<uint8_t>> Strips;
};

inline TTiffStrips ReadTiffStrips(const std::string& path)
{
    TTiffStrips result;
    const auto handler = TQkTIFFHandler::CreateFromFile(path);
    // A file that fails to open or has no pages gives zero sizes and no strips.
    if (!handler || handler->PageCount() == 0)
        return result;
    const TQkTIFFTagList& page = handler->Page(0);
    result.Width = handler->GetTagValue(page, 256, 0);
    result.Height = handler->GetTagValue(page, 257, 0);
    result.RowsPerStrip = handler->GetTagValue(page, 278, 0);
    // Without the strip offsets tag, Strips stays empty.
    const int stripIndex = TQkTIFFHandler::FindTag(page, 273);
    if (stripIndex >= 0)
        result.Strips = page[stripIndex].Blocks;
    return result;
}
