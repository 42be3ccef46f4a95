#include "imaging/core/metadata/QkTagsHandler.h"
#include "platform/core/ByteReader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t EntrySize = 12;
constexpr uint16_t MaxEntries = 256;
constexpr int64_t MaxNoteSize = 65001;
constexpr int64_t EmbeddedHeaderSize = 8;
// The version and byte order that follow the header of kind 3.
constexpr int64_t VersionAndOrderSize = 4;

struct TKnownMaker {
    const char* Header;
    size_t HeaderLength;
    uint8_t OffsetBase;
    uint8_t HeaderKind;
    uint8_t ByteOrder;
    uint8_t OrderMarkAt = 0;
};

// Tried in this order; the first whose header matches wins. Apple's header
// goes on with a 16-bit version and "MM", Olympus's with the byte order
// and a 16-bit version.
constexpr TKnownMaker KnownMakers[] = {
    {"SONY CAM \0\0\0", 12, 0, 0, 0}, {"SONY DSC \0\0\0", 12, 0, 0, 0}, {"Nikon\0\x02\x10\0\0", 10, 1, 1, 1},
    {"QVC\0\0\0", 6, 0, 0, 3},        {"EPSON\0\x01\0", 8, 0, 0, 0},    {"Nikon\0\x01\0", 8, 0, 0, 0},
    {"Panasonic\0\0\0", 12, 0, 0, 0}, {"FUJIFILM", 8, 1, 2, 2},         {"Apple iOS\0", 10, 1, 3, 1, 2},
    {"OLYMPUS\0", 8, 1, 3, 1, 0},
};

// Bytes per value of types 0..12; other types count 1.
uint32_t TypeSize(uint16_t type)
{
    static constexpr uint32_t sizes[13] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? sizes[type] : 1;
}

uint64_t ValueSize(const TQkTagsEntry& entry) { return uint64_t(entry.Count) * TypeSize(entry.Type); }

// Bytes of each number a value of the type is made of, which the byte
// order turns around: a rational is two numbers.
uint32_t NumberSize(uint16_t type)
{
    switch (type) {
    case 3:
    case 8: return 2;
    case 4:
    case 5:
    case 9:
    case 10:
    case 11: return 4;
    case 12: return 8;
    default: return 1;
    }
}

// The numbers of `size` bytes of a value of the type, from one byte order
// into the other, as the main directories read them.
void TurnNumbers(uint8_t* bytes, uint64_t size, uint16_t type)
{
    const uint32_t number = NumberSize(type);
    for (uint64_t at = 0; number > 1 && at + number <= size; at += number)
        std::reverse(bytes + at, bytes + at + number);
}

// The directory stream holds every number little-endian: a note of the
// other order turns them on the way in and out.
void ToOrder(uint8_t* bytes, uint64_t size, uint16_t type, TByteOrder order)
{
    if (order == TByteOrder::BigEndian)
        TurnNumbers(bytes, size, type);
}

// An entry of the directory stream, whose value field holds the value
// itself (little-endian, as the stream holds it) or its offset.
TQkTagsEntry ReadTagsEntry(TByteReader& reader)
{
    TQkTagsEntry entry;
    entry.Tag = reader.U16();
    entry.Type = reader.U16();
    entry.Count = reader.U32();
    entry.Value = reader.U32();
    return entry;
}

// An entry in `order`: an offset as a number of that order, a value that
// fits the field as its numbers in that order.
void StoreTagsEntry(uint8_t* bytes, const TQkTagsEntry& entry, TByteOrder order)
{
    Store16(bytes, entry.Tag, order);
    Store16(bytes + 2, entry.Type, order);
    Store32(bytes + 4, entry.Count, order);
    if (ValueSize(entry) > 4) {
        Store32(bytes + 8, entry.Value, order);
        return;
    }
    StoreLe32(bytes + 8, entry.Value);
    ToOrder(bytes + 8, ValueSize(entry), entry.Type, order);
}

// A directory at the reader's position in the order: at most MaxEntries
// entries inside the note, the first of a type the format defines.
bool DirectoryReads(TByteReader note, TByteOrder order)
{
    note.SetOrder(order);
    const uint16_t count = note.U16();
    if (note.Failed() || count == 0 || count > MaxEntries || !note.Fits(note.Position(), count, EntrySize))
        return false;
    note.Skip(2);
    const uint16_t type = note.U16();
    return type >= 1 && type <= 13;
}

TByteOrder OtherOrder(TByteOrder order)
{
    return order == TByteOrder::LittleEndian ? TByteOrder::BigEndian : TByteOrder::LittleEndian;
}

// The note's byte order: the maker's own, or the enclosing file's.
TByteOrder NoteOrder(const TQkEXIFMakerNoteDeviceInfo& device, bool fileLittleEndian)
{
    constexpr TByteOrder little = TByteOrder::LittleEndian, big = TByteOrder::BigEndian;
    switch (device.ByteOrder) {
    case 1:
        return device.EmbeddedHeader.size() >= device.OrderMarkAt + 2u &&
                device.EmbeddedHeader.compare(device.OrderMarkAt, 2, "II") == 0
            ? little
            : big;
    case 2: return little;
    case 3: return big;
    default: return fileLittleEndian ? little : big;
    }
}

// Where the maker's own offsets count from, inside the note.
int64_t MakerOrigin(const TQkEXIFMakerNoteDeviceInfo& device)
{
    return device.HeaderKind == 1 ? static_cast<int64_t>(device.Header.size()) : 0;
}

void WriteZeros(TStream& stream, int64_t count)
{
    static constexpr uint8_t zeros[4] = {0, 0, 0, 0};
    stream.WriteBuffer(zeros, count);
}

// The entries of a directory stream, as many as it holds.
std::vector<TQkTagsEntry> DirectoryEntries(TMemoryStream& directory)
{
    std::vector<TQkTagsEntry> entries;
    TByteReader reader(static_cast<const uint8_t*>(directory.Memory()), static_cast<size_t>(directory.Size()));
    const uint16_t count = reader.U16();
    while (entries.size() < count && reader.Remaining() >= EntrySize)
        entries.push_back(ReadTagsEntry(reader));
    return entries;
}

} // namespace

TQkEXIFMakerNoteDeviceInfo FindMakerNoteDevice(const uint8_t* note, int64_t size)
{
    for (const TKnownMaker& maker : KnownMakers) {
        const size_t compared = std::min<size_t>(maker.HeaderLength, size_t(std::max<int64_t>(size, 0)));
        if (std::memcmp(note, maker.Header, compared) == 0)
            return {std::string(maker.Header, maker.HeaderLength),
                    maker.OffsetBase,
                    maker.HeaderKind,
                    {},
                    maker.ByteOrder,
                    maker.OrderMarkAt};
    }
    return {};
}

void TQkTagsHandler::Clear()
{
    raw_.clear();
    entries_.clear();
    device_ = {};
    directory_.Clear();
}

void TQkTagsHandler::Assign(const TQkTagsHandler& other)
{
    if (&other == this)
        return;
    Clear();
    other.directory_.SaveToStream(directory_);
    ReadDirectory();
    raw_ = other.raw_;
    device_ = other.device_;
}

void TQkTagsHandler::ReadFromStream(TStream& stream, int32_t size, bool littleEndian)
{
    Clear();
    const int64_t notePosition = stream.Position();
    if (size <= 1)
        return;
    raw_.resize(size_t(size));
    if (stream.Read(raw_.data(), size) != size) {
        Clear();
        return;
    }
    // A note that is no directory the handler reads is kept as its bytes.
    if (ReadNote(littleEndian, notePosition))
        ReadDirectory();
    else
        directory_.Clear();
}

bool TQkTagsHandler::WrittenAsRead() const { return !raw_.empty() && (entries_.empty() || device_.HeaderKind == 3); }

// Converts the raw note's directory into the directory stream; false when
// the directory does not lie inside the note.
bool TQkTagsHandler::ReadNote(bool littleEndian, int64_t notePosition)
{
    device_ = FindMakerNoteDevice(raw_.data(), static_cast<int64_t>(raw_.size()));
    TByteReader note(raw_);
    note.Seek(device_.Header.size());
    if (device_.HeaderKind == 1) {
        if (const uint8_t* embedded = note.Take(EmbeddedHeaderSize))
            device_.EmbeddedHeader.assign(embedded, embedded + EmbeddedHeaderSize);
    } else if (device_.HeaderKind == 2) {
        // The offset counts from 8 bytes before its own field.
        const int64_t field = static_cast<int64_t>(note.Position());
        const int64_t directory = field + note.U32() - 8;
        if (directory < 0)
            return false;
        note.Seek(static_cast<size_t>(directory));
    } else if (device_.HeaderKind == 3) {
        if (const uint8_t* versionAndOrder = note.Take(VersionAndOrderSize))
            device_.EmbeddedHeader.assign(versionAndOrder, versionAndOrder + VersionAndOrderSize);
    }
    TByteOrder order = NoteOrder(device_, littleEndian);
    // A note in the file's order may have kept its own where another
    // program rewrote the EXIF block in the other.
    if (device_.ByteOrder == 0 && !DirectoryReads(note, order) && DirectoryReads(note, OtherOrder(order)))
        order = OtherOrder(order);
    note.SetOrder(order);
    const uint16_t count = note.U16();
    if (note.Failed() || count > MaxEntries || !note.Fits(note.Position(), count, EntrySize))
        return false;

    std::vector<uint8_t> directory(size_t(2 + EntrySize * count));
    StoreLe16(directory.data(), count);
    const int64_t origin = MakerOrigin(device_);
    for (int64_t k = 0; k < count; ++k) {
        TQkTagsEntry entry;
        entry.Tag = note.U16();
        entry.Type = note.U16();
        entry.Count = note.U32();
        uint8_t field[4];
        note.Fetch(field, 4);
        const uint64_t bytes = ValueSize(entry);
        if (bytes <= 4) {
            ToOrder(field, bytes, entry.Type, order);
            entry.Value = LoadLe32(field);
        } else {
            const int64_t offset = Load32(field, order);
            const int64_t at = device_.OffsetBase == 0 ? offset - notePosition : offset + origin;
            if (at >= 0 && note.Fits(static_cast<size_t>(at), bytes, 1)) {
                entry.Value = static_cast<uint32_t>(directory.size());
                directory.insert(directory.end(), raw_.begin() + at, raw_.begin() + at + int64_t(bytes));
                ToOrder(&directory[entry.Value], bytes, entry.Type, order);
            } else {
                entry.Count = 0;
                entry.Value = 0;
            }
        }
        StoreTagsEntry(&directory[size_t(2 + EntrySize * k)], entry, TByteOrder::LittleEndian);
    }
    directory_.Write(directory.data(), static_cast<int64_t>(directory.size()));
    return true;
}

void TQkTagsHandler::ReadDirectory() { entries_ = DirectoryEntries(directory_); }

int32_t TQkTagsHandler::WriteToStream(TStream& stream, bool littleEndian)
{
    const int64_t start = stream.Position();
    if (WrittenAsRead()) {
        const auto size = static_cast<int64_t>(raw_.size());
        if (size >= MaxNoteSize)
            return 0;
        stream.WriteBuffer(raw_.data(), size);
        return static_cast<int32_t>(size);
    }
    const auto headerLength = static_cast<int64_t>(device_.Header.size());
    stream.WriteBuffer(device_.Header.data(), headerLength);
    const TByteOrder order = NoteOrder(device_, littleEndian);
    if (device_.HeaderKind == 1) {
        uint8_t embedded[EmbeddedHeaderSize] = {'I', 'I', 42, 0, 0, 0, 0, 0};
        std::copy_n(device_.EmbeddedHeader.begin(), std::min<size_t>(device_.EmbeddedHeader.size(), 4), embedded);
        Store32(embedded + 4, EmbeddedHeaderSize, order);
        stream.WriteBuffer(embedded, EmbeddedHeaderSize);
    } else if (device_.HeaderKind == 2) {
        // The directory follows this field: the offset counts from 8 bytes
        // before the header's end.
        uint8_t offset[4];
        StoreLe32(offset, 4 + 8);
        stream.WriteBuffer(offset, 4);
    } else if (device_.HeaderKind == 3) {
        std::string versionAndOrder = device_.EmbeddedHeader;
        versionAndOrder.resize(VersionAndOrderSize);
        stream.WriteBuffer(versionAndOrder.data(), VersionAndOrderSize);
    }

    const std::vector<TQkTagsEntry> entries = DirectoryEntries(directory_);
    const auto count = static_cast<uint16_t>(entries.size());
    uint8_t countBytes[2];
    Store16(countBytes, count, order);
    stream.WriteBuffer(countBytes, 2);
    const int64_t entriesStart = stream.Position();
    int64_t data = entriesStart + EntrySize * count + 4;
    const auto* directory = static_cast<const uint8_t*>(directory_.Memory());
    const int64_t directorySize = directory_.Size();
    const int64_t origin = MakerOrigin(device_);
    std::vector<uint8_t> table(size_t(EntrySize * count + 4));
    for (size_t k = 0; k < entries.size(); ++k) {
        TQkTagsEntry entry = entries[k];
        const uint64_t bytes = ValueSize(entry);
        if (bytes > 4 && uint64_t(entry.Value) + bytes <= uint64_t(directorySize)) {
            std::vector<uint8_t> value(directory + entry.Value, directory + entry.Value + bytes);
            ToOrder(value.data(), bytes, entry.Type, order);
            stream.SetPosition(data);
            stream.WriteBuffer(value.data(), int64_t(bytes));
            if (bytes % 2 != 0)
                WriteZeros(stream, 1);
            entry.Value = static_cast<uint32_t>(device_.OffsetBase == 0 ? data : data - start - origin);
            data += int64_t(bytes + bytes % 2);
        } else if (bytes > 4) {
            entry.Count = 0;
            entry.Value = 0;
        }
        StoreTagsEntry(&table[EntrySize * k], entry, order);
    }
    stream.SetPosition(entriesStart);
    stream.WriteBuffer(table.data(), static_cast<int64_t>(table.size()));
    stream.SetPosition(data);
    if (data - start >= MaxNoteSize) {
        stream.SetPosition(start);
        return 0;
    }
    return static_cast<int32_t>(data - start);
}
