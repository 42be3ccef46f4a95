/*
 * Reads and writes the pieces a PNG file is made of through a TStream. Short reads become
 * EPngUnexpectedEnd. Chunk data is read in bounded blocks, and chunks are written with their
 * length, name, data and a computed CRC.
 */
#include "codecs/png/PngStreamIO.h"

#include "codecs/png/PngErrors.h"
#include "codecs/png/PngFilters.h"

#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

#include <algorithm>

namespace {

constexpr size_t ReadBlockSize = 65536;

} // namespace

void ReadExactly(TStream& stream, void* buffer, size_t count)
{
    // A count of zero never touches the stream.
    if (count > 0 && stream.Read(buffer, static_cast<int64_t>(count)) != static_cast<int64_t>(count))
        throw EPngUnexpectedEnd();
}

uint32_t ReadBigEndian32(TStream& stream)
{
    uint8_t bytes[4];
    ReadExactly(stream, bytes, 4);
    return LoadBe32(bytes);
}

std::vector<uint8_t> ReadChunkBytes(TStream& stream, uint32_t length)
{
    std::vector<uint8_t> data;
    // The vector grows by at most 65536 bytes per read. For example, a claimed length of four
    // gigabytes on a 100-byte stream fails on the first block instead of allocating it all.
    while (data.size() < length) {
        const size_t block = std::min<size_t>(ReadBlockSize, length - data.size());
        const size_t start = data.size();
        data.resize(start + block);
        ReadExactly(stream, data.data() + start, block);
    }
    return data;
}

void WriteChunk(TStream& stream, const std::string& name, const uint8_t* data, size_t length)
{
    uint8_t header[8];
    StoreBe32(header, static_cast<uint32_t>(length));
    for (size_t i = 0; i < 4; ++i)
        header[4 + i] = static_cast<uint8_t>(i < name.size() ? name[i] : ' ');
    uint8_t crc[4];
    // The CRC is taken over the name and the data, matching the reader's check.
    StoreBe32(crc, ChunkCrc(header + 4, data, length));
    stream.WriteBuffer(header, 8);
    if (length > 0)
        stream.WriteBuffer(data, static_cast<int64_t>(length));
    stream.WriteBuffer(crc, 4);
}
