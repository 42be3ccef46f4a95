#include "imaging/views/layers/QkLayersStream.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkMemory.h"
#include "imaging/core/bitmap/QkRawBitmap.h"
#include "imaging/core/support/QkStreams.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/zstreams/QkZStreams.h"
#include "imaging/views/layers/QkLayer.h"
#include "imaging/views/layers/QkLayerBytes.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Exceptions.h"

namespace {

constexpr std::string_view Signature = "BRELVIXLAYERS";
constexpr int32_t ZlibDefaultLevelIndex = 2;
constexpr int64_t ImageOffsetSize = 8;
// Beyond the pixels a raw record holds its header and a palette.
constexpr int64_t RawRecordOverhead = int64_t(1) << 20;
constexpr int64_t MaxRawBytesPerPixel = 8;

// The fields a property record of `version` holds, the image offset
// included: the least bytes a record can take.
int64_t MinimalRecordSize(int32_t version)
{
    if (version >= LayersStreamMaskSwitchVersion)
        return 58;
    if (version >= 6)
        return 57;
    if (version >= 4)
        return 56;
    return version >= 3 ? 55 : 43;
}

struct THeader {
    int32_t Version = 0;
    int32_t ImageFormat = 0;
    int32_t Count = 0;
};

// Reads the header at the position; false without the signature.
bool ReadHeader(TStream& stream, THeader& header)
{
    uint8_t bytes[LayersStreamHeaderSize];
    if (stream.Size() - stream.Position() < LayersStreamHeaderSize ||
        stream.Read(bytes, LayersStreamHeaderSize) != LayersStreamHeaderSize ||
        std::memcmp(bytes, Signature.data(), Signature.size()) != 0)
        return false;
    TByteReader fields(bytes + Signature.size(), LayersStreamHeaderSize - Signature.size());
    header.Version = fields.I32();
    header.ImageFormat = fields.I32();
    header.Count = fields.I32();
    return true;
}

// ---- Writing ----

int32_t WrittenVersion(const TQkOwnedLayers& layers)
{
    const bool switchedOff = std::any_of(layers.begin(), layers.end(), [](const std::unique_ptr<TQkLayer>& layer) {
        return layer->MaskOfPrevious && layer->MaskSwitchedOff;
    });
    return switchedOff ? LayersStreamMaskSwitchVersion : LayersStreamVersion;
}

void WriteRecord(TQkByteWriter& out, const TQkLayer& layer, int32_t version)
{
    out.Flag(layer.IsVisible);
    out.Flag(layer.ShowBox);
    out.Int32(layer.OpacityValue);
    out.Int32(layer.Left);
    out.Int32(layer.Top);
    out.Flag(layer.ClipToBackground);
    out.Flag(layer.Locked);
    out.Flag(layer.LensEnabled);
    out.Double(layer.LensRate);
    out.Byte(layer.LensShape);
    out.Byte(layer.LensSource);
    out.Byte(layer.BlendOperation);
    out.Int32(layer.DisplayWidth);
    out.Int32(layer.DisplayHeight);
    out.Byte(static_cast<uint8_t>(layer.ZoomFilter));
    out.Flag(layer.OwnZoomFilter);
    out.UInt32(static_cast<uint32_t>(layer.LayerName.size()));
    out.Bytes(reinterpret_cast<const uint8_t*>(layer.LayerName.data()), layer.LayerName.size());
    out.UInt32(static_cast<uint32_t>(layer.AppData.size()));
    out.Bytes(layer.AppData.data(), layer.AppData.size());
    out.Flag(layer.MaskOfPrevious);
    out.Flag(layer.Selectable);
    out.Flag(layer.ShadeOutside);
    if (version >= LayersStreamMaskSwitchVersion)
        out.Flag(layer.MaskSwitchedOff);
}

void WriteBytes(TStream& stream, TQkByteWriter& bytes)
{
    stream.WriteBuffer(bytes.Data().data(), static_cast<int64_t>(bytes.Data().size()));
}

// The block is built apart, in a stream sized once when memory allows, so
// that the rows are not copied through repeated growth.
void WriteRawBlock(TStream& stream, TQkBitmap& bitmap, bool compressed)
{
    TMemoryStream block;
    const int64_t raw = RawRecordSize(bitmap);
    const int64_t expected = compressed ? raw / 2 : raw;
    if (expected < GetPhysicalMemory(true)) {
        try {
            block.Reserve(expected);
        } catch (const std::bad_alloc&) {
            // Growth on demand still works.
        }
    }
    if (compressed) {
        TZCompressionStream zlib(block, ZlibDefaultLevelIndex);
        SaveRawToStream(bitmap, zlib);
        zlib.Finish();
    } else {
        SaveRawToStream(bitmap, block);
    }
    if (block.Size() > INT32_MAX)
        throw Exception("Layers stream: a layer's image is too large for its block");
    TQkByteWriter size;
    size.UInt32(static_cast<uint32_t>(block.Size()));
    WriteBytes(stream, size);
    stream.WriteBuffer(block.Memory(), block.Size());
}

// A layer with levels of alpha is written as colour with alpha: the PNG
// writer keeps only whole transparency in gray and palette images, and
// the BMP writer carries alpha only in 32-bit pixels.
void WriteFileBlock(TStream& stream, TQkBitmap& bitmap, int32_t fileType)
{
    std::unique_ptr<TBrelvixIO> io = TBrelvixIO::CreateFromBitmap(&bitmap);
    TIOParamsVals& params = io->Params();
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    const bool alpha = bitmap.HasAlphaChannel() && !bitmap.GetAlphaChannel()->Full();
    params.BitsPerSample = format == qk1g && !alpha ? 1 : 8;
    params.SamplesPerPixel = (format == qk1g || format == qk8g) && !alpha ? 1 : 3;
    params.JpegColorSpace = format == qk8g ? 1 : 2;
    params.BmpAlpha = alpha;
    io->SaveToStream(stream, fileType);
    if (io->Aborting())
        throw Exception("Layers stream: a layer's image could not be written as file type " + std::to_string(fileType));
}

void WriteImageBlock(TStream& stream, TQkBitmap& bitmap, int32_t imageFormat)
{
    if (imageFormat == LayersImageZlibRaw || imageFormat == LayersImageRaw)
        WriteRawBlock(stream, bitmap, imageFormat == LayersImageZlibRaw);
    else
        WriteFileBlock(stream, bitmap, imageFormat);
    stream.Seek(0, soEnd);
}

// ---- Reading ----

// A length from the data: negative or past the end fails the reader.
int64_t ReadLength(TStreamByteReader& in)
{
    const int32_t length = in.I32();
    if (length < 0 || length > in.Remaining())
        in.Fail();
    return in.Failed() ? 0 : length;
}

// False for a zoom filter the library does not know.
bool ReadRecord(TStreamByteReader& in, int32_t version, TQkLayer& layer)
{
    layer.IsVisible = in.Flag();
    layer.ShowBox = in.Flag();
    layer.OpacityValue = in.I32();
    layer.Left = in.I32();
    layer.Top = in.I32();
    layer.ClipToBackground = in.Flag();
    layer.Locked = in.Flag();
    layer.LensEnabled = in.Flag();
    layer.LensRate = in.F64();
    layer.LensShape = in.U8();
    if (version >= 3)
        layer.LensSource = in.U8();
    layer.BlendOperation = in.U8();
    layer.DisplayWidth = in.I32();
    layer.DisplayHeight = in.I32();
    if (version >= 3) {
        const uint8_t zoomFilter = in.U8();
        if (zoomFilter > rfProjectWB)
            return false;
        layer.ZoomFilter = static_cast<TResampleFilter>(zoomFilter);
        layer.OwnZoomFilter = in.Flag();
        layer.LayerName.resize(static_cast<size_t>(ReadLength(in)));
        in.Read(layer.LayerName.data(), static_cast<int64_t>(layer.LayerName.size()));
        layer.AppData.resize(static_cast<size_t>(ReadLength(in)));
        in.Read(layer.AppData.data(), static_cast<int64_t>(layer.AppData.size()));
        layer.MaskOfPrevious = in.Flag();
    }
    if (version >= 4)
        layer.Selectable = in.Flag();
    if (version >= 6)
        layer.ShadeOutside = in.Flag();
    if (version >= LayersStreamMaskSwitchVersion)
        layer.MaskSwitchedOff = in.Flag();
    layer.ScreenRect = TRect{0, 0, 0, 0};
    return !in.Failed();
}

bool WithinLimit(TQkBitmap& bitmap) { return WithinDecodeLimit(bitmap.GetWidth(), bitmap.GetHeight()); }

bool ReadRawBlock(TStreamByteReader& in, TQkBitmap& bitmap, bool compressed)
{
    const int64_t size = ReadLength(in);
    std::vector<uint8_t> block(static_cast<size_t>(size));
    if (!in.Read(block.data(), size))
        return false;
    if (!compressed)
        return LoadRawFromStream(bitmap, block.data(), size) && WithinLimit(bitmap);
    const int64_t cap = std::min<int64_t>(static_cast<int64_t>(DefaultInflateCap),
                                          DecodePixelLimit * MaxRawBytesPerPixel + RawRecordOverhead);
    std::vector<uint8_t> raw;
    try {
        raw = InflateBlock(block.data(), block.size(), 0, static_cast<size_t>(cap));
    } catch (const Exception&) {
        return false;
    }
    return LoadRawFromStream(bitmap, raw.data(), static_cast<int64_t>(raw.size())) && WithinLimit(bitmap);
}

// A mask layer keeps the pixel format its file holds; a BMP's fourth bytes
// are the alpha the writer put there.
bool ReadFileBlock(TStream& stream, TQkBitmap& bitmap, int32_t fileType, bool mask)
{
    std::unique_ptr<TBrelvixIO> io = TBrelvixIO::CreateFromBitmap(&bitmap);
    io->SetNativePixelFormat(mask);
    io->Params().BmpAlpha = true;
    // A block the format's reader refuses outright (an icon of a depth with
    // no format of its own, say) is a damaged block like any other.
    try {
        io->LoadFromStreamFormat(stream, fileType);
    } catch (const Exception&) {
        return false;
    }
    return !io->Aborting() && !bitmap.IsEmpty() && WithinLimit(bitmap);
}

// A layer whose property record was read, and where its image block starts.
struct TReadRecord {
    std::unique_ptr<TQkLayer> Layer;
    int64_t Offset = 0;
};

// Each block runs from its offset to the next block's, the last to the end
// of the stream, so that every byte of the stream counts against one image
// only. The writer gives every layer a block of its own: records that share
// a block, which would build its image once for each of them, are refused,
// as are offsets outside the stream.
bool FindBlockEnds(const std::vector<TReadRecord>& records, int64_t size, std::vector<int64_t>& ends)
{
    std::vector<int64_t> starts;
    for (const TReadRecord& record : records) {
        if (record.Offset < 0 || record.Offset >= size)
            return false;
        starts.push_back(record.Offset);
    }
    std::sort(starts.begin(), starts.end());
    if (std::adjacent_find(starts.begin(), starts.end()) != starts.end())
        return false;
    for (const TReadRecord& record : records) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), record.Offset);
        ends.push_back(next == starts.end() ? size : *next);
    }
    return true;
}

bool ReadImageBlock(TStream& stream, int64_t offset, int64_t end, TQkLayer& layer, int32_t imageFormat)
{
    TQkStreamWindow block(stream, offset, end);
    TQkBitmap& bitmap = *layer.Bitmap();
    if (imageFormat == LayersImageZlibRaw || imageFormat == LayersImageRaw) {
        TStreamByteReader in(block);
        return ReadRawBlock(in, bitmap, imageFormat == LayersImageZlibRaw);
    }
    return ReadFileBlock(block, bitmap, imageFormat, layer.MaskOfPrevious);
}

std::unique_ptr<TQkLayer> NewLayer(const TQkLayer& background)
{
    auto bitmap = std::make_unique<TQkBitmap>();
    bitmap->SetLocation(qkMemory);
    return std::make_unique<TQkLayer>(background.View, std::move(bitmap));
}

// The property records follow the header, each ending in its block's offset.
bool ReadRecords(TStream& stream, const THeader& header, TQkLayer& background, std::vector<TReadRecord>& records)
{
    TStreamByteReader in(stream);
    if (header.Version < 1 || header.Count < 0 || header.Count > in.Remaining() / MinimalRecordSize(header.Version))
        return false;
    for (int32_t index = 0; index < header.Count; ++index) {
        std::unique_ptr<TQkLayer> layer = NewLayer(background);
        if (index == 0)
            layer->AssignProperties(background);
        if (!ReadRecord(in, header.Version, *layer))
            return false;
        const int64_t offset = in.I64();
        if (in.Failed())
            return false;
        records.push_back({std::move(layer), offset});
    }
    return true;
}

bool ReadLayers(TStream& stream, const THeader& header, TQkLayer& background, TQkReadLayers& read)
{
    std::vector<TReadRecord> records;
    std::vector<int64_t> ends;
    if (!ReadRecords(stream, header, background, records) || !FindBlockEnds(records, stream.Size(), ends))
        return false;
    const int64_t afterRecords = stream.Position();
    for (size_t index = 0; index < records.size(); ++index) {
        TReadRecord& record = records[index];
        if (!ReadImageBlock(stream, record.Offset, ends[index], *record.Layer, header.ImageFormat))
            return false;
        if (index == 0)
            read.Background = std::move(record.Layer);
        else
            read.Above.push_back(std::move(record.Layer));
    }
    stream.SetPosition(afterRecords);
    return true;
}

} // namespace

bool IsLayersStream(TStream& stream)
{
    const int64_t start = stream.Position();
    THeader header;
    const bool matches = ReadHeader(stream, header) && header.Count > 0;
    stream.SetPosition(start);
    return matches;
}

void WriteLayersStream(TMemoryStream& stream, const TQkOwnedLayers& layers, int32_t imageFormat)
{
    const int32_t format = imageFormat == ioTIFF ? 8 : imageFormat;
    TQkByteWriter head;
    head.Bytes(reinterpret_cast<const uint8_t*>(Signature.data()), Signature.size());
    const int32_t version = WrittenVersion(layers);
    head.Int32(version);
    head.Int32(format);
    head.Int32(static_cast<int32_t>(layers.size()));
    WriteBytes(stream, head);

    std::vector<int64_t> offsetSlots;
    for (const std::unique_ptr<TQkLayer>& layer : layers) {
        TQkByteWriter record;
        WriteRecord(record, *layer, version);
        WriteBytes(stream, record);
        offsetSlots.push_back(stream.Position());
        TQkByteWriter slot;
        slot.Zeros(static_cast<int>(ImageOffsetSize));
        WriteBytes(stream, slot);
    }
    for (size_t index = 0; index < layers.size(); ++index) {
        const int64_t at = stream.Position();
        TQkByteWriter offset;
        offset.UInt32(static_cast<uint32_t>(at));
        offset.UInt32(static_cast<uint32_t>(static_cast<uint64_t>(at) >> 32));
        stream.SetPosition(offsetSlots[index]);
        WriteBytes(stream, offset);
        stream.SetPosition(at);
        WriteImageBlock(stream, *layers[index]->Bitmap(), format);
    }
}

bool ReadLayersStream(TStream& stream, TQkLayer& background, TQkReadLayers& read)
{
    const int64_t start = stream.Position();
    THeader header;
    TQkReadLayers layers;
    if (!ReadHeader(stream, header) || !ReadLayers(stream, header, background, layers)) {
        stream.SetPosition(start);
        return false;
    }
    read = std::move(layers);
    return true;
}
