// A whole PNG file read as chunks around raw rows.

#include "codecs/png/PngRowReader.h"

#include "codecs/png/PngErrors.h"
#include "codecs/png/PngStreamIO.h"

#include "platform/core/Streams.h"

#include <algorithm>
#include <utility>

namespace {

std::pair<uint32_t, std::string> ReadChunkStart(TStream& stream)
{
    // Only the length and the name are read; the data and the CRC that follow are left for
    // ReadChunk.
    const uint32_t length = ReadBigEndian32(stream);
    char name[4];
    ReadExactly(stream, name, 4);
    return {length, std::string(name, 4)};
}

} // namespace

TPngRowReader::TPngRowReader(TStream& stream, uint32_t maxSide) : FStream(stream)
{
    uint8_t signature[8];
    // The first eight bytes must match the signature exactly before any chunk is parsed.
    if (stream.Read(signature, 8) != 8 || !std::equal(signature, signature + 8, PngSignature))
        throw EPNGInvalidFileHeader();
    auto [length, name] = ReadChunkStart(stream);
    if (name != "IHDR")
        throw EPNGIHDRNotFirst();
    // IHDR is critical, so a bad CRC here raises EPngInvalidCRC before the header fields are
    // checked.
    FHeader = ParsePngHeader(ReadChunk(length, name).Data, maxSide);
    if (!IsValidPngLayout(FHeader.ColorType, FHeader.BitDepth) || FHeader.Width == 0 || FHeader.Height == 0)
        throw EPngInvalidIHDR();
    // Every chunk before the first IDAT is kept. Reaching IEND first means the file has no image
    // data.
    for (;;) {
        std::tie(length, name) = ReadChunkStart(stream);
        if (name == "IDAT")
            break;
        if (name == "IEND")
            throw EPNGNoImageData();
        FChunksBefore.push_back(ReadChunk(length, name));
    }
    // The stream now stands at the first IDAT's data, whose length was already read, as the data
    // reader expects.
    FData = std::make_unique<TPngImageDataReader>(stream, length, FHeader);
    for (const TPngPass& pass : FData->Passes())
        FRowCount += pass.Rows;
}

TPngRawChunk TPngRowReader::ReadChunk(uint32_t length, const std::string& name)
{
    // The CRC covers the four name bytes and the data, not the length.
    TPngRawChunk chunk{name, ReadChunkBytes(FStream, length)};
    const uint32_t storedCrc = ReadBigEndian32(FStream);
    chunk.CrcValid =
        storedCrc == ChunkCrc(reinterpret_cast<const uint8_t*>(name.data()), chunk.Data.data(), chunk.Data.size());
    if (!chunk.CrcValid && IsCriticalChunkName(name))
        throw EPngInvalidCRC();
    return chunk;
}

bool TPngRowReader::ReadRow(uint8_t* row)
{
    if (!FData->ReadRow(row))
        return false;
    ++FRowsRead;
    if (OnProgress)
        OnProgress(*this);
    return true;
}

void TPngRowReader::Finish()
{
    // One buffer wide enough for any pass takes every unread row, so the rest of the data is
    // inflated and checked before the trailing chunks are read.
    size_t widest = 0;
    for (const TPngPass& pass : FData->Passes())
        widest = std::max(widest, pass.RowBytes);
    std::vector<uint8_t> row(widest);
    while (FData->ReadRow(row.data())) {}
    FData->Finish();
    for (;;) {
        const auto [length, name] = ReadChunkStart(FStream);
        TPngRawChunk chunk = ReadChunk(length, name);
        // IEND is read with its CRC checked, since it is critical, but it is not kept.
        if (name == "IEND")
            break;
        // The data was read with the first run of IDAT chunks.
        if (name != "IDAT")
            FChunksAfter.push_back(std::move(chunk));
    }
}
