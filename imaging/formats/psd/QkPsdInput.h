#pragma once
// Photoshop's big-endian fields, read from a stream through the core's
// reader; a read or seek past the end raises EPsdTruncated, which the reader
// turns into Aborting.

#include <cstdint>
#include <vector>

#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

struct EPsdTruncated {};

class TPsdInput {
public:
    explicit TPsdInput(TStream& stream) : fields_(stream, TByteOrder::BigEndian) {}

    int64_t Position() { return fields_.Stream().Position(); }
    int64_t Size() const { return fields_.Size(); }
    int64_t Left() { return fields_.Remaining(); }
    void Seek(int64_t position)
    {
        fields_.Seek(position);
        Check();
    }
    void Skip(int64_t count) { Seek(Position() + count); }
    uint8_t U8() { return Checked(fields_.U8()); }
    uint16_t U16() { return Checked(fields_.U16()); }
    int16_t I16() { return Checked(fields_.I16()); }
    uint32_t U32() { return Checked(fields_.U32()); }
    int32_t I32() { return Checked(fields_.I32()); }
    // Reads a 32-bit length; returns where the data it counts ends.
    int64_t LengthEnd();
    // `count` bytes; more than the stream holds raises before allocating.
    std::vector<uint8_t> Bytes(int64_t count);
    // Up to `count` bytes, fewer at the end of the stream.
    std::vector<uint8_t> BytesUpTo(int64_t count);

private:
    void Check() const
    {
        if (fields_.Failed())
            throw EPsdTruncated();
    }
    template <class T>
    T Checked(T value) const
    {
        Check();
        return value;
    }

    TStreamByteReader fields_;
};
