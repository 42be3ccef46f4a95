/*
 * Keeps a JPEG's APPn and comment segments as owned byte copies in a vector, addressed by index,
 * with bounds checked in At. Sort orders them by marker type through a quicksort driven by
 * index-based swap and compare callbacks. It keeps ICC profile chunks in sequence order, then
 * brings an EXIF APP1 to the front of the APP1 run.
 */
#include "imaging/core/metadata/QkMarkerList.h"

#include <cstring>
#include <utility>

#include "imaging/core/metadata/QkExifBlocks.h"
#include "imaging/core/support/QkQuickSort.h"
#include "platform/core/Exceptions.h"

namespace {

// "ICC_PROFILE", its NUL, the sequence number and the chunk count.
constexpr char iccChunkName[] = "ICC_PROFILE";
// The name is 11 characters plus its NUL, so a chunk's sequence byte sits at offset 12 and its
// count byte at 13.
constexpr size_t iccSequenceOffset = 12;
constexpr size_t iccChunkMinimum = 13;

bool IsIccChunk(uint8_t type, const std::vector<uint8_t>& data)
{
    // More than 13 bytes guarantees that both the sequence and the count byte exist; the compare
    // covers the name's NUL too.
    return type == qkMarkerAPP2 && data.size() > iccChunkMinimum &&
        std::memcmp(data.data(), iccChunkName, sizeof iccChunkName) == 0;
}

std::vector<uint8_t> CopyOf(const uint8_t* data, uint16_t length)
{
    // A null pointer or a zero length stores an empty payload.
    if (data == nullptr || length == 0)
        return {};
    return {data, data + length};
}

} // namespace

const TQkMarkerList::TMarker& TQkMarkerList::At(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        throw CreateFmt<EListError>("List index out of bounds (%d)", index);
    return markers_[static_cast<size_t>(index)];
}

uint8_t TQkMarkerList::GetMarkerType(int32_t index) const { return At(index).Type; }

const uint8_t* TQkMarkerList::GetMarkerData(int32_t index) const { return At(index).Data.data(); }

int32_t TQkMarkerList::GetMarkerLength(int32_t index) const { return static_cast<int32_t>(At(index).Data.size()); }

int32_t TQkMarkerList::IndexOf(uint8_t type) const
{
    for (int32_t i = 0; i < GetCount(); ++i)
        if (markers_[static_cast<size_t>(i)].Type == type)
            return i;
    return -1;
}

int32_t TQkMarkerList::AddMarker(uint8_t type, const uint8_t* data, uint16_t length)
{
    markers_.push_back({type, CopyOf(data, length)});
    return GetCount() - 1;
}

void TQkMarkerList::SetMarker(int32_t index, uint8_t type, uint16_t length, const uint8_t* data)
{
    // Called only for its bounds check, so a bad index throws before anything is replaced.
    At(index);
    markers_[static_cast<size_t>(index)] = {type, CopyOf(data, length)};
}

void TQkMarkerList::DeleteMarker(int32_t index)
{
    At(index);
    markers_.erase(markers_.begin() + index);
}

void TQkMarkerList::Assign(const TQkMarkerList* source)
{
    if (source != nullptr && source != this)
        markers_ = source->markers_;
}

int32_t TQkMarkerList::CompareMarkers(int32_t a, int32_t b) const
{
    const TMarker& first = markers_[static_cast<size_t>(a)];
    const TMarker& second = markers_[static_cast<size_t>(b)];
    // Two ICC chunks compare by sequence byte, e.g. 1 against 3 gives -2; a mixed pair falls back
    // to the marker type.
    if (IsIccChunk(first.Type, first.Data) && IsIccChunk(second.Type, second.Data))
        return int32_t(first.Data[iccSequenceOffset]) - int32_t(second.Data[iccSequenceOffset]);
    return int32_t(first.Type) - int32_t(second.Type);
}

void TQkMarkerList::MoveExifFirst()
{
    const int32_t firstApp1 = IndexOf(qkMarkerAPP1);
    if (firstApp1 < 0)
        return;
    // After sorting, the APP1 segments are adjacent, so this walks the rest of that run and swaps
    // each EXIF payload into the first APP1 slot.
    for (int32_t i = firstApp1 + 1; i < GetCount(); ++i) {
        const TMarker& marker = markers_[static_cast<size_t>(i)];
        if (marker.Type == qkMarkerAPP1 && IsExifBlock(marker.Data.data(), static_cast<int64_t>(marker.Data.size())))
            std::swap(markers_[static_cast<size_t>(firstApp1)], markers_[static_cast<size_t>(i)]);
    }
}

void TQkMarkerList::Sort()
{
    // Both callbacks work on indices, and the compare reads markers_ as the swaps have left it.
    QuickSortCount(
        GetCount(), [this](int32_t a, int32_t b) { std::swap(markers_[size_t(a)], markers_[size_t(b)]); },
        [this](int32_t a, int32_t b) { return CompareMarkers(a, b); });
    MoveExifFirst();
}
