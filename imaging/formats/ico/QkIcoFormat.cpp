/*
 * Reads the icon directory's header and entries and writes entries back, all little-endian, with
 * sides stored in one byte where 0 stands for 256.
 */
#include "imaging/formats/ico/QkIcoFormat.h"

#include "imaging/formats/bmp/QkBmpBytes.h"
#include "platform/core/ByteReader.h"

namespace {

int32_t SideOfByte(uint8_t value) { return value == 0 ? 256 : value; }

} // namespace

int32_t ReadIcoHeader(TStream& stream, uint16_t type)
{
    uint8_t bytes[IcoHeaderSize];
    ReadZeroFilled(stream, bytes, IcoHeaderSize);
    // A nonzero reserved word or a different type gives -1 instead of a count.
    if (LoadLe16(bytes) != 0 || LoadLe16(bytes + 2) != type)
        return -1;
    return LoadLe16(bytes + 4);
}

TQkIcoEntry ReadIcoEntry(TStream& stream)
{
    uint8_t bytes[IcoEntrySize];
    ReadZeroFilled(stream, bytes, IcoEntrySize);
    TQkIcoEntry entry;
    entry.Width = SideOfByte(bytes[0]);
    entry.Height = SideOfByte(bytes[1]);
    entry.ColourCount = bytes[2];
    entry.Reserved = bytes[3];
    entry.Field1 = LoadLe16(bytes + 4);
    entry.Field2 = LoadLe16(bytes + 6);
    entry.ByteCount = LoadLe32(bytes + 8);
    entry.Offset = LoadLe32(bytes + 12);
    return entry;
}

void PutIcoEntry(std::vector<uint8_t>& out, const TQkIcoEntry& entry)
{
    // The uint8_t conversion turns a side of 256 back into 0.
    out.push_back(uint8_t(entry.Width));
    out.push_back(uint8_t(entry.Height));
    out.push_back(uint8_t(entry.ColourCount));
    out.push_back(entry.Reserved);
    PutLe16(out, entry.Field1);
    PutLe16(out, entry.Field2);
    PutLe32(out, entry.ByteCount);
    PutLe32(out, entry.Offset);
}
