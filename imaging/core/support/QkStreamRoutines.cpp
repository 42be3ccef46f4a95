/*
 * Stream helpers: a length-prefixed string format, CR LF lines, a write that reports short output
 * through an atomic flag, and a copy bounded by the source's end.
 */
#include "imaging/core/support/QkStreamRoutines.h"

#include <algorithm>

#include "platform/core/ByteReader.h"
#include "platform/core/Exceptions.h"

void WriteStringToStream(TStream& stream, const std::string& text)
{
    uint8_t prefix[4];
    StoreLe32(prefix, static_cast<uint32_t>(text.size()));
    stream.WriteBuffer(prefix, sizeof prefix);
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void ReadStringFromStream(TStream& stream, std::string& text)
{
    uint8_t prefix[4];
    stream.ReadBuffer(prefix, sizeof prefix);
    const int64_t length = LoadLe32(prefix);
    // A corrupt prefix can claim up to about 4 GiB, so it is checked against the bytes left before
    // text is sized.
    if (length > stream.Size() - stream.Position())
        throw EReadError("Stream read error");
    text.assign(static_cast<size_t>(length), '\0');
    stream.ReadBuffer(text.data(), length);
}

void WriteLineToStream(TStream& stream, const std::string& text)
{
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    stream.WriteBuffer("\r\n", 2);
}

void SafeStreamWrite(TStream& stream, std::atomic<bool>& aborting, const void* buffer, int64_t count)
{
    // A short write raises no exception; the caller is expected to poll the flag.
    if (stream.Write(buffer, count) < count)
        aborting.store(true);
}

int64_t CopyStreamData(TStream& destination, TStream& source, int64_t count)
{
    // A count of 0 is passed to CopyFrom unchanged.
    if (count == 0)
        return destination.CopyFrom(source, 0);
    // Example: a source of size 100 at position 90, asked for 50 bytes, copies 10; a position past
    // the end copies nothing.
    count = std::min(count, std::max<int64_t>(source.Size() - source.Position(), 0));
    return count > 0 ? destination.CopyFrom(source, count) : 0;
}
