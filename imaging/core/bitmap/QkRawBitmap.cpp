/*
 * Saves a bitmap as a raw record and loads it back. The record holds a signature, a version, the
 * palette and a fixed block of fields, then every row at its full row length, then a flag byte
 * and, when an alpha channel exists, the alpha rows and their Full byte. Saving runs WriteRecord
 * on any stream, or on a caller's block through TBlockWriter once RawRecordSize shows it fits.
 * Loading checks the signature and version; ReadBody then compares each stored length with the
 * bytes left in the stream before reading or allocating, so a cut record, or one whose sizes
 * exceed its data, fails without a large allocation.
 */
#include "imaging/core/bitmap/QkRawBitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkBits.h"
#include "imaging/core/support/QkStreams.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

namespace {

// Twelve bytes with no terminator, compared byte for byte by the loader.
constexpr char Signature[12] = {'T', 'Q', 'K', 'B', 'I', 'T', 'M', 'A', 'P', 'R', 'A', 'W'};
// Signature, version and palette length.
constexpr int64_t LeadBytes = 20;
// Width through RowAlign, after the palette.
constexpr int64_t FieldBytes = 55;

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    // Low byte first.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutDouble(std::vector<uint8_t>& out, double value)
{
    // The exact bit pattern is stored, so any double, NaN and infinities included, round-trips
    // unchanged.
    const auto bits = std::bit_cast<uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8)
        out.push_back(static_cast<uint8_t>(bits >> shift));
}

// The header after the palette, as stored.
struct TRawRecordFields {
    int32_t Width = 0;
    int32_t Height = 0;
    TQkPixelFormat Format = qkNone;
    bool Full = false;
    int32_t PaletteColors = 0;
    double RangeMin = 0;
    double RangeMax = 0;
    TQkRenderAdjustments Adjustments;
    int32_t RowAlign = 0;
};

std::vector<uint8_t> EncodeHeader(TQkBitmap& bitmap)
{
    std::vector<uint8_t> out(std::begin(Signature), std::end(Signature));
    // Version 0; the loader refuses only a negative version.
    Put32(out, 0);
    const int32_t paletteLength = bitmap.GetPaletteLength();
    Put32(out, static_cast<uint32_t>(paletteLength));
    for (int32_t i = 0; i < paletteLength; ++i) {
        const TRGBPixel& entry = bitmap.GetPalette()[i];
        // Blue, green, red, the order ReadBody puts back into TRGBPixel.
        out.insert(out.end(), {entry.b, entry.g, entry.r});
    }
    Put32(out, static_cast<uint32_t>(bitmap.GetWidth()));
    Put32(out, static_cast<uint32_t>(bitmap.GetHeight()));
    out.push_back(static_cast<uint8_t>(bitmap.GetPixelFormat()));
    // Flags take one byte each, 1 or 0.
    out.push_back(bitmap.Full() ? 1 : 0);
    Put32(out, static_cast<uint32_t>(bitmap.PaletteColors()));
    PutDouble(out, bitmap.RangeMin());
    PutDouble(out, bitmap.RangeMax());
    const TQkRenderAdjustments& adjustments = bitmap.RenderAdjustments();
    for (int32_t offset : adjustments.ChannelOffset)
        Put32(out, static_cast<uint32_t>(offset));
    out.push_back(adjustments.ChannelOffsetEnabled ? 1 : 0);
    Put32(out, static_cast<uint32_t>(adjustments.Contrast));
    Put32(out, static_cast<uint32_t>(bitmap.RowAlign()));
    return out;
}

TRawRecordFields DecodeFields(const std::vector<uint8_t>& bytes)
{
    TByteReader reader(bytes);
    TRawRecordFields fields;
    fields.Width = reader.I32();
    fields.Height = reader.I32();
    fields.Format = static_cast<TQkPixelFormat>(reader.U8());
    fields.Full = reader.U8() != 0;
    fields.PaletteColors = reader.I32();
    fields.RangeMin = reader.F64();
    fields.RangeMax = reader.F64();
    for (int32_t& offset : fields.Adjustments.ChannelOffset)
        offset = reader.I32();
    fields.Adjustments.ChannelOffsetEnabled = reader.U8() != 0;
    fields.Adjustments.Contrast = reader.I32();
    fields.RowAlign = reader.I32();
    return fields;
}

// The whole plane's stored bytes, row length times height in 64 bits: 100000-byte rows times 30000
// rows make 3000000000, beyond int32.
int64_t RowBytes(TQkBitmap& bitmap) { return int64_t{bitmap.GetRowLen()} * bitmap.GetHeight(); }

// The alpha channel to write, or nullptr (asking for it would create one).
TQkBitmap* ExistingAlpha(TQkBitmap& bitmap) { return bitmap.HasAlphaChannel() ? bitmap.GetAlphaChannel() : nullptr; }

void GrowStreamTo(TStream& stream, int64_t size)
{
    // Only grows the stream, so any bytes already past the target stay.
    if (stream.Size() < size)
        stream.SetSize(size);
}

void WriteRows(TQkBitmap& bitmap, TStream& stream)
{
    for (int32_t row = 0; row < bitmap.GetHeight(); ++row)
        stream.WriteBuffer(bitmap.GetScanline(row), bitmap.GetRowLen());
}

void WriteRecord(TQkBitmap& bitmap, TStream& stream, bool growStream)
{
    const std::vector<uint8_t> header = EncodeHeader(bitmap);
    stream.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
    if (growStream) {
        // Only a head start for the rows: the writes below grow the stream anyway.
        try {
            // A failed resize is swallowed, and the rows are still written by WriteBuffer below.
            GrowStreamTo(stream, stream.Position() + RowBytes(bitmap));
        } catch (const std::exception&) {}
    }
    WriteRows(bitmap, stream);
    TQkBitmap* alpha = ExistingAlpha(bitmap);
    const uint8_t hasAlpha = alpha != nullptr ? 1 : 0;
    // The flag byte is written even without alpha, so a reader knows whether alpha rows follow.
    stream.WriteBuffer(&hasAlpha, 1);
    if (alpha == nullptr)
        return;
    if (growStream)
        GrowStreamTo(stream, stream.Position() + RowBytes(*alpha));
    WriteRows(*alpha, stream);
    const uint8_t full = alpha->Full() ? 1 : 0;
    stream.WriteBuffer(&full, 1);
}

// Writes into a caller's block that is known to hold the whole record.
class TBlockWriter : public TStream {
public:
    TBlockWriter(void* block, int64_t length) : block_(static_cast<uint8_t*>(block)), length_(length) {}

    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override
    {
        // Clamps each write to the room left, so nothing lands past the block; SaveRawToStream
        // checks the record size first.
        count = std::clamp<int64_t>(count, 0, length_ - position_);
        std::memcpy(block_ + position_, buffer, static_cast<size_t>(count));
        position_ += count;
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        // Any other origin counts from the end, and the result is held within 0..length.
        const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : length_;
        position_ = std::clamp<int64_t>(base + offset, 0, length_);
        return position_;
    }
    int64_t Size() override { return length_; }

private:
    uint8_t* block_;
    int64_t length_;
    int64_t position_ = 0;
};

// Never negative, even when the position lies past the end.
int64_t Remaining(TStream& stream) { return std::max<int64_t>(0, stream.Size() - stream.Position()); }

// A short read counts as failure.
bool ReadExactly(TStream& stream, void* buffer, int64_t count) { return stream.Read(buffer, count) == count; }

bool ReadBytes(TStream& stream, std::vector<uint8_t>& bytes, int64_t count)
{
    // Checked before the resize, so a huge stored count fails without allocating.
    if (count > Remaining(stream))
        return false;
    bytes.resize(static_cast<size_t>(count));
    return ReadExactly(stream, bytes.data(), count);
}

// Every row, after checking that the stream holds them and `after` more bytes.
bool ReadRows(TQkBitmap& bitmap, TStream& stream, int64_t after)
{
    // The check covers the trailing `after` bytes too, so a short record fails before any row is
    // copied.
    if (RowBytes(bitmap) + after > Remaining(stream))
        return false;
    for (int32_t row = 0; row < bitmap.GetHeight(); ++row)
        if (!ReadExactly(stream, bitmap.GetScanline(row), bitmap.GetRowLen()))
            return false;
    return true;
}

// The row length the fields describe; -1 when no bitmap can have them.
int64_t StoredRowLength(const TRawRecordFields& fields)
{
    const bool empty = fields.Width == 0 || fields.Height == 0;
    // Width and height may be zero but not negative, and the row alignment must be a positive
    // multiple of 8.
    if (fields.Width < 0 || fields.Height < 0 || fields.RowAlign <= 0 || fields.RowAlign % 8 != 0)
        return -1;
    if (empty)
        return 0;
    const int32_t bits = QkBitCount(fields.Format);
    // A format for which QkBitCount gives no positive depth cannot be stored.
    if (bits <= 0)
        return -1;
    const int64_t rowLength = CalcRowLength(fields.Width, bits, fields.RowAlign);
    // Row lengths beyond the int32 range are refused.
    return rowLength <= std::numeric_limits<int32_t>::max() ? rowLength : -1;
}

bool SetUpBitmap(TQkBitmap& bitmap, const TRawRecordFields& fields, std::vector<TRGBPixel> palette)
{
    // The old image goes first. An empty record allocates nothing but still takes the stored
    // range, flags, adjustments and palette.
    bitmap.FreeImage(true);
    bitmap.SetRowAlign(fields.RowAlign);
    const bool empty = fields.Width == 0 || fields.Height == 0;
    if (!empty && !bitmap.Allocate(fields.Width, fields.Height, fields.Format))
        return false;
    bitmap.SetFull(fields.Full);
    bitmap.SetPaletteColors(fields.PaletteColors);
    bitmap.SetRange(fields.RangeMin, fields.RangeMax);
    bitmap.RenderAdjustments() = fields.Adjustments;
    bitmap.AssignPalette(std::move(palette));
    return true;
}

bool ReadAlpha(TQkBitmap& bitmap, TStream& stream)
{
    uint8_t hasAlpha = 0;
    // Any flag byte other than 0 or 1 fails the load.
    if (!ReadExactly(stream, &hasAlpha, 1) || hasAlpha > 1)
        return false;
    if (hasAlpha == 0)
        return true;
    // Asking for the channel creates it; its rows are read only after the stream is seen to hold
    // them and the Full byte.
    TQkBitmap* alpha = bitmap.GetAlphaChannel();
    uint8_t full = 0;
    if (alpha == nullptr || !ReadRows(*alpha, stream, 1) || !ReadExactly(stream, &full, 1))
        return false;
    alpha->SetFull(full != 0);
    return true;
}

// Everything after the version; false leaves the bitmap for the caller to empty.
bool ReadBody(TQkBitmap& bitmap, TStream& stream)
{
    std::vector<uint8_t> bytes;
    if (!ReadBytes(stream, bytes, 4))
        return false;
    // Read as a signed 32-bit count, so a negative length fails and 3 × length cannot overflow
    // int64.
    const int64_t paletteLength = TByteReader(bytes).I32();
    if (paletteLength < 0 || !ReadBytes(stream, bytes, 3 * paletteLength))
        return false;
    std::vector<TRGBPixel> palette(static_cast<size_t>(paletteLength));
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = TRGBPixel{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};

    if (!ReadBytes(stream, bytes, FieldBytes))
        return false;
    const TRawRecordFields fields = DecodeFields(bytes);
    // Both factors are at most int32, so the product fits int64; four 12-byte rows need 49 bytes
    // left, counting the alpha flag.
    const int64_t rowLength = StoredRowLength(fields);
    // The rows and the alpha flag must be there before anything is allocated.
    if (rowLength < 0 || rowLength * fields.Height + 1 > Remaining(stream))
        return false;
    if (!SetUpBitmap(bitmap, fields, std::move(palette)))
        return false;
    // ReadRows checks again, keeping the alpha flag byte in its count.
    return ReadRows(bitmap, stream, 1) && ReadAlpha(bitmap, stream);
}

} // namespace

int64_t RawRecordSize(TQkBitmap& bitmap)
{
    TQkBitmap* alpha = ExistingAlpha(bitmap);
    const int64_t alphaBytes = alpha != nullptr ? RowBytes(*alpha) + 1 : 0;
    // With a 2-colour palette, 12-byte rows, 4 rows and no alpha: 20 + 6 + 55 + 48 + 1 = 130
    // bytes.
    return LeadBytes + 3 * int64_t{bitmap.GetPaletteLength()} + FieldBytes + RowBytes(bitmap) + 1 + alphaBytes;
}

void SaveRawToStream(TQkBitmap& bitmap, TStream& stream) { WriteRecord(bitmap, stream, true); }

bool SaveRawToStream(TQkBitmap& bitmap, void* buffer, int64_t length)
{
    // The size is checked before writing, so TBlockWriter's clamp never cuts a record.
    if (buffer == nullptr || length < RawRecordSize(bitmap))
        return false;
    TBlockWriter writer(buffer, length);
    WriteRecord(bitmap, writer, false);
    return true;
}

bool LoadRawFromStream(TQkBitmap& bitmap, TStream& stream)
{
    // A record of other data is left alone; a cut one empties the bitmap.
    char signature[sizeof(Signature)];
    const bool haveSignature = ReadExactly(stream, signature, sizeof(signature));
    if (haveSignature && std::memcmp(signature, Signature, sizeof(Signature)) != 0)
        return false;
    std::vector<uint8_t> version;
    const bool haveVersion = haveSignature && ReadBytes(stream, version, 4);
    // A negative version also leaves the bitmap as it was; a version of 0 or more is accepted.
    if (haveVersion && TByteReader(version).I32() < 0)
        return false;
    if (haveVersion && ReadBody(bitmap, stream))
        return true;
    bitmap.FreeImage(true);
    return false;
}

bool LoadRawFromStream(TQkBitmap& bitmap, const void* buffer, int64_t length)
{
    // A negative length is refused before any stream is made.
    if (buffer == nullptr || length < 0)
        return false;
    TQkMemStream stream(buffer, length);
    return LoadRawFromStream(bitmap, stream);
}
