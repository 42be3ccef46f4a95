#include "platform/core/ByteReader.h"

#include "platform/core/Streams.h"

TStreamByteReader::TStreamByteReader(TStream& stream, TByteOrder order)
    : TEndianReads(order), stream_(stream), size_(stream.Size())
{}

void TStreamByteReader::Seek(int64_t position)
{
    failed_ = position < 0 || position > size_;
    if (!failed_)
        stream_.SetPosition(position);
}

int64_t TStreamByteReader::Remaining() { return size_ - stream_.Position(); }

bool TStreamByteReader::Read(void* to, int64_t count)
{
    // The size check keeps a length from damaged data from reading a pipe's
    // worth of bytes before the short read shows.
    if (failed_ || count < 0 || count > Remaining() || stream_.Read(to, count) != count)
        failed_ = true;
    return !failed_;
}
