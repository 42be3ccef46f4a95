/*
 * Reads TIFF directories from a stream, counting every offset from a base position and reading
 * every number in the file's byte order. Load fills the entry list and the offset of the next
 * directory. Find and the typed readers then fetch an entry's value, taken from the entry when it
 * fits in four bytes and from its offset otherwise. When a value cannot be read, they give the
 * fallback or come back empty. ReadTiffHeader gives the byte order and the first offset, and
 * ReadTiffIfd follows the chain from there to the directory asked for.
 */
#include "imaging/formats/tiff/TiffDirectory.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "imaging/core/metadata/QkTIFFHandler.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

namespace {

// Tag, type, count and a four-byte value or offset.
constexpr uint64_t EntrySize = 12;
// Text entries with more elements than this read as empty.
constexpr uint32_t LongestText = 1048575;

} // namespace

// The stream is held by pointer, so a directory can be copied and assigned, as ReadTiffIfd does.
TTiffDirectory::TTiffDirectory(TStream& stream, int64_t base, bool intel) : stream_(&stream), base_(base), intel_(intel)
{}

TByteOrder TTiffDirectory::Order() const { return intel_ ? TByteOrder::LittleEndian : TByteOrder::BigEndian; }

uint16_t TTiffDirectory::Word(const uint8_t* bytes) const { return Load16(bytes, Order()); }

uint32_t TTiffDirectory::Long(const uint8_t* bytes) const { return Load32(bytes, Order()); }

bool TTiffDirectory::ReadAt(uint64_t offset, void* buffer, uint64_t count) const
{
    TStreamByteReader in(*stream_);
    // An offset or count past what int64_t holds turns negative, which the
    // reader refuses as it does one past the end.
    in.Seek(int64_t(uint64_t(base_) + offset));
    // A count of 0 only checks that the seek succeeded.
    return count == 0 ? !in.Failed() : in.Read(buffer, int64_t(count));
}

int64_t TTiffDirectory::BytesFrom(uint64_t offset) const
{
    const uint64_t start = uint64_t(base_) + offset;
    const int64_t size = stream_->Size();
    // For a stream of 1,000 bytes, base 100 and offset 850, this gives 50. An unknown size, or a
    // start at or past the end, gives 0.
    return size < 0 || start >= uint64_t(size) ? 0 : int64_t(uint64_t(size) - start);
}

bool TTiffDirectory::Load(uint32_t offset)
{
    // Clearing first leaves an empty directory when loading fails.
    entries_.clear();
    nextOffset_ = 0;
    uint8_t countBytes[2];
    if (!ReadAt(offset, countBytes, 2))
        return false;
    const uint16_t count = Word(countBytes);
    // A damaged count can ask for far more entries than the stream holds.
    const int64_t entryBytes = int64_t(count) * int64_t(EntrySize);
    if (count == 0 || entryBytes > BytesFrom(uint64_t(offset) + 2))
        return false;
    std::vector<uint8_t> raw(static_cast<size_t>(entryBytes));
    if (!ReadAt(uint64_t(offset) + 2, raw.data(), raw.size()))
        return false;
    TByteReader fields(raw, Order());
    entries_.resize(count);
    for (TTiffEntry& entry : entries_) {
        entry.Tag = fields.U16();
        entry.Type = fields.U16();
        entry.Count = fields.U32();
        std::memcpy(entry.Field, fields.Take(4), 4);
    }
    uint8_t nextBytes[4];
    // Without the four bytes after the entries, the next offset stays 0, which ends the chain.
    if (ReadAt(uint64_t(offset) + 2 + raw.size(), nextBytes, 4))
        nextOffset_ = Long(nextBytes);
    return true;
}

const TTiffEntry* TTiffDirectory::Find(uint16_t tag) const
{
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [tag](const TTiffEntry& e) { return e.Tag == tag; });
    return found == entries_.end() ? nullptr : &*found;
}

std::vector<uint8_t> TTiffDirectory::EntryBytes(const TTiffEntry& entry) const
{
    const uint64_t size = uint64_t(entry.Count) * uint64_t(TIFFTypeSize(entry.Type));
    // A value of four bytes or fewer sits in the entry itself, while three shorts (6 bytes) are
    // read from the offset in Field. A size beyond the whole stream comes back empty without a
    // read.
    if (size <= 4)
        return std::vector<uint8_t>(entry.Field, entry.Field + size);
    std::vector<uint8_t> bytes;
    const int64_t streamSize = stream_->Size();
    if (size > uint64_t(std::max<int64_t>(streamSize, 0)))
        return bytes;
    bytes.resize(size_t(size));
    if (!ReadAt(Long(entry.Field), bytes.data(), size))
        bytes.clear();
    return bytes;
}

// Rationals give their numerator, and any type not listed gives its first byte, unsigned.
int64_t TTiffDirectory::ElementOf(const TTiffEntry& entry, const std::vector<uint8_t>& bytes, uint32_t index) const
{
    const uint8_t* at = bytes.data() + size_t(index) * size_t(TIFFTypeSize(entry.Type));
    switch (entry.Type) {
    case ttShort: return Word(at);
    case ttSShort: return int16_t(Word(at));
    case ttLong:
    case ttRational: return Long(at);
    case ttSLong:
    case ttSRational: return int32_t(Long(at));
    case ttSByte: return int8_t(at[0]);
    default: return at[0];
    }
}

int64_t TTiffDirectory::Integer(uint16_t tag, int64_t fallback, uint32_t index) const
{
    const TTiffEntry* entry = Find(tag);
    if (!entry || index >= entry->Count)
        return fallback;
    const std::vector<uint8_t> bytes = EntryBytes(*entry);
    if (bytes.empty())
        return fallback;
    return ElementOf(*entry, bytes, index);
}

double TTiffDirectory::Rational(uint16_t tag, double fallback, uint32_t index) const
{
    const TTiffEntry* entry = Find(tag);
    if (!entry || index >= entry->Count || (entry->Type != ttRational && entry->Type != ttSRational))
        return fallback;
    uint8_t pair[8];
    if (!ReadAt(uint64_t(Long(entry->Field)) + uint64_t(index) * 8, pair, 8))
        return fallback;
    const bool isSigned = entry->Type == ttSRational;
    const double numerator = isSigned ? double(int32_t(Long(pair))) : double(Long(pair));
    const double denominator = isSigned ? double(int32_t(Long(pair + 4))) : double(Long(pair + 4));
    // A zero denominator counts as 1, so 300/0 reads as 300.
    return numerator / (denominator == 0 ? 1 : denominator);
}

std::vector<uint32_t> TTiffDirectory::Integers(uint16_t tag) const
{
    std::vector<uint32_t> values;
    const TTiffEntry* entry = Find(tag);
    if (!entry)
        return values;
    const std::vector<uint8_t> bytes = EntryBytes(*entry);
    if (bytes.empty())
        return values;
    values.resize(entry->Count);
    // Each element is cut to 32 bits, so a negative signed value wraps.
    for (uint32_t i = 0; i < entry->Count; ++i)
        values[i] = uint32_t(ElementOf(*entry, bytes, i));
    return values;
}

std::vector<uint8_t> TTiffDirectory::Bytes(uint16_t tag) const
{
    const TTiffEntry* entry = Find(tag);
    return entry ? EntryBytes(*entry) : std::vector<uint8_t>();
}

std::string TTiffDirectory::Text(uint16_t tag) const
{
    const TTiffEntry* entry = Find(tag);
    if (!entry || entry->Count > LongestText)
        return {};
    const std::vector<uint8_t> bytes = EntryBytes(*entry);
    std::string text(bytes.begin(), bytes.end());
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

bool ReadTiffHeader(TStream& stream, bool& intel, uint32_t& firstOffset)
{
    uint8_t header[8];
    // Reads from the current position and leaves the stream after the header; only the byte-order
    // mark is checked.
    if (stream.Read(header, 8) != 8)
        return false;
    if (header[0] == 'I' && header[1] == 'I')
        intel = true;
    else if (header[0] == 'M' && header[1] == 'M')
        intel = false;
    else
        return false;
    firstOffset = intel ? LoadLe32(header + 4) : LoadBe32(header + 4);
    return true;
}

bool ReadTiffIfd(int32_t wanted, uint32_t firstOffset, TTiffDirectory& directory, int32_t& count)
{
    count = 0;
    bool found = false;
    std::set<uint32_t> visited;
    uint32_t offset = firstOffset;
    TTiffDirectory walker = directory;
    // The walk stops at an offset below 8 (0 ends the chain), at one already visited, so a loop
    // ends, or at a directory that fails to load. Every page reached is counted, including those
    // after the wanted one: with the chain 8, 200, 0 and wanted 1, count is 2 and directory holds
    // the one at 200. Walking a copy leaves the caller's directory as it was when the page is
    // missing.
    while (offset >= 8 && visited.insert(offset).second && walker.Load(offset)) {
        if (count == wanted) {
            directory = walker;
            found = true;
        }
        ++count;
        offset = walker.NextOffset();
    }
    return found;
}
