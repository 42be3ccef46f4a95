/*
 * Reads the header and first directory of an HD Photo container found at the stream's position.
 * From them it learns the pixel format, the size, and where the coded image and alpha plane lie.
 * TDirectoryReader loads every entry first, then takes the tags it knows; one malformed entry
 * rejects the whole directory. ReadHdPhotoDirectory turns a thrown stream error into no result and
 * puts the position back in every case. IsDecodable then holds the offsets to the available bytes
 * and the size to the decode limit.
 */
#include "imaging/formats/jxr/QkHdPhotoContainer.h"

#include <array>
#include <exception>
#include <vector>

#include "imaging/core/QkSettings.h"
#include "imaging/formats/jxr/QkWicPixelFormats.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

namespace {

constexpr uint16_t PixelFormatTag = 0xBC01;
constexpr uint16_t HdPhotoOrientationTag = 0xBC02;
// Flips and quarter turns: jxrlib asserts on anything past them.
constexpr int64_t LastOrientation = 7;
constexpr uint16_t WidthTag = 0xBC80;
constexpr uint16_t HeightTag = 0xBC81;
constexpr uint16_t ImageOffsetTag = 0xBCC0;
constexpr uint16_t ImageBytesTag = 0xBCC1;
constexpr uint16_t AlphaOffsetTag = 0xBCC2;
constexpr uint16_t AlphaBytesTag = 0xBCC3;
constexpr uint16_t ByteType = 1;
constexpr uint16_t ShortType = 3;
constexpr uint16_t LongType = 4;
// Tag, type, count and value: 2 + 2 + 4 + 4 bytes.
constexpr size_t EntryBytes = 12;
// Real directories hold a few dozen entries; more only cost reading time.
constexpr uint16_t MostEntries = 1024;

// Value holds an entry's last four bytes: the number itself when it fits there, otherwise an
// offset from the container's start.
struct TEntry {
    uint16_t Tag;
    uint16_t Type;
    uint32_t Count;
    uint32_t Value;
};

// A number held in the entry itself: one SHORT or LONG.
std::optional<int64_t> NumberOf(const TEntry& entry)
{
    // Only a single SHORT or LONG counts; the mask keeps the low 16 bits, where a SHORT lies.
    if (entry.Count != 1)
        return std::nullopt;
    if (entry.Type == ShortType)
        return entry.Value & 0xFFFF;
    if (entry.Type == LongType)
        return entry.Value;
    return std::nullopt;
}

class TDirectoryReader {
public:
    TDirectoryReader(TStream& stream, int64_t start) : in_(stream), start_(start) {}

    // The header is 'I', 'I', 0xBC and an unchecked byte, followed by the directory's offset from
    // start_ as a little-endian 32-bit number.
    std::optional<TQkHdPhotoDirectory> Read()
    {
        std::array<uint8_t, 8> header{};
        in_.Seek(start_);
        if (!in_.Read(header.data(), 8) || header[0] != 'I' || header[1] != 'I' || header[2] != 0xBC)
            return std::nullopt;
        const std::optional<std::vector<TEntry>> entries = Entries(LoadLe32(&header[4]));
        if (!entries)
            return std::nullopt;
        for (const TEntry& entry : *entries)
            if (!Take(entry))
                return std::nullopt;
        // All five bits must be set; a directory lacking, for example, the image byte count gives
        // no result.
        return found_ == AllRequired ? std::optional(directory_) : std::nullopt;
    }

private:
    enum : uint32_t { PixelFormatFound = 1, WidthFound = 2, HeightFound = 4, OffsetFound = 8, BytesFound = 16 };
    static constexpr uint32_t AllRequired = 31;

    // Reads all entries before any is taken. A count of zero is refused, as is one whose entries
    // would not fit in the remaining bytes; 1024 entries need 12288.
    std::optional<std::vector<TEntry>> Entries(uint32_t offset)
    {
        in_.Seek(start_ + offset);
        const uint16_t count = in_.U16();
        if (in_.Failed() || count == 0 || count > MostEntries || count * EntryBytes > uint64_t(in_.Remaining()))
            return std::nullopt;
        std::vector<TEntry> entries(count);
        for (TEntry& entry : entries)
            entry = {in_.U16(), in_.U16(), in_.U32(), in_.U32()};
        return entries;
    }

    bool Take(const TEntry& entry)
    {
        if (entry.Tag == PixelFormatTag)
            return TakePixelFormat(entry);
        // Orientation is only checked, never stored: a value above 7, or one that is not a single
        // number, rejects the directory.
        if (entry.Tag == HdPhotoOrientationTag) {
            const std::optional<int64_t> orientation = NumberOf(entry);
            return orientation && *orientation <= LastOrientation;
        }
        // Tags the reader does not know are skipped.
        int64_t* field = NumberField(entry.Tag);
        if (field == nullptr)
            return true;
        const std::optional<int64_t> number = NumberOf(entry);
        if (!number)
            return false;
        *field = *number;
        return true;
    }

    // Marks a required tag as found when it hands out the field. If the value then fails NumberOf,
    // Take rejects the directory anyway. The alpha tags are optional and set no bit.
    int64_t* NumberField(uint16_t tag)
    {
        switch (tag) {
        case WidthTag: found_ |= WidthFound; return &directory_.Width;
        case HeightTag: found_ |= HeightFound; return &directory_.Height;
        case ImageOffsetTag: found_ |= OffsetFound; return &directory_.ImageOffset;
        case ImageBytesTag: found_ |= BytesFound; return &directory_.ImageBytes;
        case AlphaOffsetTag: return &directory_.AlphaOffset;
        case AlphaBytesTag: return &directory_.AlphaBytes;
        default: return nullptr;
        }
    }

    // The 16-byte GUID lies at offset Value from start_. Seeking there is harmless because every
    // entry has already been read.
    bool TakePixelFormat(const TEntry& entry)
    {
        static_assert(sizeof(PKPixelFormatGUID) == 16);
        if (entry.Type != ByteType || entry.Count != 16)
            return false;
        found_ |= PixelFormatFound;
        in_.Seek(start_ + entry.Value);
        return in_.Read(&directory_.PixelFormat, 16);
    }

    TStreamByteReader in_;
    int64_t start_;
    TQkHdPhotoDirectory directory_;
    uint32_t found_ = 0;
};

// The end test is written as a subtraction so that offset + bytes cannot overflow. With 100 bytes
// available, offset 90 and 10 bytes pass, but 11 bytes fail; zero bytes never pass.
bool Inside(int64_t offset, int64_t bytes, int64_t available)
{
    return offset >= 0 && bytes > 0 && offset <= available && bytes <= available - offset;
}

} // namespace

// The stream's position on entry is the container's start, and it is restored on success and
// failure alike.
std::optional<TQkHdPhotoDirectory> ReadHdPhotoDirectory(TStream& stream)
{
    const int64_t start = stream.Position();
    std::optional<TQkHdPhotoDirectory> directory;
    try {
        directory = TDirectoryReader(stream, start).Read();
    } catch (const std::exception&) {
        directory.reset();
    }
    stream.SetPosition(start);
    return directory;
}

// The image must lie wholly in the stream, and the pixel format must be one WicBitsPerPixel knows.
// The alpha plane must be absent, with both fields zero, or start inside the stream. Both sides
// must be positive and within the decode limit.
bool IsDecodable(const TQkHdPhotoDirectory& directory, int64_t available)
{
    // JxrEncApp counts the alpha plane's bytes to the file's end from its
    // start, so only its start is held to the stream; reads stop at the end.
    const bool alphaInside =
        (directory.AlphaOffset == 0 && directory.AlphaBytes == 0) || Inside(directory.AlphaOffset, 1, available);
    return Inside(directory.ImageOffset, directory.ImageBytes, available) && alphaInside &&
        WicBitsPerPixel(directory.PixelFormat) && directory.Width > 0 && directory.Height > 0 &&
        WithinDecodeLimit(directory.Width, directory.Height);
}
