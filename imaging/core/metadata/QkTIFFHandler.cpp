/*
 * Loads a classic TIFF's pages into tag lists that own all their data, and writes them back with
 * every offset laid out afresh. TQkTIFFReader bounds each read by the stream's size, a byte
 * budget, a set of visited directories and a depth limit, and flags damage rather than failing
 * when it drops entries. Offset tags become blocks of data, sub-directories and SubIFDs images
 * become nested tag lists, and old-style JPEG strip tags are dropped. TQkTIFFWriter places the
 * header, each directory and its data in one forward pass, patching each page's next-directory
 * field once the following page's position is known. TQkTIFFHandler holds the pages and the byte
 * order and version that both classes share.
 */
#include "imaging/core/metadata/QkTIFFHandler.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>

#include "imaging/core/support/QkTextRoutines.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ReplacingFileStream.h"

namespace {

constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagSubIFDs = 330;
constexpr uint16_t kTagJPEGInterchangeFormat = 513;
constexpr uint16_t kCompressionOldJPEG = 6;
constexpr uint16_t kVersionBigTIFF = 43;
constexpr uint16_t kVersionHDPhoto = 444;
// Sub-directories nest only a few levels in real files (EXIF holds the
// interoperability directory); deeper nesting is treated as damage.
constexpr int kMaxSubDirectoryDepth = 4;

struct TOffsetTagPair {
    uint16_t OffsetTag;
    uint16_t LengthTag;
    bool HDPhotoOnly;
};

// Each pair is an offset tag and the tag giving its blocks' lengths; the flag limits a pair to
// files whose version is kVersionHDPhoto.
constexpr TOffsetTagPair kOffsetTagPairs[] = {
    {273, 279, false}, {324, 325, false}, {513, 514, false}, {48320, 48321, true}, {48322, 48323, true},
};

bool IsSubDirectoryTag(uint16_t tag) { return tag == 34665 || tag == 34853 || tag == 40965; }

bool IsSubImageList(const TQkTIFFEntry& entry)
{
    return entry.Tag == kTagSubIFDs && (entry.Type == ttLong || entry.Type == ttIFD);
}

bool AppliesToVersion(const TOffsetTagPair& pair, uint16_t version)
{
    return !pair.HDPhotoOnly || version == kVersionHDPhoto;
}

// Offset of the first start-of-scan marker (FF DA) in JPEG data, or its length.
int64_t StartOfScan(const std::vector<uint8_t>& jpeg)
{
    // Returns the position of the first FF DA pair, e.g. 2 for the bytes 00 11 FF DA; with no such
    // pair it returns the data's length.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            return static_cast<int64_t>(i);
    return static_cast<int64_t>(jpeg.size());
}

} // namespace

uint32_t TIFFTypeSize(uint16_t type)
{
    switch (type) {
    case ttShort:
    case ttSShort: return 2;
    case ttLong:
    case ttSLong:
    case ttFloat:
    case ttIFD: return 4;
    case ttRational:
    case ttSRational:
    case ttDouble: return 8;
    // Unknown types count as one byte per value.
    default: return 1;
    }
}

// Reads one TIFF from a stream, trusting none of its sizes or offsets.
class TQkTIFFReader {
public:
    // Offsets in the file count from the stream's current position. size_ is the number of bytes
    // after that position, and the budget starts at that same size.
    TQkTIFFReader(TQkTIFFHandler& handler, TStream& stream)
        : handler_(handler), stream_(stream), base_(stream.Position()),
          size_(std::max<int64_t>(0, stream.Size() - base_)), budget_(size_)
    {}

    bool Read()
    {
        uint8_t header[8];
        if (!ReadAt(0, header, 8))
            return false;
        if (header[0] == 'I' && header[1] == 'I')
            handler_.bigEndian_ = false;
        else if (header[0] == 'M' && header[1] == 'M')
            handler_.bigEndian_ = true;
        else
            return false;
        // The byte order must be taken from the handler before any multi-byte field is loaded.
        order_ = handler_.Order();
        handler_.version_ = Load16(header + 2, order_);
        // BigTIFF uses a different header and entry layout, so it is refused, and ReadStream then
        // clears the handler.
        if (handler_.version_ == kVersionBigTIFF)
            return false;
        // Damage along the chain still returns true, keeping the pages read so far.
        ReadChain(Load32(header + 4, order_));
        return true;
    }

private:
    bool ReadAt(int64_t offset, void* buffer, int64_t count)
    {
        // Comparing count with size_ - offset, rather than offset + count with size_, keeps the
        // check itself from overflowing.
        if (offset < 0 || count < 0 || offset > size_ || count > size_ - offset)
            return false;
        stream_.SetPosition(base_ + offset);
        return stream_.Read(buffer, count) == count;
    }

    bool Read32At(int64_t offset, uint32_t& value)
    {
        uint8_t bytes[4];
        if (!ReadAt(offset, bytes, 4))
            return false;
        value = Load32(bytes, order_);
        return true;
    }

    // Marks the read as having left out something the file announced.
    void Damage() { handler_.damaged_ = true; }

    // Follows the chain of pages; a directory seen before ends it, so loops
    // of any length stop.
    void ReadChain(uint32_t offset)
    {
        while (offset != 0) {
            TQkTIFFTagList list;
            uint32_t next = 0;
            if (!ReadIFD(offset, list, next, 0)) {
                Damage();
                return;
            }
            handler_.pages_.push_back(std::move(list));
            offset = next;
        }
    }

    bool ReadIFD(uint32_t offset, TQkTIFFTagList& list, uint32_t& next, int depth)
    {
        uint8_t countBytes[2];
        // visited_ spans the whole read, so a directory reached a second time, as a page, a
        // sub-directory or a sub-image, fails here; this ends loops and shared references alike.
        if (!visited_.insert(offset).second || !ReadAt(offset, countBytes, 2))
            return false;
        const uint16_t count = Load16(countBytes, order_);
        // Where the next-directory field lies if all entries are read, e.g. 10 entries at offset 8
        // give 8 + 2 + 120 = 130.
        int64_t nextField = int64_t(offset) + 2 + 12 * int64_t(count);
        for (int k = 0; k < count; ++k) {
            const int64_t entryOffset = int64_t(offset) + 2 + 12 * int64_t(k);
            uint8_t raw[12];
            if (!ReadAt(entryOffset, raw, 12)) {
                // With the entry table cut short, its next field cannot be located, so the chain
                // of pages ends with this one.
                nextField = -1;
                Damage();
                break;
            }
            TQkTIFFEntry entry;
            entry.Tag = Load16(raw, order_);
            entry.Type = Load16(raw + 2, order_);
            entry.Count = Load32(raw + 4, order_);
            std::memcpy(entry.Inline, raw + 8, 4);
            // The bound is at least 1, so an empty stream still rejects any non-zero value.
            if (entry.ValueSize() >= uint64_t(std::max<int64_t>(size_, 1))) {
                // A value as large as the file: the rest of the directory is damage.
                nextField = entryOffset + 12;
                Damage();
                break;
            }
            if (ReadEntryValue(entry, depth))
                list.push_back(std::move(entry));
            else
                Damage();
        }
        // next stays 0, which ends the chain, when the field is missing or unreadable.
        next = 0;
        if (nextField >= 0 && !Read32At(nextField, next))
            Damage();
        // Runs after all entries are in, since it pairs offset and length tags by lookup; old JPEG
        // strips are then dropped and the list is sorted.
        ReadOffsetTagData(list);
        RemoveOldJPEGStrips(list);
        TQkTIFFHandler::SortTags(list);
        return true;
    }

    // False drops the entry: its value lies outside the stream, or the values
    // read so far already add up to the stream's size. Real files never share
    // value bytes between entries, so the bound stops only crafted ones that
    // point many entries at one large region to multiply memory.
    bool ReadEntryValue(TQkTIFFEntry& entry, int depth)
    {
        const uint64_t valueSize = entry.ValueSize();
        // Values of at most four bytes stay in Inline. Larger ones, e.g. three shorts taking 6
        // bytes, are read from the offset stored there.
        if (valueSize > 4) {
            if (int64_t(valueSize) > budget_)
                return false;
            // The budget is charged before the read, so it is spent even if the read then fails.
            budget_ -= int64_t(valueSize);
            entry.Data.resize(valueSize);
            if (!ReadAt(Load32(entry.Inline, order_), entry.Data.data(), int64_t(valueSize)))
                return false;
        }
        if (IsSubImageList(entry))
            return ReadSubImages(entry, depth);
        // A sub-directory is followed only when its entry is a single inline offset under a
        // sub-directory tag.
        if (valueSize > 4 || !IsSubDirectoryTag(entry.Tag) || entry.Count != 1)
            return true;
        uint32_t ignoredNext = 0;
        entry.IsSubDirectory = true;
        // At kMaxSubDirectoryDepth the entry is dropped and counted as damage rather than
        // followed.
        return depth < kMaxSubDirectoryDepth &&
            ReadIFD(Load32(entry.Inline, order_), entry.SubDirectory, ignoredNext, depth + 1);
    }

    // The images a SubIFDs entry points to, read as pages are, so that they
    // are written back with their data rather than as stale offsets. False
    // when one cannot be read whole.
    bool ReadSubImages(TQkTIFFEntry& entry, int depth)
    {
        if (depth >= kMaxSubDirectoryDepth)
            return false;
        // ValueAt takes each offset from the inline bytes or from the value data read above.
        for (int64_t i = 0; i < entry.Count; ++i) {
            TQkTIFFTagList image;
            uint32_t next = 0;
            // Each offset may head a chain of images; one of more than one
            // image is not kept.
            if (!ReadIFD(static_cast<uint32_t>(handler_.ValueAt(entry, i)), image, next, depth + 1) || next != 0)
                return false;
            entry.SubImages.push_back(std::move(image));
        }
        entry.IsSubImageList = true;
        // The stored offsets are dropped because the writer places the images anew.
        entry.Data.clear();
        return true;
    }

    // Replaces the offsets of every offset tag by the data they point to. The
    // lengths pair with the offsets up to the shorter of the two tags, and
    // every block stays inside the stream.
    void ReadOffsetTagData(TQkTIFFTagList& list)
    {
        for (const auto& pair : kOffsetTagPairs) {
            const int offsetIndex = TQkTIFFHandler::FindTag(list, pair.OffsetTag);
            // Offset tags whose pair does not apply to this version keep their raw offsets as
            // plain values.
            if (offsetIndex < 0 || !AppliesToVersion(pair, handler_.version_))
                continue;
            const int lengthIndex = TQkTIFFHandler::FindTag(list, pair.LengthTag);
            TQkTIFFEntry& entry = list[offsetIndex];
            // Example: 3 offsets and 2 lengths give 2 blocks and mark damage; without a lengths
            // tag every block has length 0 and is empty.
            int64_t blocks = entry.Count;
            if (lengthIndex >= 0)
                blocks = std::min<int64_t>(blocks, list[lengthIndex].Count);
            if (blocks < entry.Count || lengthIndex < 0)
                Damage();
            for (int64_t i = 0; i < blocks; ++i) {
                const int64_t length = lengthIndex >= 0 ? handler_.ValueAt(list[lengthIndex], i) : 0;
                entry.Blocks.push_back(ReadBlock(handler_.ValueAt(entry, i), length));
            }
            entry.IsOffsetTag = true;
            // The writer stores each block's new position as a 4-byte value, so the type becomes
            // ttLong and Count becomes the number of blocks kept.
            entry.Type = ttLong;
            entry.Count = static_cast<uint32_t>(blocks);
            entry.Data.clear();
        }
    }

    std::vector<uint8_t> ReadBlock(int64_t offset, int64_t length)
    {
        std::vector<uint8_t> block;
        if (length <= 0)
            return block;
        // A block running past the stream or the budget is cut to what fits, e.g. offset 90 with
        // length 20 in a 100-byte stream keeps 10 bytes; an offset outside the stream gives an
        // empty block.
        if (offset < 0 || offset >= size_ || length > std::min(size_ - offset, budget_)) {
            Damage();
            length = offset < 0 || offset >= size_ ? 0 : std::min({length, size_ - offset, budget_});
        }
        block.resize(length);
        if (!ReadAt(offset, block.data(), length))
            block.clear();
        // Charged after the read, and only for the bytes actually kept.
        budget_ -= static_cast<int64_t>(block.size());
        return block;
    }

    // Old-style JPEG pages carry the whole JPEG stream; their strip and table
    // tags describe pieces of it and are rebuilt on writing.
    void RemoveOldJPEGStrips(TQkTIFFTagList& list)
    {
        // Acts only when compression is old-style JPEG and both StripOffsets and
        // JPEGInterchangeFormat are present.
        if (handler_.GetTagValue(list, kTagCompression, 0) != kCompressionOldJPEG ||
            TQkTIFFHandler::FindTag(list, kTagStripOffsets) < 0 ||
            TQkTIFFHandler::FindTag(list, kTagJPEGInterchangeFormat) < 0)
            return;
        // FindTag runs again for each tag because every deletion shifts the indices; DeleteTag
        // ignores the -1 of a missing tag.
        for (uint16_t tag : {uint16_t(273), uint16_t(519), uint16_t(520), uint16_t(521)})
            TQkTIFFHandler::DeleteTag(list, TQkTIFFHandler::FindTag(list, tag));
    }

    TQkTIFFHandler& handler_;
    TByteOrder order_ = TByteOrder::LittleEndian;
    TStream& stream_;
    int64_t base_;
    int64_t size_;
    // Bytes still allowed for entry values and blocks together.
    int64_t budget_;
    // Directory offsets already read, shared by all pages and all nesting levels.
    std::set<uint32_t> visited_;
};

// Writes pages as a TIFF; positions count from the header's position.
class TQkTIFFWriter {
public:
    // Every position is relative to base_, the stream position at construction.
    TQkTIFFWriter(const TQkTIFFHandler& handler, TStream& stream)
        : handler_(handler), order_(handler.Order()), stream_(stream), base_(stream.Position())
    {}

    void Write(const std::vector<const TQkTIFFTagList*>& pages)
    {
        uint8_t header[8];
        // The header repeats the handler's byte order and version and always places the first
        // directory at 8.
        header[0] = header[1] = handler_.bigEndian_ ? 'M' : 'I';
        Store16(header + 2, handler_.version_, order_);
        Store32(header + 4, 8, order_);
        WriteAt(0, header, 8);
        int64_t end = 8;
        int64_t previousNextField = -1;
        for (const TQkTIFFTagList* page : pages) {
            // Each page's directory starts at an even position after everything written so far.
            const int64_t start = Even(end);
            // The previous page's next field, first written as 0, is patched to point here once
            // this page's position is known; the last page keeps 0.
            if (previousNextField >= 0)
                Write32At(previousNextField, static_cast<uint32_t>(start));
            previousNextField = WriteIFD(*page, start, end);
        }
    }

    void WriteAlone(const TQkTIFFTagList& directory)
    {
        int64_t end = 0;
        WriteIFD(directory, 0, end);
    }

private:
    struct TWrittenEntry {
        uint16_t Tag;
        uint8_t Bytes[12];
    };

    // Rounds up to an even position, e.g. 13 to 14.
    static int64_t Even(int64_t position) { return position + (position & 1); }

    void WriteAt(int64_t position, const void* bytes, int64_t count)
    {
        stream_.SetPosition(base_ + position);
        // The stream is positioned even for zero bytes, which leaves it at the target.
        if (count > 0)
            stream_.WriteBuffer(bytes, count);
    }

    void Write32At(int64_t position, uint32_t value)
    {
        uint8_t bytes[4];
        Store32(bytes, value, order_);
        WriteAt(position, bytes, 4);
    }

    // Appends bytes at `end`, optionally at an even position; returns where
    // they start.
    uint32_t Append(const void* bytes, int64_t count, int64_t& end, bool even)
    {
        // The padding byte written is the NUL that terminates "".
        if (even && (end & 1)) {
            WriteAt(end, "", 1);
            ++end;
        }
        const int64_t position = end;
        WriteAt(position, bytes, count);
        end += count;
        return static_cast<uint32_t>(position);
    }

    // Writes the directory at `start` with its data after it, entries sorted
    // by tag. Returns the position of its next-directory field, which holds 0.
    int64_t WriteIFD(const TQkTIFFTagList& list, int64_t start, int64_t& end)
    {
        // A page with JPEGInterchangeFormat but no StripOffsets, as RemoveOldJPEGStrips leaves
        // old-style JPEG pages, gets a StripOffsets entry built from the JPEG data.
        const bool addsStripOffsets = TQkTIFFHandler::FindTag(list, kTagJPEGInterchangeFormat) >= 0 &&
            TQkTIFFHandler::FindTag(list, kTagStripOffsets) < 0;
        const int64_t count = int64_t(list.size()) + (addsStripOffsets ? 1 : 0);
        // The directory's space is reserved before any value is written, so values follow its next
        // field; e.g. 5 entries at 8 put the next field at 70 and the data from 74.
        const int64_t nextField = start + 2 + 12 * count;
        end = nextField + 4;
        std::vector<TWrittenEntry> written;
        for (const TQkTIFFEntry& entry : list) {
            written.push_back(WriteEntry(entry, end));
            if (entry.Tag == kTagJPEGInterchangeFormat && addsStripOffsets)
                written.push_back(StripOffsetsOfOldJPEG(entry, written.back()));
        }
        // The sort is needed because the added StripOffsets entry follows the
        // JPEGInterchangeFormat entry in written order but has the lower tag.
        std::stable_sort(written.begin(), written.end(),
                         [](const TWrittenEntry& a, const TWrittenEntry& b) { return a.Tag < b.Tag; });
        uint8_t countBytes[2];
        Store16(countBytes, static_cast<uint16_t>(count), order_);
        WriteAt(start, countBytes, 2);
        for (size_t k = 0; k < written.size(); ++k)
            WriteAt(start + 2 + 12 * int64_t(k), written[k].Bytes, 12);
        Write32At(nextField, 0);
        // Leaves the stream at the end of the directory's data, so later writes continue from
        // there.
        stream_.SetPosition(base_ + end);
        return nextField;
    }

    TWrittenEntry WriteEntry(const TQkTIFFEntry& entry, int64_t& end)
    {
        TWrittenEntry out{entry.Tag, {}};
        Store16(out.Bytes, entry.Tag, order_);
        Store16(out.Bytes + 2, entry.Type, order_);
        Store32(out.Bytes + 4, entry.Count, order_);
        if (entry.IsOffsetTag) {
            WriteBlocks(entry, out, end);
        } else if (entry.IsSubImageList) {
            WriteSubImages(entry, out, end);
        } else if (entry.IsSubDirectory) {
            // A sub-directory goes where the data currently ends, padded to even, and the entry's
            // value holds its position.
            const int64_t subStart = Even(end);
            if (subStart != end)
                WriteAt(end, "", 1);
            WriteIFD(entry.SubDirectory, subStart, end);
            Store32(out.Bytes + 8, static_cast<uint32_t>(subStart), order_);
        } else if (entry.ValueSize() > 4) {
            // Larger values are appended at an even position after the data so far; small ones are
            // kept inline as they were read.
            Store32(out.Bytes + 8, Append(entry.Data.data(), int64_t(entry.Data.size()), end, true), order_);
        } else {
            std::memcpy(out.Bytes + 8, entry.Inline, 4);
        }
        return out;
    }

    // Blocks follow the data before them without alignment; several blocks
    // get an array of their positions.
    void WriteBlocks(const TQkTIFFEntry& entry, TWrittenEntry& out, int64_t& end)
    {
        std::vector<uint8_t> positions(entry.Blocks.size() * 4);
        for (size_t i = 0; i < entry.Blocks.size(); ++i) {
            const auto& block = entry.Blocks[i];
            Store32(positions.data() + 4 * i, Append(block.data(), int64_t(block.size()), end, false), order_);
        }
        // Count is rewritten from the blocks so that it always matches the positions written.
        Store32(out.Bytes + 4, static_cast<uint32_t>(entry.Blocks.size()), order_);
        // One position fits inline and several are stored as an array; with no blocks the value
        // bytes stay zero.
        if (entry.Blocks.size() == 1)
            std::memcpy(out.Bytes + 8, positions.data(), 4);
        else if (entry.Blocks.size() > 1)
            Store32(out.Bytes + 8, Append(positions.data(), int64_t(positions.size()), end, true), order_);
    }

    // Each image at an even position; one image's position stands in the
    // entry, several get an array.
    void WriteSubImages(const TQkTIFFEntry& entry, TWrittenEntry& out, int64_t& end)
    {
        std::vector<uint8_t> positions(entry.SubImages.size() * 4);
        for (size_t i = 0; i < entry.SubImages.size(); ++i) {
            // Each image's directory starts at an even position after the previous image's data.
            const int64_t start = Even(end);
            if (start != end)
                WriteAt(end, "", 1);
            WriteIFD(entry.SubImages[i], start, end);
            Store32(positions.data() + 4 * i, static_cast<uint32_t>(start), order_);
        }
        if (entry.SubImages.size() == 1)
            std::memcpy(out.Bytes + 8, positions.data(), 4);
        else if (entry.SubImages.size() > 1)
            Store32(out.Bytes + 8, Append(positions.data(), int64_t(positions.size()), end, true), order_);
    }

    // An old-style JPEG page's strip starts at the JPEG data's scan.
    TWrittenEntry StripOffsetsOfOldJPEG(const TQkTIFFEntry& jpegEntry, const TWrittenEntry& written)
    {
        TWrittenEntry strip{kTagStripOffsets, {}};
        Store16(strip.Bytes, kTagStripOffsets, order_);
        Store16(strip.Bytes + 2, ttLong, order_);
        Store32(strip.Bytes + 4, 1, order_);
        int64_t scan = 0;
        if (!jpegEntry.Blocks.empty())
            scan = Load32(written.Bytes + 8, order_) + StartOfScan(jpegEntry.Blocks[0]);
        Store32(strip.Bytes + 8, static_cast<uint32_t>(scan), order_);
        return strip;
    }

    const TQkTIFFHandler& handler_;
    const TByteOrder order_;
    TStream& stream_;
    int64_t base_;
};

std::unique_ptr<TQkTIFFHandler> TQkTIFFHandler::CreateFromFile(const std::string& fileName)
{
    auto handler = std::make_unique<TQkTIFFHandler>();
    // A missing file yields an empty handler rather than an error.
    if (QkFileExists(fileName)) {
        TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
        handler->ReadStream(stream);
    }
    return handler;
}

std::unique_ptr<TQkTIFFHandler> TQkTIFFHandler::CreateFromStream(TStream& stream)
{
    auto handler = std::make_unique<TQkTIFFHandler>();
    handler->ReadStream(stream);
    return handler;
}

bool TQkTIFFHandler::ReadStream(TStream& stream)
{
    Clear();
    TQkTIFFReader reader(*this, stream);
    if (reader.Read())
        return true;
    // A refused header clears the partial state, so the handler is left empty.
    Clear();
    return false;
}

TQkTIFFTagList& TQkTIFFHandler::Page(int index)
{
    if (index < 0 || index >= PageCount())
        throw CreateFmt<EListError>("List index out of bounds (%d)", index);
    return pages_[index];
}

void TQkTIFFHandler::DeletePage(int index)
{
    // Out-of-range indices are ignored.
    if (index >= 0 && index < PageCount())
        pages_.erase(pages_.begin() + index);
}

void TQkTIFFHandler::DeleteTag(TQkTIFFTagList& list, int index)
{
    if (index >= 0 && index < static_cast<int>(list.size()))
        list.erase(list.begin() + index);
}

int TQkTIFFHandler::FindTag(const TQkTIFFTagList& list, uint16_t tag)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Tag == tag)
            return static_cast<int>(i);
    return -1;
}

int TQkTIFFHandler::GetTagIndex(int page, uint16_t tag) const
{
    if (page < 0 || page >= PageCount())
        return -1;
    return FindTag(pages_[page], tag);
}

int64_t TQkTIFFHandler::GetTagValue(const TQkTIFFTagList& list, uint16_t tag, int64_t i) const
{
    const int index = FindTag(list, tag);
    if (index < 0)
        return 0;
    const TQkTIFFEntry& entry = list[index];
    // For an offset tag the result is the byte length of block i, not an offset, since positions
    // exist only once the data is written.
    if (entry.IsOffsetTag)
        return i >= 0 && i < int64_t(entry.Blocks.size()) ? int64_t(entry.Blocks[i].size()) : 0;
    return ValueAt(entry, i);
}

int64_t TQkTIFFHandler::ValueAt(const TQkTIFFEntry& entry, int64_t i) const
{
    // Also 0 for an index outside Count, for nested entries, when the value bytes were not read
    // whole, and for float, rational and double types.
    if (i < 0 || i >= entry.Count || entry.IsSubDirectory || entry.IsSubImageList)
        return 0;
    const uint64_t size = TIFFTypeSize(entry.Type);
    if (entry.ValueSize() > 4 && entry.Data.size() < entry.ValueSize())
        return 0;
    const uint8_t* value = entry.ValueBytes() + size * uint64_t(i);
    switch (entry.Type) {
    case ttByte:
    case ttAscii:
    case ttUndefined: return value[0];
    case ttSByte: return static_cast<int8_t>(value[0]);
    case ttShort:
    case ttSShort: return Load16(value, Order());
    case ttLong:
    case ttSLong:
    case ttIFD: return Load32(value, Order());
    default: return 0;
    }
}

bool TQkTIFFHandler::SetTag(TQkTIFFTagList& list, uint16_t tag, const TQkTIFFValue& value, uint16_t type)
{
    TQkTIFFEntry entry;
    entry.Tag = tag;
    entry.Type = type;
    entry.Count = 1;
    const auto* integer = std::get_if<int64_t>(&value);
    const auto* real = std::get_if<double>(&value);
    const bool numeric = integer || real;
    // Integers and reals are both accepted for numeric types; reals are truncated toward zero for
    // the integer types, e.g. -2.7 gives -2.
    const double number = integer ? double(*integer) : real ? *real : 0.0;
    const int64_t whole = integer ? *integer : static_cast<int64_t>(std::trunc(number));
    std::vector<uint8_t> bytes;
    switch (type) {
    case ttByte:
    case ttSByte:
        if (!numeric)
            return false;
        entry.Inline[0] = static_cast<uint8_t>(whole);
        break;
    case ttShort:
    case ttSShort:
        if (!numeric)
            return false;
        Store16(entry.Inline, static_cast<uint16_t>(whole), Order());
        break;
    case ttLong:
    case ttSLong:
        if (!numeric)
            return false;
        Store32(entry.Inline, static_cast<uint32_t>(whole), Order());
        break;
    case ttFloat:
        if (!numeric)
            return false;
        Store32(entry.Inline, std::bit_cast<uint32_t>(static_cast<float>(number)), Order());
        break;
    case ttRational:
    case ttSRational:
        if (!numeric)
            return false;
        bytes.resize(8);
        // Stored as a fraction over 10000, e.g. 2.5 becomes 25000/10000, so digits past the fourth
        // decimal are dropped.
        Store32(bytes.data(), static_cast<uint32_t>(static_cast<int64_t>(std::trunc(number * 10000))), Order());
        Store32(bytes.data() + 4, 10000, Order());
        break;
    case ttDouble:
        if (!numeric)
            return false;
        bytes.resize(8);
        Store64(bytes.data(), std::bit_cast<uint64_t>(number), Order());
        break;
    case ttAscii: {
        const auto* text = std::get_if<std::string>(&value);
        if (!text)
            return false;
        bytes.assign(text->begin(), text->end());
        // ASCII gets a terminating NUL that Count includes, e.g. "abc" gives Count 4, which still
        // fits inline; ttUndefined adds none.
        bytes.push_back(0);
        break;
    }
    case ttUndefined:
        if (const auto* given = std::get_if<std::vector<uint8_t>>(&value))
            bytes = *given;
        else if (const auto* text = std::get_if<std::string>(&value))
            bytes.assign(text->begin(), text->end());
        else
            return false;
        break;
    default: return false;
    }
    if (type == ttAscii || type == ttUndefined)
        entry.Count = static_cast<uint32_t>(bytes.size());
    if (!bytes.empty()) {
        if (bytes.size() > 4)
            entry.Data = std::move(bytes);
        else
            std::copy(bytes.begin(), bytes.end(), entry.Inline);
    }
    // An existing entry for the tag is replaced, and the new one sits at the end until the list is
    // sorted again; a type mismatch returns false earlier and leaves the list unchanged.
    DeleteTag(list, FindTag(list, tag));
    list.push_back(std::move(entry));
    return true;
}

void TQkTIFFHandler::SortPage(int index)
{
    if (index >= 0 && index < PageCount())
        SortTags(pages_[index]);
}

void TQkTIFFHandler::SortTags(TQkTIFFTagList& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const TQkTIFFEntry& a, const TQkTIFFEntry& b) { return a.Tag < b.Tag; });
}

void TQkTIFFHandler::CopyTag(int sourcePage, int tagIndex, int destinationPage, const TQkTIFFHandler& source)
{
    // Entries keep their values in their own file's byte order, so copying between handlers of
    // different byte order is refused.
    if (sourcePage < 0 || sourcePage >= source.PageCount() || destinationPage < 0 || destinationPage >= PageCount() ||
        source.bigEndian_ != bigEndian_)
        return;
    const TQkTIFFTagList& from = source.pages_[sourcePage];
    if (tagIndex < 0 || tagIndex >= static_cast<int>(from.size()))
        return;
    TQkTIFFEntry copy = from[tagIndex];
    TQkTIFFTagList& to = pages_[destinationPage];
    DeleteTag(to, FindTag(to, copy.Tag));
    to.push_back(std::move(copy));
}

void TQkTIFFHandler::WriteFile(const std::string& fileName, int page)
{
    TReplacingFileStream stream(fileName);
    // Commit runs only when WriteStream returns, so an exception skips it.
    WriteStream(stream, page);
    stream.Commit();
}

void TQkTIFFHandler::WriteStream(TStream& stream, int page)
{
    // A TIFF names its first page in its header: without one, no reader
    // would take the file, and the file being replaced would be lost.
    if (pages_.empty())
        throw EWriteError("A TIFF file needs at least one page; there is none left to write");
    std::vector<const TQkTIFFTagList*> written;
    for (int i = 0; i < PageCount(); ++i) {
        // A page index in range writes only that page; any other value writes all pages.
        if (page >= 0 && page < PageCount() && i != page)
            continue;
        // The sort happens in place, so the handler's pages stay sorted afterwards.
        SortTags(pages_[i]);
        written.push_back(&pages_[i]);
    }
    TQkTIFFWriter(*this, stream).Write(written);
}

void TQkTIFFHandler::WriteDirectory(TStream& stream, const TQkTIFFTagList& directory) const
{
    // No header is written: the directory starts at the stream's current position, and its offsets
    // count from there.
    TQkTIFFWriter(*this, stream).WriteAlone(directory);
}
