// A whole PNG file written from chunks around raw rows.

#include "codecs/png/PngRowWriter.h"

#include "codecs/png/PngErrors.h"
#include "codecs/png/PngStreamIO.h"

#include "platform/core/Streams.h"

namespace {

// Each IDAT chunk but the last carries this many data bytes.
constexpr uint32_t IdatChunkSize = 65535;

void WriteChunks(TStream& stream, const std::vector<TPngRawChunk>& chunks)
{
    for (const TPngRawChunk& chunk : chunks)
        WriteChunk(stream, chunk.Name, chunk.Data.data(), chunk.Data.size());
}

} // namespace

TPngRowWriter::TPngRowWriter(TStream& stream, const TPngHeader& header,
                             const std::vector<TPngRawChunk>& chunksBeforeData, TFilters filters, int level)
    : FStream(stream)
{
    // The header is validated before the signature is written.
    if (!IsValidPngLayout(header.ColorType, header.BitDepth) || header.Width == 0 || header.Height == 0 ||
        header.InterlaceMethod > 1 || header.CompressionMethod != 0 || header.FilterMethod != 0)
        throw EPngInvalidIHDR();
    FData = std::make_unique<TPngImageDataWriter>(stream, header, filters, level, IdatChunkSize);
    for (const TPngPass& pass : FData->Passes())
        FRowCount += pass.Rows;
    // The signature, IHDR and the caller's chunks go out here. The IDAT chunks follow as rows are
    // written.
    stream.WriteBuffer(PngSignature, 8);
    const std::vector<uint8_t> headerBytes = PngHeaderBytes(header);
    WriteChunk(stream, "IHDR", headerBytes.data(), headerBytes.size());
    WriteChunks(stream, chunksBeforeData);
}

void TPngRowWriter::WriteRow(const uint8_t* row)
{
    FData->WriteRow(row);
    ++FRowsWritten;
    if (OnProgress)
        OnProgress(*this);
}

void TPngRowWriter::Finish(const std::vector<TPngRawChunk>& chunksAfterData)
{
    // The image data is completed before the trailing chunks so that the IDAT run stays
    // contiguous. IEND is written with no data.
    FData->Finish();
    WriteChunks(FStream, chunksAfterData);
    WriteChunk(FStream, "IEND", nullptr, 0);
}
