// The deflating stream: bytes written to it leave for the destination in
// 64 KB blocks of zlib data.

#include "imaging/formats/zstreams/QkZStreams.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

// Maps index 0 to 3 to no compression, fastest, zlib's default and best compression.
constexpr std::array<int, 4> LevelOfIndex = {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION};

} // namespace

// An index outside 0 to 3 throws before zlib is set up. The whole buffer is offered as output
// space from the start.
TZCompressionStream::TZCompressionStream(TStream& destination, int levelIndex) : TCustomZStream(destination)
{
    if (levelIndex < 0 || levelIndex >= static_cast<int>(LevelOfIndex.size()))
        throw EZCompressionError(ZlibErrorText(Z_STREAM_ERROR));
    FZRec.next_out = FBuffer;
    FZRec.avail_out = ZStreamBufferSize;
    CheckedDeflate(deflateInit(&FZRec, LevelOfIndex[static_cast<size_t>(levelIndex)]));
}

// Finishing flushes what zlib still holds before deflateEnd releases its state. An Exception from
// Finish is swallowed here.
TZCompressionStream::~TZCompressionStream()
{
    try {
        Finish();
    } catch (const Exception&) {
        // Destruction cannot report; callers who care call Finish first.
    }
    deflateEnd(&FZRec);
}

int64_t TZCompressionStream::Read(void*, int64_t) { throw EZCompressionError("Invalid ZStream operation!"); }

// Input goes to zlib in pieces of at most INT_MAX bytes. Each time the buffer fills, it is written
// whole, reset, and the position is recorded before progress is reported. A negative count writes
// nothing but is returned as given.
int64_t TZCompressionStream::Write(const void* buffer, int64_t count)
{
    if (FFinished)
        throw EZCompressionError("Invalid ZStream operation!");
    const auto* input = static_cast<const Bytef*>(buffer);
    int64_t remaining = std::max<int64_t>(count, 0);
    RestoreStreamPosition();
    while (remaining > 0) {
        // zlib counts its input in 32 bits.
        const uInt piece = static_cast<uInt>(std::min<int64_t>(remaining, INT_MAX));
        FZRec.next_in = const_cast<Bytef*>(input);
        FZRec.avail_in = piece;
        while (FZRec.avail_in > 0) {
            CheckedDeflate(deflate(&FZRec, Z_NO_FLUSH));
            if (FZRec.avail_out == 0) {
                FStream.WriteBuffer(FBuffer, ZStreamBufferSize);
                FZRec.next_out = FBuffer;
                FZRec.avail_out = ZStreamBufferSize;
                RecordStreamPosition();
                DoProgress();
            }
        }
        input += piece;
        remaining -= piece;
    }
    return count;
}

// Both arguments are ignored; the result is the number of uncompressed bytes taken so far.
int64_t TZCompressionStream::Seek(int64_t, TSeekOrigin) { return static_cast<int64_t>(FZRec.total_in); }

// FFinished makes repeated calls do nothing and makes any later Write throw. Each Z_FINISH round
// empties the buffer until zlib reports the stream end, and the last call writes the tail.
void TZCompressionStream::Finish()
{
    if (FFinished)
        return;
    FFinished = true;
    FZRec.next_in = nullptr;
    FZRec.avail_in = 0;
    RestoreStreamPosition();
    while (CheckedDeflate(deflate(&FZRec, Z_FINISH)) != Z_STREAM_END)
        WriteBufferedOutput();
    WriteBufferedOutput();
}

// Writes only the part deflate has filled, which may be nothing, and always hands zlib the whole
// buffer again.
void TZCompressionStream::WriteBufferedOutput()
{
    const size_t used = ZStreamBufferSize - FZRec.avail_out;
    if (used > 0)
        FStream.WriteBuffer(FBuffer, static_cast<int64_t>(used));
    FZRec.next_out = FBuffer;
    FZRec.avail_out = ZStreamBufferSize;
    RecordStreamPosition();
}
