#include "imaging/formats/psd/QkPsdLayerReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/support/QkProgressReporter.h"
#include "imaging/formats/psd/QkLayerData.h"
#include "imaging/formats/psd/QkPsdChannels.h"
#include "imaging/formats/psd/QkPsdInput.h"

namespace {

constexpr int64_t ChannelEntrySize = 6;
constexpr uint32_t ShortMaskDataSize = 20;

struct TPsdRect {
    int32_t Top = 0;
    int32_t Left = 0;
    int32_t Bottom = 0;
    int32_t Right = 0;

    int64_t Width() const { return std::max<int64_t>(0, int64_t(Right) - Left); }
    int64_t Height() const { return std::max<int64_t>(0, int64_t(Bottom) - Top); }
    bool Empty() const { return Width() == 0 || Height() == 0; }
    friend bool operator==(const TPsdRect&, const TPsdRect&) = default;
};

// The smallest rectangle holding both.
TPsdRect Union(const TPsdRect& one, const TPsdRect& other)
{
    if (one.Empty())
        return other;
    if (other.Empty())
        return one;
    return {std::min(one.Top, other.Top), std::min(one.Left, other.Left), std::max(one.Bottom, other.Bottom),
            std::max(one.Right, other.Right)};
}

// What a record is in the layer groups that image editors write: a group
// opens at its top record (open or closed folder) and ends at a bounding
// divider record below its layers. Dividers hold no pixels.
enum class TPsdSection : uint32_t { Layer = 0, OpenFolder = 1, ClosedFolder = 2, Divider = 3 };

struct TPsdChannelEntry {
    int16_t Id = 0;
    uint32_t Length = 0;
};

struct TPsdLayerRecord {
    TPsdRect Bounds;
    std::vector<TPsdChannelEntry> Channels;
    uint8_t Opacity = 255;
    uint8_t Flags = 0;
    TPsdRect Mask;
    // The mask's value outside its rectangle.
    uint8_t MaskDefault = 0;
    uint8_t MaskFlags = 0;
    std::string Name;
    TPsdSection Section = TPsdSection::Layer;
    // Inside a hidden group.
    bool GroupHidden = false;

    bool Hidden() const { return (Flags & 2) != 0; }
    bool MaskDisabled() const { return (MaskFlags & PsdMaskDisabledFlag) != 0; }
    bool IsGroupRecord() const { return Section != TPsdSection::Layer; }
};

TPsdRect ReadRect(TPsdInput& input)
{
    TPsdRect rect;
    rect.Top = input.I32();
    rect.Left = input.I32();
    rect.Bottom = input.I32();
    rect.Right = input.I32();
    return rect;
}

// The tagged blocks after the name, up to `end`: of them only the section
// divider setting is read. A block that does not start as one ends them.
void ReadTaggedBlocks(TPsdInput& input, int64_t end, TPsdLayerRecord& record)
{
    constexpr int64_t blockHeaderSize = 12;
    while (input.Position() + blockHeaderSize <= end) {
        const std::vector<uint8_t> header = input.Bytes(8);
        const std::string signature(header.begin(), header.begin() + 4);
        const std::string key(header.begin() + 4, header.end());
        if (signature != "8BIM" && signature != "8B64")
            return;
        const int64_t blockEnd = input.LengthEnd();
        if (blockEnd > end)
            return;
        if ((key == "lsct" || key == "lsdk") && blockEnd - input.Position() >= 4) {
            const uint32_t section = input.U32();
            if (section <= uint32_t(TPsdSection::Divider))
                record.Section = TPsdSection(section);
        }
        input.Seek(blockEnd);
    }
}

// Layer mask data, blending ranges, name and tagged blocks.
void ReadExtraData(TPsdInput& input, TPsdLayerRecord& record)
{
    const int64_t end = input.LengthEnd();
    const uint32_t maskSize = input.U32();
    const int64_t maskEnd = input.Position() + maskSize;
    if (maskSize >= ShortMaskDataSize) {
        record.Mask = ReadRect(input);
        record.MaskDefault = input.U8();
        record.MaskFlags = input.U8();
    }
    input.Seek(maskEnd);
    input.Skip(input.U32());
    const int64_t nameStart = input.Position();
    const uint8_t nameLength = input.U8();
    const std::vector<uint8_t> name = input.Bytes(nameLength);
    record.Name.assign(name.begin(), name.end());
    // The name is padded to a multiple of 4 bytes, length byte included.
    const int64_t nameEnd = nameStart + (int64_t(nameLength) + 4) / 4 * 4;
    if (nameEnd <= end) {
        input.Seek(nameEnd);
        ReadTaggedBlocks(input, end, record);
    }
    input.Seek(end);
}

// Walks the records from the top, where a group's folder record stands
// above its layers: a layer in a hidden group, however deep, is hidden.
void MarkLayersOfHiddenGroups(std::vector<TPsdLayerRecord>& records)
{
    std::vector<bool> groupsHidden;
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        const bool inHidden = !groupsHidden.empty() && groupsHidden.back();
        if (record->Section == TPsdSection::Divider) {
            if (!groupsHidden.empty())
                groupsHidden.pop_back();
            continue;
        }
        record->GroupHidden = inHidden;
        if (record->IsGroupRecord())
            groupsHidden.push_back(inHidden || record->Hidden());
    }
}

TPsdLayerRecord ReadRecord(TPsdInput& input, int64_t end)
{
    TPsdLayerRecord record;
    record.Bounds = ReadRect(input);
    const uint16_t channels = input.U16();
    if (channels * ChannelEntrySize > end - input.Position())
        throw EPsdTruncated();
    for (uint16_t i = 0; i < channels; ++i) {
        TPsdChannelEntry entry;
        entry.Id = input.I16();
        entry.Length = input.U32();
        record.Channels.push_back(entry);
    }
    char signature[4];
    for (char& c : signature)
        c = static_cast<char>(input.U8());
    if (std::memcmp(signature, "8BIM", 4) != 0)
        throw EPsdTruncated();
    input.Skip(4); // blend mode
    record.Opacity = input.U8();
    input.Skip(1); // clipping
    record.Flags = input.U8();
    input.Skip(1);
    ReadExtraData(input, record);
    if (input.Position() > end)
        throw EPsdTruncated();
    return record;
}

std::unique_ptr<TQkLayerData> LayerOf(const TPsdLayerRecord& record)
{
    auto layer = std::make_unique<TQkLayerData>();
    layer->SetPosX(record.Bounds.Left);
    layer->SetPosY(record.Bounds.Top);
    layer->SetOpacity(record.Opacity);
    layer->SetName(record.Name);
    layer->SetVisible(!record.Hidden() && !record.GroupHidden);
    // Nothing of a document lies outside its canvas: a layer clipped to the
    // one below shows within that one, which shows within the canvas.
    layer->SetPsdBaseClipping(true);
    return layer;
}

// Outside its rectangle a mask holds its default colour. Image editors keep
// a mask that shows all but a painted-out spot as the spot's rectangle with
// default 255: such a mask, and one without a rectangle, is made to cover
// the layer, its default colour around what was stored, so that the mask's
// rectangle alone tells what the layer shows.
TPsdRect MaskArea(const TPsdLayerRecord& record)
{
    if (record.MaskDefault != 0 || record.Mask.Empty())
        return Union(record.Mask, record.Bounds);
    return record.Mask;
}

std::unique_ptr<TQkLayerData> MaskLayerOf(const TPsdLayerRecord& record)
{
    const TPsdRect area = MaskArea(record);
    auto mask = std::make_unique<TQkLayerData>();
    mask->SetPosX(area.Left);
    mask->SetPosY(area.Top);
    mask->SetIsMask(true);
    mask->SetMaskDisabled(record.MaskDisabled());
    mask->SetVisible(false);
    // Held to the canvas as its layer is: the flattened document keeps the
    // canvas's size and place, however far the mask reaches.
    mask->SetPsdBaseClipping(true);
    return mask;
}

class TPsdLayerReader {
public:
    TPsdLayerReader(TPsdInput& input, const TPsdLayerSection& section, TQkFilterProgress& progress)
        : input_(input), section_(section), reporter_(progress.Sender, &progress.OnProgress)
    {}

    // Reads the layer info block that ends at `end`.
    bool Read(int64_t end, int32_t count, TQkLayerList& layers)
    {
        std::vector<TPsdLayerRecord> records;
        try {
            for (int32_t i = 0; i < count; ++i)
                records.push_back(ReadRecord(input_, end));
        } catch (const EPsdTruncated&) {
            // The records read so far still have their channels.
        }
        bool complete = records.size() == size_t(count);
        MarkLayersOfHiddenGroups(records);
        std::vector<std::unique_ptr<TQkLayerData>> read;
        for (size_t i = 0; i < records.size() && complete; ++i) {
            complete = ReadLayerChannels(records[i], end, read);
            reporter_.Report(double(i) / double(records.size()) * 100);
        }
        KeepFilledLayers(read, layers);
        return complete;
    }

private:
    // A group's records and a layer without pixels are read as empty
    // layers, which go at the end.
    bool ReadLayerChannels(const TPsdLayerRecord& record, int64_t end, std::vector<std::unique_ptr<TQkLayerData>>& read)
    {
        auto layer = LayerOf(record);
        std::unique_ptr<TQkLayerData> mask;
        const bool empty = record.IsGroupRecord() || record.Bounds.Empty();
        const bool allocated =
            !empty && DataCanFillLayer(record, end) && Allocate(*layer->Bitmap(), record.Bounds, DocumentFormat());
        bool complete = allocated || empty;
        for (const TPsdChannelEntry& entry : record.Channels) {
            const int64_t start = input_.Position();
            if (entry.Length > end - start)
                return false;
            if (entry.Id == PsdMaskId && !mask && !empty) {
                mask = MaskLayerOf(record);
                complete &= ReadMask(record, entry, end, *mask->Bitmap());
            } else if (entry.Id != PsdMaskId && allocated) {
                complete &= DecodeInto(*layer->Bitmap(), DocumentFormat(), entry.Id, entry, record.Bounds.Height());
            }
            input_.Seek(start + entry.Length);
        }
        // The alpha channel is made opaque and marked so; left marked, the
        // layer would be drawn and flattened as a solid rectangle.
        if (layer->Bitmap()->HasAlphaChannel())
            layer->Bitmap()->GetAlphaChannel()->UpdateFullAlphaFlag();
        read.push_back(std::move(layer));
        if (mask)
            read.push_back(std::move(mask));
        return complete;
    }

    // The channels' data inside the section against the layer's samples,
    // each channel's bytes at the greatest expansion of the compression its
    // first two name, and each channel held a byte a pixel counted at that
    // plane at least. A layer past the decode limit is refused first, which
    // keeps the count of samples in range.
    bool DataCanFillLayer(const TPsdLayerRecord& record, int64_t end)
    {
        if (!WithinDecodeLimit(record.Bounds.Width(), record.Bounds.Height()))
            return false;
        const int64_t start = input_.Position();
        int64_t capacity = 0;
        int64_t rowBytes = 0;
        int64_t at = start;
        for (const TPsdChannelEntry& entry : record.Channels) {
            capacity += ChannelCapacity(entry, at, end);
            rowBytes += ChannelRowBytes(entry, record.Bounds.Width());
            at += entry.Length;
        }
        input_.Seek(start);
        return DataCanFill(capacity, rowBytes * record.Bounds.Height());
    }

    // Colour channels keep the document's samples; the others go into
    // planes of a byte a pixel.
    int64_t ChannelRowBytes(const TPsdChannelEntry& entry, int64_t width) const
    {
        const int32_t depth = section_.Header.Depth;
        const bool colour = entry.Id >= 0 && entry.Id < PsdColourChannels(section_.Header.Mode);
        return colour ? PsdRowBytes(width, depth) : PsdPlaneRowBytes(width, depth);
    }

    // The mask's stored rectangle, placed in its area of default colour.
    bool ReadMask(const TPsdLayerRecord& record, const TPsdChannelEntry& entry, int64_t end, TQkBitmap& mask)
    {
        TQkBitmap stored;
        if (!record.Mask.Empty() &&
            !(DataCanFillMask(record, entry, end) && Allocate(stored, record.Mask, qk8g) &&
              DecodeInto(stored, qk8g, 0, entry, record.Mask.Height())))
            return false;
        const TPsdRect area = MaskArea(record);
        if (area == record.Mask)
            return mask.TakeOver(stored);
        if (!Allocate(mask, area, qk8g))
            return false;
        mask.Fill(record.MaskDefault);
        if (!stored.IsEmpty())
            stored.CopyRectTo(mask, 0, 0, record.Mask.Left - area.Left, record.Mask.Top - area.Top, stored.GetWidth(),
                              stored.GetHeight());
        return true;
    }

    // The mask channel, at the stream's position, against the mask's own
    // rectangle, which need not be the layer's, held a byte a pixel.
    bool DataCanFillMask(const TPsdLayerRecord& record, const TPsdChannelEntry& entry, int64_t end)
    {
        if (!WithinDecodeLimit(record.Mask.Width(), record.Mask.Height()))
            return false;
        const int64_t start = input_.Position();
        const int64_t capacity = ChannelCapacity(entry, start, end);
        input_.Seek(start);
        return DataCanFill(capacity,
                           PsdPlaneRowBytes(record.Mask.Width(), section_.Header.Depth) * record.Mask.Height());
    }

    // A channel's bytes inside the section at the greatest expansion of the
    // compression its first two name.
    int64_t ChannelCapacity(const TPsdChannelEntry& entry, int64_t at, int64_t end)
    {
        if (entry.Length < 2 || at + 2 > end)
            return 0;
        input_.Seek(at);
        return (std::min<int64_t>(entry.Length, end - at) - 2) * PsdChannelExpansion(input_.U16());
    }

    // False when the rectangle is empty or passes the decode limit, which
    // counts every layer read so far.
    TQkPixelFormat DocumentFormat() const { return PsdPixelFormat(section_.Header.Mode, section_.Header.Depth); }

    bool Allocate(TQkBitmap& bitmap, const TPsdRect& rect, TQkPixelFormat format)
    {
        const int64_t pixels = rect.Width() * rect.Height();
        if (pixels == 0 || !WithinDecodeLimit(rect.Width(), rect.Height()) ||
            !WithinDecodeLimit(pixelsRead_ + pixels, 1))
            return false;
        pixelsRead_ += pixels;
        if (!bitmap.Allocate(int32_t(rect.Width()), int32_t(rect.Height()), format))
            return false;
        if (format == qk8p && section_.Palette)
            for (int32_t i = 0; i < 256; ++i)
                bitmap.SetPaletteColor(i, (*section_.Palette)[size_t(i)]);
        return true;
    }

    bool DecodeInto(TQkBitmap& bitmap, TQkPixelFormat format, int32_t id, const TPsdChannelEntry& entry, int64_t height)
    {
        if (entry.Length < 2)
            return true;
        const uint16_t compression = input_.U16();
        const std::vector<uint8_t> block = input_.Bytes(entry.Length - 2);
        const TPsdChannelData channel = LayerChannelData(compression, block, int32_t(height));
        const int32_t depth = section_.Header.Depth;
        TPsdChannelSink sink(bitmap, format, depth, section_.TransparentIndex);
        return DecodePsdChannel(channel, PsdRowBytes(bitmap.GetWidth(), depth), int32_t(height), depth,
                                [&](int32_t row, const uint8_t* samples) { sink.PlaceRow(id, row, samples); });
    }

    // A layer with an empty bitmap goes, and the mask that follows it.
    static void KeepFilledLayers(std::vector<std::unique_ptr<TQkLayerData>>& read, TQkLayerList& layers)
    {
        bool dropMask = false;
        for (auto& layer : read) {
            if (layer->IsMask() && dropMask)
                continue;
            dropMask = layer->Bitmap()->IsEmpty();
            if (!dropMask)
                layers.push_back(std::move(layer));
        }
    }

    TPsdInput& input_;
    const TPsdLayerSection& section_;
    TQkProgressReporter reporter_;
    int64_t pixelsRead_ = 0;
};

} // namespace

bool ReadPsdLayerSection(TPsdInput& input, const TPsdLayerSection& section, bool loadLayers, TQkLayerList* layers,
                         TQkFilterProgress& progress)
{
    const int64_t sectionEnd = std::min(input.LengthEnd(), input.Size());
    bool complete = true;
    if (input.Position() + 4 <= sectionEnd) {
        const int64_t infoEnd = std::min(input.LengthEnd(), sectionEnd);
        if (input.Position() + 2 <= infoEnd) {
            const int32_t count = std::abs(int32_t(input.I16()));
            // A lone layer read for the merged image only lends it its
            // alpha: one that cannot be read leaves the image without.
            if (layers && (count == 1 || loadLayers)) {
                complete = TPsdLayerReader(input, section, progress).Read(infoEnd, count, *layers);
                if (!complete && !loadLayers) {
                    layers->clear();
                    complete = true;
                }
            }
        }
    }
    input.Seek(sectionEnd);
    return complete;
}
