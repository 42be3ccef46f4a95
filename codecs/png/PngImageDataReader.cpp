// The IDAT sequence inflated and unfiltered into raw rows, checking the CRC
// of each chunk as it is left.

#include "codecs/png/PngErrors.h"
#include "codecs/png/PngRowReader.h"
#include "codecs/png/PngStreamIO.h"
#include "codecs/png/Zlib.h"

#include "platform/core/Streams.h"

#include <algorithm>
#include <cstring>

namespace {

// The largest slice read from a chunk at once; FInput is allocated at this size.
constexpr size_t InputBlockSize = 65535;
const uint8_t IdatName[4] = {'I', 'D', 'A', 'T'};

} // namespace

// The caller has already read the first chunk's length and name, so the CRC starts over "IDAT" and
// firstLength is that chunk's data length.
TPngImageDataReader::TPngImageDataReader(TStream& stream, uint32_t firstLength, const TPngHeader& header)
    : FStream(stream), FInput(InputBlockSize), FCrc(UpdateChunkCrc(0xFFFFFFFFu, IdatName, 4)),
      FChunkRemaining(firstLength), FPasses(PngPasses(header)),
      FDistance(FilterDistanceFor(header.ColorType, header.BitDepth))
{
    const int result = inflateInit(&FZlib);
    RaiseZlibShortage(result);
    if (result != Z_OK)
        throw EPNGZLIBError(ZlibResultText(result));
    StartPass();
}

TPngImageDataReader::~TPngImageDataReader() { inflateEnd(&FZlib); }

// The rows are allocated by the first read of the pass, so that a caller
// can weigh the data against the header's size before anything that size
// is taken.
void TPngImageDataReader::StartPass()
{
    FRowInPass = 0;
    FCurrent.clear();
    FPrevious.clear();
}

bool TPngImageDataReader::ReadRow(uint8_t* row)
{
    if (FPassIndex >= FPasses.size())
        return false;
    const TPngPass& pass = FPasses[FPassIndex];
    if (FRowInPass == 0) {
        // Each row carries a leading filter-type byte, hence RowBytes + 1. The all-zero FPrevious
        // acts as the row above the first row.
        FCurrent.assign(pass.RowBytes + 1, 0);
        FPrevious.assign(pass.RowBytes + 1, 0);
    }
    const size_t got = Inflate(FCurrent.data(), pass.RowBytes + 1);
    // 0 means the compressed stream or the IDAT chunks ended before this row.
    if (got == 0)
        return false;
    std::fill(FCurrent.begin() + static_cast<ptrdiff_t>(got), FCurrent.end(), 0);
    // The offset of 1 skips the filter byte in both buffers, so the row above lines up byte for
    // byte.
    UnfilterRow(FCurrent[0], FCurrent.data() + 1, FPrevious.data() + 1, pass.RowBytes, FDistance);
    std::memcpy(row, FCurrent.data() + 1, pass.RowBytes);
    // The swap turns the unfiltered row into the row above, and the next Inflate overwrites the
    // older buffer.
    std::swap(FCurrent, FPrevious);
    if (++FRowInPass == pass.Rows) {
        ++FPassIndex;
        StartPass();
    }
    return true;
}

size_t TPngImageDataReader::Inflate(uint8_t* buffer, size_t count)
{
    FZlib.next_out = buffer;
    FZlib.avail_out = static_cast<uInt>(count);
    // Stops when the buffer is full or zlib reports the stream end. FillInput may cross into
    // following IDAT chunks along the way.
    while (FZlib.avail_out > 0 && !FEnded) {
        if (FZlib.avail_in == 0 && !FillInput())
            break;
        const int result = inflate(&FZlib, Z_NO_FLUSH);
        RaiseZlibShortage(result);
        if (result == Z_STREAM_END)
            FEnded = true;
        else if (result != Z_OK) // a preset dictionary is not allowed in image data either
            throw EPNGZLIBError(ZlibResultText(result));
    }
    return count - FZlib.avail_out;
}

void TPngImageDataReader::Finish()
{
    // The compressed stream may end before the chunk does.
    while (FChunkRemaining > 0) {
        // Reads the rest of the last chunk so that its CRC covers all of its data. A stream that
        // ends first is an error.
        if (ReadInput(std::min<size_t>(InputBlockSize, FChunkRemaining)) == 0)
            throw EPngUnexpectedEnd();
    }
    CheckCrc();
}

size_t TPngImageDataReader::ReadInput(size_t count)
{
    const int64_t got = FStream.Read(FInput.data(), static_cast<int64_t>(count));
    if (got <= 0)
        return 0;
    FCrc = UpdateChunkCrc(FCrc, FInput.data(), static_cast<size_t>(got));
    // Cannot underflow as long as the stream returns no more than the count asked for, because
    // callers cap that count at FChunkRemaining.
    FChunkRemaining -= static_cast<uint32_t>(got);
    return static_cast<size_t>(got);
}

bool TPngImageDataReader::FillInput()
{
    // A loop, because zero-length IDAT chunks are skipped. Each NextChunk checks the CRC of the
    // chunk being left.
    while (FChunkRemaining == 0)
        NextChunk();
    const size_t got = ReadInput(std::min<size_t>(InputBlockSize, FChunkRemaining));
    FZlib.next_in = FInput.data();
    FZlib.avail_in = static_cast<uInt>(got);
    return got > 0;
}

void TPngImageDataReader::CheckCrc()
{
    if (ReadBigEndian32(FStream) != ~FCrc)
        throw EPngInvalidCRC();
}

void TPngImageDataReader::NextChunk()
{
    CheckCrc();
    const uint32_t length = ReadBigEndian32(FStream);
    uint8_t name[4];
    ReadExactly(FStream, name, 4);
    // Another chunk here means the compressed data continued past the last IDAT.
    if (!std::equal(name, name + 4, IdatName))
        throw EPNGMissingMultipleIDAT();
    FCrc = UpdateChunkCrc(0xFFFFFFFFu, name, 4);
    FChunkRemaining = length;
}
