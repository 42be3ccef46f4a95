// Raw rows filtered and deflated into IDAT chunks of a fixed size.

#include "codecs/png/PngErrors.h"
#include "codecs/png/PngRowWriter.h"
#include "codecs/png/PngStreamIO.h"
#include "codecs/png/Zlib.h"

#include "platform/core/Exceptions.h"

// chunkSize sizes FOutput, which sets the largest data length of an IDAT chunk.
TPngImageDataWriter::TPngImageDataWriter(TStream& stream, const TPngHeader& header, TFilters filters, int level,
                                         uint32_t chunkSize)
    : FStream(stream), FOutput(chunkSize), FPasses(PngPasses(header)),
      FChooser(filters, FilterDistanceFor(header.ColorType, header.BitDepth))
{
    const int result = deflateInit(&FZlib, level);
    RaiseZlibShortage(result);
    if (result != Z_OK)
        throw EPNGZLIBError(ZlibResultText(result));
    FZlib.next_out = FOutput.data();
    FZlib.avail_out = static_cast<uInt>(FOutput.size());
    StartPass();
}

TPngImageDataWriter::~TPngImageDataWriter() { deflateEnd(&FZlib); }

// Restart is skipped once every pass is written, because no row length is left to use.
void TPngImageDataWriter::StartPass()
{
    FRowInPass = 0;
    if (FPassIndex < FPasses.size())
        FChooser.Restart(FPasses[FPassIndex].RowBytes);
}

void TPngImageDataWriter::WriteRow(const uint8_t* row)
{
    if (FPassIndex >= FPasses.size())
        throw EInvalidOperation("Every row of the image is already written");
    const uint8_t* filtered = nullptr;
    const uint8_t filterType = FChooser.Choose(row, filtered);
    // zlib receives each row as its filter byte followed by the filtered bytes.
    Deflate(&filterType, 1);
    Deflate(filtered, FPasses[FPassIndex].RowBytes);
    if (++FRowInPass == FPasses[FPassIndex].Rows) {
        ++FPassIndex;
        StartPass();
    }
}

void TPngImageDataWriter::Deflate(const uint8_t* data, size_t count)
{
    FZlib.next_in = const_cast<Bytef*>(data);
    FZlib.avail_in = static_cast<uInt>(count);
    while (FZlib.avail_in > 0) {
        const int result = deflate(&FZlib, Z_NO_FLUSH);
        // Z_BUF_ERROR only means zlib could not make progress, so it is not treated as fatal.
        if (result < 0 && result != Z_BUF_ERROR)
            throw EPNGZLIBError(ZlibResultText(result));
        // A full output buffer becomes one IDAT chunk and is then reset.
        if (FZlib.avail_out == 0)
            FlushOutput();
    }
}

void TPngImageDataWriter::Finish()
{
    if (FPassIndex < FPasses.size())
        throw EInvalidOperation("Rows of the image are missing");
    // Z_FINISH is repeated, flushing between calls, until zlib has emitted the whole end of the
    // stream.
    for (;;) {
        const int result = deflate(&FZlib, Z_FINISH);
        if (result == Z_STREAM_END)
            break;
        if (result < 0 && result != Z_BUF_ERROR)
            throw EPNGZLIBError(ZlibResultText(result));
        FlushOutput();
    }
    // Writes the last partial buffer; FlushOutput writes no chunk when the buffer is empty.
    FlushOutput();
}

void TPngImageDataWriter::FlushOutput()
{
    const size_t filled = FOutput.size() - FZlib.avail_out;
    if (filled > 0)
        WriteChunk(FStream, "IDAT", FOutput.data(), filled);
    FZlib.next_out = FOutput.data();
    FZlib.avail_out = static_cast<uInt>(FOutput.size());
}
