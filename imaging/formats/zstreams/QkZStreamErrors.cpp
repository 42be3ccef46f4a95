// The shared pieces of the compressed streams: zlib result checks,
// and the base stream's bookkeeping of the underlying stream.

#include "imaging/formats/zstreams/QkZStreams.h"

#include <array>

int CheckedDeflate(int result)
{
    RaiseZlibShortage(result);
    if (result < 0)
        throw EZCompressionError(ZlibErrorText(result));
    return result;
}

int CheckedInflate(int result)
{
    RaiseZlibShortage(result);
    if (result < 0 || result == Z_NEED_DICT)
        throw EZDecompressionError(ZlibErrorText(result));
    return result;
}

TCustomZStream::TCustomZStream(TStream& stream) : FStream(stream), FStreamPos(stream.Position()) {}

void TCustomZStream::DoProgress()
{
    if (OnProgress)
        OnProgress(this);
}

void TCustomZStream::RestoreStreamPosition()
{
    if (FStream.Position() != FStreamPos)
        FStream.SetPosition(FStreamPos);
}
