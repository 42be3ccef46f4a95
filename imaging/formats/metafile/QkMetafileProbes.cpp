/*
 * Tells WMF and EMF data apart by their first bytes. Both public checks put the stream back where
 * it was, whatever they find.
 */
#include "imaging/formats/metafile/QkMetafileProbes.h"

#include <array>
#include <cstdint>

#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

namespace {

constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr int64_t PlaceableHeaderSize = 22;
constexpr uint32_t EmfSignature = 0x464D4520;

bool HasWmfHeader(TStream& stream, int64_t start)
{
    TStreamByteReader in(stream);
    std::array<uint8_t, 20> placeable;
    if (!in.Read(placeable.data(), placeable.size()))
        return false;
    // With the placeable key first, the standard header follows the 22-byte placeable header;
    // otherwise it starts at the beginning.
    in.Seek(LoadLe32(placeable.data()) == PlaceableKey ? start + PlaceableHeaderSize : start);
    std::array<uint8_t, 18> header;
    if (!in.Read(header.data(), header.size()))
        return false;
    TByteReader fields(header);
    const uint16_t type = fields.U16At(0);
    const uint16_t headerWords = fields.U16At(2);
    const uint16_t parameterCount = fields.U16At(16);
    return type == 1 && headerWords == 9 && parameterCount == 0;
}

bool HasEmfHeader(TStream& stream)
{
    std::array<uint8_t, 100> record;
    // Data shorter than the 100 bytes read here is not an EMF; the record type sits at offset 0
    // and the signature at offset 40.
    if (!TStreamByteReader(stream).Read(record.data(), record.size()))
        return false;
    TByteReader fields(record);
    return fields.U32At(0) == 1 && fields.U32At(40) == EmfSignature;
}

} // namespace

bool IsWmfStream(TStream& stream)
{
    const int64_t start = stream.Position();
    const bool found = HasWmfHeader(stream, start);
    stream.SetPosition(start);
    return found;
}

bool IsEmfStream(TStream& stream)
{
    const int64_t start = stream.Position();
    const bool found = HasEmfHeader(stream);
    stream.SetPosition(start);
    return found;
}
