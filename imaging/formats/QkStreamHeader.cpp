/*
 * Reads and writes a fixed-size stream header with up to four bytes of signature text at its start
 * and a little-endian 32-bit length at byte 8. StartsWithStreamHeader peeks at it to recognise a
 * format and puts the stream back where it was.
 */
#include "imaging/formats/QkStreamHeader.h"

#include <array>
#include <cstring>

#include "imaging/formats/QkFileFormats.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

TQkStreamHeader ReadStreamHeader(TStream& stream)
{
    std::array<uint8_t, StreamHeaderSize> bytes{};
    int64_t got = 0;
    // Read may return fewer bytes than asked, so it loops; a short stream leaves the rest zero and
    // Complete false.
    while (got < StreamHeaderSize) {
        const int64_t read = stream.Read(bytes.data() + got, StreamHeaderSize - got);
        if (read <= 0)
            break;
        got += read;
    }
    TQkStreamHeader header;
    header.Complete = got == StreamHeaderSize;
    // The text stops at the first zero among the first five bytes, so "PCX" followed by a zero
    // gives "PCX".
    const void* zero = std::memchr(bytes.data(), 0, 5);
    header.Text.assign(reinterpret_cast<const char*>(bytes.data()),
                       zero != nullptr ? static_cast<const uint8_t*>(zero) - bytes.data() : 5);
    header.Length = LoadLe32(bytes.data() + 8);
    return header;
}

void WriteStreamHeader(TStream& stream, const char* signature, uint32_t length)
{
    std::array<uint8_t, StreamHeaderSize> bytes{};
    std::memcpy(bytes.data(), signature, std::min<size_t>(std::strlen(signature), 4));
    for (int i = 0; i < 4; ++i)
        bytes[size_t(8 + i)] = uint8_t(length >> (8 * i));
    stream.WriteBuffer(bytes.data(), StreamHeaderSize);
}

bool StartsWithStreamHeader(TStream& stream, int32_t fileType)
{
    const int64_t start = stream.Position();
    const TQkStreamHeader header = ReadStreamHeader(stream);
    // Restored so that the loader that follows reads the header itself.
    stream.SetPosition(start);
    switch (fileType) {
    case ioTIFF: return header.Is("TIFF");
    case ioPCX: return header.Is("PCX2") || header.Is("PCX");
    case ioJPEG: return header.Is("JFIF");
    default: return false;
    }
}
