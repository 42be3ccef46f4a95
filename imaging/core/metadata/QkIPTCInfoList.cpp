/*
 * Keeps a list of IPTC datasets, each a record number, a dataset number and a copy of its bytes,
 * and converts the list to and from the binary block. LoadFromBuffer finds where the datasets
 * begin, inside a Photoshop resource or at the start, reads them one by one through TByteReader
 * and appends each with AddItem. SaveToBuffer orders the entries by record and places the record
 * version dataset. It writes each entry through PutDataset, then fills in the Photoshop header's
 * size once the datasets are out. AddItem, Clear and Assign raise userChanged_; a load lowers it
 * after its own AddItem calls.
 */
#include "imaging/core/metadata/QkIPTCInfoList.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/core/ByteReader.h"
#include "platform/core/Exceptions.h"

namespace {

// Every dataset begins with this byte; loading also scans for it to find the first dataset.
constexpr uint8_t datasetTag = 0x1C;
constexpr std::string_view photoshopSignature{"Photoshop 3.0"};
// "Photoshop 3.0" NUL, "8BIM", resource 0x0404, an empty padded name, then
// the 4-byte size of the IPTC data.
constexpr uint8_t photoshopHeader[] = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0',
                                       0,   '8', 'B', 'I', 'M', 4,   4,   0,   0,   0,   0,   0,   0};
// The 13 signature bytes, the NUL, "8BIM" and the 2-byte resource number take 20 bytes and the
// empty name 2 more, so the 4-byte size sits at 22 and the header is 26 bytes long.
constexpr size_t photoshopSizeOffset = 22;
constexpr uint8_t iptcResource[] = {'8', 'B', 'I', 'M', 4, 4};
// The tag, record 2, dataset 0, a 2-byte length of 2, then the value 2.
constexpr uint8_t recordVersionDataset[] = {datasetTag, 2, 0, 0, 2, 0, 2};
// Lengths from here on take the extended form: a flagged count of length
// bytes, then the length.
constexpr uint32_t extendedLengthThreshold = 32768;
// Set in the 2-byte length field to mark the extended form; the low bits give the number of length
// bytes, so 4 length bytes are announced as 0x8004.
constexpr uint16_t extendedLengthFlag = 0x8000;
constexpr int maxLengthBytes = 4;

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, int count)
{
    // Most significant byte first: 0x9C40 with count 4 gives 00 00 9C 40, and with count 2 any
    // bits above the low 16 are dropped.
    for (int i = count - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Where the datasets start: behind the IPTC resource of a Photoshop block
// (the end when it has none), else at the start.
size_t DatasetsStart(const uint8_t* buffer, size_t length)
{
    const std::string_view text(reinterpret_cast<const char*>(buffer), length);
    if (text.substr(0, photoshopSignature.size()) != photoshopSignature)
        return 0;
    const std::string_view resource(reinterpret_cast<const char*>(iptcResource), sizeof iptcResource);
    // The search runs over the whole buffer and yields the offset just past the resource number,
    // at the resource's name; LoadFromBuffer then scans forward to the first tag byte.
    const size_t found = text.find(resource);
    return found == std::string_view::npos ? length : found + resource.size();
}

} // namespace

void TQkIPTCInfoList::PutDataset(std::vector<uint8_t>& out, const TItem& item)
{
    out.insert(out.end(), {datasetTag, uint8_t(item.Record), uint8_t(item.Dataset)});
    const auto length = static_cast<uint32_t>(item.Data.size());
    // Below 32768 the length fits in 2 bytes with the top bit clear; 40000 bytes are written as 80
    // 04, then 00 00 9C 40.
    if (length < extendedLengthThreshold) {
        PutBigEndian(out, length, 2);
    } else {
        PutBigEndian(out, extendedLengthFlag | maxLengthBytes, 2);
        PutBigEndian(out, length, maxLengthBytes);
    }
    out.insert(out.end(), item.Data.begin(), item.Data.end());
}

const TQkIPTCInfoList::TItem& TQkIPTCInfoList::At(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        throw CreateFmt<EListError>("List index out of bounds (%d)", index);
    return items_[static_cast<size_t>(index)];
}

int32_t TQkIPTCInfoList::GetRecordNumber(int32_t index) const { return At(index).Record; }

int32_t TQkIPTCInfoList::GetDatasetNumber(int32_t index) const { return At(index).Dataset; }

const uint8_t* TQkIPTCInfoList::GetItemData(int32_t index) const { return At(index).Data.data(); }

int32_t TQkIPTCInfoList::GetItemLength(int32_t index) const { return static_cast<int32_t>(At(index).Data.size()); }

int32_t TQkIPTCInfoList::AddItem(int32_t record, int32_t dataset, int32_t length, const uint8_t* data)
{
    TItem item{record, dataset, {}};
    // A null pointer or a length of zero or less stores an entry with no data, which SaveToBuffer
    // later leaves out.
    if (data != nullptr && length > 0)
        item.Data.assign(data, data + length);
    items_.push_back(std::move(item));
    userChanged_ = true;
    return GetCount() - 1;
}

void TQkIPTCInfoList::Clear()
{
    items_.clear();
    userChanged_ = true;
}

void TQkIPTCInfoList::Assign(const TQkIPTCInfoList* source)
{
    if (source == nullptr)
        return;
    // Assigning a list to itself keeps the entries but still marks the list as changed.
    if (source != this)
        items_ = source->items_;
    userChanged_ = true;
}

std::vector<uint8_t> TQkIPTCInfoList::SaveToBuffer(bool withPhotoshopHeader) const
{
    // An empty list gives an empty block even when the Photoshop header is asked for.
    if (items_.empty())
        return {};
    std::vector<uint8_t> out;
    if (withPhotoshopHeader)
        out.assign(std::begin(photoshopHeader), std::end(photoshopHeader));
    const size_t datasetsStart = out.size();
    // Readers take the records in ascending order, the application record
    // opening with its version: the one the list holds, else, in a bare
    // block, version 2.
    std::vector<const TItem*> ordered;
    const TItem* version = nullptr;
    for (const TItem& item : items_) {
        // Empty entries are dropped, and of several record 2 dataset 0 entries only the first is
        // written, as the version.
        const bool isVersion = item.Record == 2 && item.Dataset == 0;
        if (item.Data.empty() || (isVersion && version != nullptr))
            continue;
        if (isVersion)
            version = &item;
        else
            ordered.push_back(&item);
    }
    // stable_sort keeps the entries of one record in the order they were added.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TItem* a, const TItem* b) { return a->Record < b->Record; });
    // Records 0 and 1 go before the version dataset, records 2 and up after it.
    const auto application =
        std::find_if(ordered.begin(), ordered.end(), [](const TItem* item) { return item->Record >= 2; });
    for (auto item = ordered.begin(); item != application; ++item)
        PutDataset(out, **item);
    if (version != nullptr)
        PutDataset(out, *version);
    else if (!withPhotoshopHeader)
        out.insert(out.end(), std::begin(recordVersionDataset), std::end(recordVersionDataset));
    for (auto item = application; item != ordered.end(); ++item)
        PutDataset(out, **item);
    // Measured before padding, so the size in the header counts neither the header nor the pad
    // byte.
    const auto datasetsSize = static_cast<uint32_t>(out.size() - datasetsStart);
    // The 26-byte header is even, so the pad depends only on the datasets: a bare block holding
    // just the 7-byte default version grows to 8 bytes.
    if (out.size() % 2 != 0)
        out.push_back(0);
    if (withPhotoshopHeader)
        StoreBe32(out.data() + photoshopSizeOffset, datasetsSize);
    return out;
}

bool TQkIPTCInfoList::LoadFromBuffer(const uint8_t* buffer, int64_t length)
{
    // Entries are cleared first, so an unreadable buffer leaves the list empty.
    items_.clear();
    bool added = false;
    if (buffer != nullptr && length > 0) {
        const auto size = static_cast<size_t>(length);
        size_t at = DatasetsStart(buffer, size);
        at = static_cast<size_t>(std::find(buffer + at, buffer + size, datasetTag) - buffer);
        // In a run of tag bytes the last one is taken as the dataset's start, so 1C 1C 02 begins
        // at the second 1C.
        while (at + 1 < size && buffer[at + 1] == datasetTag)
            ++at;
        TByteReader reader(buffer, size, TByteOrder::BigEndian);
        reader.Seek(at);
        // Each dataset: the tag, record, dataset, a 2-byte length (or, with
        // its top bit set, the count of length bytes that follow), the data.
        while (reader.Remaining() > 5 && *reader.Here() == datasetTag) {
            reader.Skip(1);
            const uint8_t record = reader.U8();
            const uint8_t dataset = reader.U8();
            const uint16_t lengthField = reader.U16();
            uint32_t dataLength = lengthField;
            if (lengthField & extendedLengthFlag) {
                const uint32_t lengthBytes = lengthField & ~uint32_t(extendedLengthFlag);
                // Only 1 to 4 length bytes fit the 32-bit length; any other count ends the block.
                if (lengthBytes < 1 || lengthBytes > maxLengthBytes)
                    break;
                dataLength = 0;
                for (uint32_t i = 0; i < lengthBytes; ++i)
                    dataLength = dataLength << 8 | reader.U8();
            }
            const uint8_t* data = reader.Take(dataLength);
            // A length passing the buffer makes the reader fail; lengths above INT32_MAX would not
            // fit AddItem's int32_t argument.
            if (reader.Failed() || dataLength > uint32_t(INT32_MAX))
                break;
            AddItem(record, dataset, static_cast<int32_t>(dataLength), data);
            added = true;
        }
    }
    // Lowered after the loop because each AddItem call above raises it.
    userChanged_ = false;
    return added;
}
