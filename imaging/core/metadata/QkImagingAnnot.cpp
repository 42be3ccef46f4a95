/*
 * Converts annotation marks to and from their tag data. The data start with two 4-byte values, the
 * second being 1 when named blocks omit an extra 4-byte field, then records of a 4-byte type and a
 * 4-byte value. An attribute record opens a mark, and the mark-block records that follow it belong
 * to it until the next attribute record; MakeMark turns the attributes and these blocks into a
 * TQkImagingObject. Saving goes through TAnnotWriter, writing each mark's attribute record, one
 * data block chosen by its type, then its group and index blocks. The mark type and font height
 * live little-endian inside the 164 attribute bytes.
 */
#include "imaging/core/metadata/QkImagingAnnot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>

#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkDIBBridge.h"
#include "platform/core/ByteReader.h"

namespace {

enum TRecordType : uint32_t { defaultBlockRecord = 2, attributeRecord = 5, markBlockRecord = 6 };
// Written as the value of each named block record: 8 name bytes plus the 4-byte size.
constexpr uint32_t namedBlockRecordSize = 12;
// The type and value of each record; data shorter than this are not read at all.
constexpr size_t recordHeadSize = 8;
constexpr size_t blockNameSize = 8;
constexpr size_t markTypeOffset = 0;
constexpr size_t fontHeightOffset = 48;
// Text blocks: four values (0, 1000, the scale the marks were made at, the
// text's length), then the text.
constexpr size_t textOffset = 16;
// The third of the four values: the scale the text was made at.
constexpr size_t textScaleOffset = 8;
constexpr int32_t usualTextScale = 7500;
constexpr int32_t annotationDibDpi = 200;
// Eight 4-byte values, 32 bytes, then 24 zero bytes.
constexpr size_t imageMarkDataSize = 56;

using TBlockSet = std::map<std::string, std::string_view>;

// A named block into the set; false when its head or data pass the end.
bool ReadNamedBlock(TByteReader& reader, bool longForm, TBlockSet& blocks)
{
    const auto* name = reinterpret_cast<const char*>(reader.Take(blockNameSize));
    const uint32_t size = reader.U32();
    if (!longForm)
        reader.Skip(4);
    const auto* data = reinterpret_cast<const char*>(reader.Take(size));
    // One check after all of the block's reads covers the name, the size and the data.
    if (reader.Failed())
        return false;
    blocks[std::string(name, std::find(name, name + blockNameSize, '\0'))] = std::string_view(data, size);
    return true;
}

const std::string_view* FindBlock(const TBlockSet& blocks, const char* name)
{
    const auto found = blocks.find(name);
    return found == blocks.end() ? nullptr : &found->second;
}

const uint8_t* BytesOf(std::string_view block) { return reinterpret_cast<const uint8_t*>(block.data()); }

// Points: a value, the count, then the points; false when they pass the block.
bool ReadPoints(std::string_view block, std::vector<TQkAnnotPoint>& points)
{
    TByteReader reader(BytesOf(block), block.size());
    reader.Skip(4);
    // The first value is skipped; the count is checked against the bytes left, 8 per point, before
    // any point is read.
    const uint32_t count = reader.U32();
    if (reader.Failed() || !reader.Fits(reader.Position(), count, 8))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        points.push_back({reader.I32(), reader.I32()});
    return true;
}

// Font heights are stored for the scale the marks were made at; the marks
// are kept at the usual scale, where this is the identity.
int32_t RescaledFontHeight(int32_t height, int32_t scale)
{
    if (scale == 0)
        scale = usualTextScale;
    const double rescaled = std::round(double(height) * usualTextScale / scale);
    return static_cast<int32_t>(
        std::clamp<double>(rescaled, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool ReadText(std::string_view block, TQkImagingObject& mark)
{
    // A block shorter than the four values is rejected, which drops the mark.
    if (block.size() < textOffset)
        return false;
    const std::string_view text = block.substr(textOffset);
    // The text runs to its first NUL or to the block's end; the stored length value is not used.
    mark.Text = std::string(text.substr(0, text.find('\0')));
    mark.SetFontHeight(
        RescaledFontHeight(mark.FontHeight(), static_cast<int32_t>(LoadLe32(BytesOf(block) + textScaleOffset))));
    return true;
}

// The mark of the attribute record and its blocks; nil when its type is
// below 1 or its points or text pass their block.
std::unique_ptr<TQkImagingObject> MakeMark(const std::array<uint8_t, TQkImagingObject::AttributeSize>& attributes,
                                           const TBlockSet& blocks)
{
    auto mark = std::make_unique<TQkImagingObject>();
    mark->Attributes = attributes;
    // Types below 1 give no mark.
    if (mark->MarkType() < 1)
        return nullptr;
    bool fits = true;
    if (mark->MarkType() == TQkImagingObject::ImageMark) {
        if (const auto* dib = FindBlock(blocks, "OiDIB")) {
            auto image = std::make_unique<TQkBitmap>();
            // An image that cannot be decoded, or decodes empty, leaves the mark without an image
            // but keeps it.
            if (CopyDIBToBitmap(dib->data(), int64_t(dib->size()), *image) > 0 && !image->IsEmpty())
                mark->Image = std::move(image);
        }
    } else if (mark->CarriesPoints()) {
        // A missing block keeps the mark without points or text; a block that is present but does
        // not fit drops the whole mark.
        if (const auto* points = FindBlock(blocks, "OiAnoDat"))
            fits = ReadPoints(*points, mark->Points);
    } else if (mark->CarriesText()) {
        if (const auto* text = FindBlock(blocks, "OiAnText"))
            fits = ReadText(*text, *mark);
    }
    return fits ? std::move(mark) : nullptr;
}

// The annotation data as it is written: each named block's size is filled
// in once its data are out.
class TAnnotWriter {
public:
    void Put(uint32_t value)
    {
        // Appends a 4-byte little-endian value.
        bytes_.resize(bytes_.size() + 4);
        StoreLe32(bytes_.data() + bytes_.size() - 4, value);
    }
    void PutBytes(const void* data, size_t size)
    {
        const auto* from = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), from, from + size);
    }
    void PutText(std::string_view text)
    {
        PutBytes(text.data(), text.size());
        // Text is written with a closing NUL, where ReadText stops.
        bytes_.push_back(0);
    }
    // Opens a named block of the record type; CloseBlock sets its size.
    void OpenBlock(uint32_t record, const char* name)
    {
        Put(record);
        Put(namedBlockRecordSize);
        char padded[blockNameSize] = {};
        // Names are cut to 8 bytes and padded with NULs; a name of exactly 8 has no NUL, which
        // ReadNamedBlock allows.
        std::memcpy(padded, name, std::min(std::strlen(name), blockNameSize));
        PutBytes(padded, blockNameSize);
        sizeAt_ = bytes_.size();
        Put(0);
    }
    // The size counts the bytes after the size field: a block opened at 100 bytes puts its size at
    // 116, and after the text "0" and its NUL the data end at 122, giving 122 - 116 - 4 = 2.
    void CloseBlock() { StoreLe32(bytes_.data() + sizeAt_, static_cast<uint32_t>(bytes_.size() - sizeAt_ - 4)); }
    void TextBlock(uint32_t record, const char* name, std::string_view text)
    {
        OpenBlock(record, name);
        PutText(text);
        CloseBlock();
    }
    // Moves the bytes out, leaving the writer empty.
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
    size_t sizeAt_ = 0;
};

void WriteImageMark(TAnnotWriter& writer, const TQkImagingObject& mark)
{
    writer.OpenBlock(markBlockRecord, "OiAnoDat");
    // The screen DPI pair is written twice; the loader does not read this block for image marks.
    for (uint32_t value :
         {1u, 1000u, uint32_t(ScreenDpiX), uint32_t(ScreenDpiY), uint32_t(ScreenDpiX), uint32_t(ScreenDpiY), 0u, 0u})
        writer.Put(value);
    const uint8_t zeros[imageMarkDataSize - 32] = {};
    writer.PutBytes(zeros, sizeof zeros);
    writer.CloseBlock();
    // The image block follows only for a non-empty image that converts to a DIB.
    if (!mark.Image || mark.Image->IsEmpty())
        return;
    const auto dib = _CopyBitmaptoDIBEx(*mark.Image, 0, 0, 0, 0, annotationDibDpi, annotationDibDpi);
    if (!dib)
        return;
    writer.OpenBlock(markBlockRecord, "OiDIB");
    writer.PutBytes(dib->Bytes.data(), dib->Bytes.size());
    writer.CloseBlock();
}

void WritePointsMark(TAnnotWriter& writer, const TQkImagingObject& mark)
{
    writer.OpenBlock(markBlockRecord, "OiAnoDat");
    // The count is written twice; ReadPoints skips the first and reads the second.
    writer.Put(static_cast<uint32_t>(mark.Points.size()));
    writer.Put(static_cast<uint32_t>(mark.Points.size()));
    for (const TQkAnnotPoint& point : mark.Points) {
        // Negative coordinates keep their bits through the unsigned cast and come back through
        // I32.
        writer.Put(static_cast<uint32_t>(point.X));
        writer.Put(static_cast<uint32_t>(point.Y));
    }
    writer.CloseBlock();
}

void WriteTextMark(TAnnotWriter& writer, const TQkImagingObject& mark)
{
    // A mark with no text is written with an empty one.
    const std::string text = mark.Text.value_or(std::string());
    writer.OpenBlock(markBlockRecord, "OiAnText");
    // The scale written is the usual one, so ReadText leaves the font height as it is.
    for (uint32_t value : {0u, 1000u, uint32_t(usualTextScale), uint32_t(text.size())})
        writer.Put(value);
    writer.PutText(text);
    writer.CloseBlock();
}

} // namespace

int32_t TQkImagingObject::MarkType() const
{
    return static_cast<int32_t>(LoadLe32(Attributes.data() + markTypeOffset));
}

void TQkImagingObject::SetMarkType(int32_t type) { StoreLe32(Attributes.data() + markTypeOffset, uint32_t(type)); }

int32_t TQkImagingObject::FontHeight() const
{
    return static_cast<int32_t>(LoadLe32(Attributes.data() + fontHeightOffset));
}

void TQkImagingObject::SetFontHeight(int32_t height)
{
    StoreLe32(Attributes.data() + fontHeightOffset, uint32_t(height));
}

std::unique_ptr<TQkImagingObject> TQkImagingObject::Clone() const
{
    auto copy = std::make_unique<TQkImagingObject>();
    copy->Attributes = Attributes;
    copy->Points = Points;
    copy->Text = Text;
    // The bitmap is copied into a new one, so the clone shares no image with the original.
    if (Image) {
        copy->Image = std::make_unique<TQkBitmap>();
        copy->Image->Assign(Image.get());
    }
    return copy;
}

void TQkImagingAnnot::Assign(const TQkImagingAnnot& other)
{
    if (&other == this)
        return;
    // userChanged_ is left as it was.
    Clear();
    for (const auto& mark : other.objects_)
        objects_.push_back(mark->Clone());
}

void TQkImagingAnnot::LoadFromBuffer(const uint8_t* data, int64_t length)
{
    // Loading clears the flag but appends to the marks already held.
    userChanged_ = false;
    if (data == nullptr || length < int64_t(recordHeadSize))
        return;
    TByteReader reader(data, static_cast<size_t>(length));
    reader.Skip(4);
    // The first value is skipped; a second value of 1 selects the long form, in which named blocks
    // have no extra 4-byte field.
    const bool longForm = reader.U32() == 1;
    std::array<uint8_t, TQkImagingObject::AttributeSize> attributes{};
    bool markOpen = false;
    TBlockSet defaults;
    TBlockSet current;
    auto finishMark = [&] {
        if (!markOpen)
            return;
        if (auto mark = MakeMark(attributes, current))
            objects_.push_back(std::move(mark));
        markOpen = false;
        current.clear();
    };
    bool fits = true;
    while (fits && reader.Remaining() >= recordHeadSize) {
        const uint32_t type = reader.U32();
        // A record of unknown type consumes only its 8-byte head, so reading goes on from the byte
        // after it.
        reader.Skip(4);
        if (type == defaultBlockRecord) {
            // Default blocks go to a set of their own and never join a mark.
            fits = ReadNamedBlock(reader, longForm, defaults);
        } else if (type == markBlockRecord) {
            // Blocks before the first attribute record are not cleared, since finishMark returns
            // early there, so they join the first mark's blocks.
            fits = ReadNamedBlock(reader, longForm, current);
        } else if (type == attributeRecord) {
            finishMark();
            // Fewer than 164 bytes left ends the data; the mark before was already finished.
            const uint8_t* read = reader.Take(attributes.size());
            fits = read != nullptr;
            if (fits) {
                std::memcpy(attributes.data(), read, attributes.size());
                markOpen = true;
            }
        }
    }
    // Finishes the last mark, also when a block did not fit, so that mark is built from the blocks
    // read before it.
    finishMark();
}

std::vector<uint8_t> TQkImagingAnnot::SaveToBuffer() const
{
    // No marks give empty data.
    if (objects_.empty())
        return {};
    TAnnotWriter writer;
    writer.Put(0);
    // 1 announces the long form that TAnnotWriter writes.
    writer.Put(1);
    writer.TextBlock(defaultBlockRecord, "OiGroup", "0");
    writer.TextBlock(defaultBlockRecord, "OiIndex", "1");
    for (size_t k = 0; k < objects_.size(); ++k) {
        const TQkImagingObject& mark = *objects_[k];
        writer.Put(attributeRecord);
        writer.Put(TQkImagingObject::AttributeSize);
        writer.PutBytes(mark.Attributes.data(), mark.Attributes.size());
        // A type with no image, points or text writes no data block, only its attributes, group
        // and index.
        if (mark.MarkType() == TQkImagingObject::ImageMark)
            WriteImageMark(writer, mark);
        else if (mark.CarriesPoints())
            WritePointsMark(writer, mark);
        else if (mark.CarriesText())
            WriteTextMark(writer, mark);
        writer.TextBlock(markBlockRecord, "OiGroup", "0");
        // The index is the mark's position in decimal, so the 13th mark gets "12".
        writer.TextBlock(markBlockRecord, "OiIndex", std::to_string(k));
    }
    return writer.Take();
}
