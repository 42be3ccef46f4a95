/*
 * Decodes a TGA stream into a 1-bit or 24-bit bitmap, with an optional 8-bit alpha mask, and fills
 * the TGA fields of the read parameters. TTgaReader::Run first reads the extension area and footer
 * straight from the stream. It then rewinds to the start and takes every later byte through
 * TTgaByteSource, whose buffer keeps byte-by-byte pixel reads cheap. The header decides whether
 * the image can be decoded, the image ID and colour map are consumed in file order, and rows are
 * decoded bottom-up unless the descriptor says otherwise. Run-length state lives in the reader, so
 * a packet can carry over from one row to the next.
 */
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkDateTime.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/targa/QkTarga.h"
#include "imaging/formats/targa/QkTargaLayout.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

namespace Tga {
namespace {

// Bytes asked of the stream at each refill; a read may return fewer.
constexpr int32_t BufferSize = 8192;
// Depth-8 indices are one byte, so 256 entries cover every index ReadPixel can look up.
constexpr int32_t PaletteSize = 256;

// Bytes from the stream through a buffer; past the end they read 0 and
// the source remembers it ran short.
class TTgaByteSource {
public:
    explicit TTgaByteSource(TStream& stream) : stream_(stream) {}

    // Copies from the buffer and refills it whenever it is used up. Once a refill returns nothing,
    // the rest of out is zeroed and short_ is set. Example: asking for 10 bytes with 4 left in the
    // buffer and an empty stream gives 4 real bytes and 6 zeros.
    void Read(uint8_t* out, int64_t count)
    {
        while (count > 0) {
            if (at_ == filled_ && !Refill()) {
                std::fill_n(out, count, 0);
                short_ = true;
                return;
            }
            const int64_t step = std::min<int64_t>(count, filled_ - at_);
            std::copy_n(buffer_.data() + at_, step, out);
            at_ += step;
            out += step;
            count -= step;
        }
    }

    // A byte past the end reads as 0, so a truncated packet header decodes as a one-pixel literal.
    uint8_t Byte()
    {
        uint8_t value = 0;
        Read(&value, 1);
        return value;
    }

    bool Short() const { return short_; }
    // Bytes not read yet, buffered ones included.
    int64_t Left() { return filled_ - at_ + BytesLeft(stream_); }

private:
    bool Refill()
    {
        filled_ = stream_.Read(buffer_.data(), BufferSize);
        at_ = 0;
        return filled_ > 0;
    }

    TStream& stream_;
    std::array<uint8_t, BufferSize> buffer_{};
    int64_t filled_ = 0;
    int64_t at_ = 0;
    bool short_ = false;
};

// The 18 raw header bytes, with accessors that read the little-endian fields at the shared
// offsets; types 9-11 are the run-length forms of 1-3.
struct TTgaHeader {
    std::array<uint8_t, HeaderSize> Bytes{};

    int32_t Type() const { return Bytes[Header::ImageType]; }
    int32_t Depth() const { return Bytes[Header::Depth]; }
    int32_t Width() const { return LoadLe16(&Bytes[Header::Width]); }
    int32_t Height() const { return LoadLe16(&Bytes[Header::Height]); }
    bool Mapped() const { return Bytes[Header::ColorMapType] == 1; }
    int32_t EntrySize() const { return Bytes[Header::EntrySize]; }
    bool RunLength() const { return Type() >= 9; }
    uint8_t Descriptor() const { return Bytes[Header::Descriptor]; }
};

// A decoded pixel; alpha stays opaque for depths and maps that carry none.
struct TTgaPixel {
    TRGBPixel Colour;
    uint8_t Alpha = 255;
};

// Unpacks 5-5-5 bits, the lowest five into the first colour member, scaling each field by 8; bit
// 15 is ignored. Example: 0x7FFF gives 248 in each channel, and 0x001F gives 248, 0, 0.
TRGBPixel Expand555(uint16_t value)
{
    return {static_cast<uint8_t>((value & 0x1F) * 8), static_cast<uint8_t>(((value >> 5) & 0x1F) * 8),
            static_cast<uint8_t>(((value >> 10) & 0x1F) * 8)};
}

// The text of a fixed-size field, up to its first zero byte.
std::string FieldText(const uint8_t* field, size_t length)
{
    const auto* text = reinterpret_cast<const char*>(field);
    // A field with no zero byte yields all of its length bytes.
    return {text, std::find(text, text + length, '\0')};
}

// A ratio stored as two little-endian words; a zero in either word keeps the default. Example: 22
// and 10 give 2.2.
double Ratio(const uint8_t* field, double otherwise)
{
    const uint16_t numerator = LoadLe16(field);
    const uint16_t denominator = LoadLe16(field + 2);
    return numerator != 0 && denominator != 0 ? double(numerator) / denominator : otherwise;
}

void ReadDate(const uint8_t* field, TIOParamsVals& params)
{
    TSystemTime time;
    time.Month = LoadLe16(field);
    time.Day = LoadLe16(field + 2);
    time.Year = LoadLe16(field + 4);
    time.Hour = LoadLe16(field + 6);
    time.Minute = LoadLe16(field + 8);
    time.Second = LoadLe16(field + 10);
    // A date outside these ranges, an all-zero field included, leaves TgaDate at the day
    // SetDefaults put there.
    const bool valid = time.Month >= 1 && time.Month <= 12 && time.Day >= 1 && time.Day <= 31 && time.Year >= 1 &&
        time.Year <= 2499 && time.Hour < 24 && time.Minute < 60 && time.Second < 60;
    if (valid)
        params.TgaDate = SystemTimeToDateTime(time);
}

// The TGA 2.0 fields, when the file ends with a footer whose extension
// area lies inside the data.
void ReadExtensionArea(TStream& stream, int64_t start, TIOParamsVals& params)
{
    const int64_t size = stream.Size();
    std::array<uint8_t, FooterSize> footer{};
    // A stream too small to hold a header and a footer after start is not searched for an
    // extension area.
    if (size - start < HeaderSize + FooterSize)
        return;
    stream.SetPosition(size - FooterSize);
    // The signature sits 8 bytes into the footer, after the extension offset and the
    // developer-directory offset.
    if (stream.Read(footer.data(), FooterSize) != FooterSize ||
        std::string_view(reinterpret_cast<const char*>(&footer[8]), Signature.size()) != Signature)
        return;
    // The offset counts from start, where the TGA data begins, not from byte 0 of the stream; 0
    // means there is no extension area.
    const int64_t offset = LoadLe32(footer.data());
    std::array<uint8_t, ExtensionSize> area{};
    if (offset == 0 || start + offset + ExtensionSize > size)
        return;
    stream.SetPosition(start + offset);
    if (stream.Read(area.data(), ExtensionSize) != ExtensionSize)
        return;
    params.TgaAuthor = FieldText(&area[Extension::Author], Extension::AuthorLength);
    ReadDate(&area[Extension::Date], params);
    params.TgaJobName = FieldText(&area[Extension::JobName], Extension::JobNameLength);
    const uint8_t* key = &area[Extension::KeyColor];
    // The key colour is stored as alpha, red, green, blue; the last three are taken in reverse and
    // alpha is dropped.
    params.TgaBackground = {key[3], key[2], key[1]};
    params.TgaAspectRatio = Ratio(&area[Extension::PixelAspect], params.TgaAspectRatio);
    params.TgaGamma = Ratio(&area[Extension::Gamma], params.TgaGamma);
}

class TTgaReader {
public:
    explicit TTgaReader(TQkReadRequest& request)
        : request_(request), params_(request.Params), progress_(request.Progress), source_(request.Stream)
    {}

    void Run()
    {
        TStream& stream = request_.Stream;
        // ReadExtensionArea seeks away from start, so the position is restored before source_
        // buffers anything. The order matters: source_ has read nothing up to this point.
        const int64_t start = stream.Position();
        SetDefaults();
        ReadExtensionArea(stream, start, params_);
        stream.SetPosition(start);
        source_.Read(header_.Bytes.data(), HeaderSize);
        params_.TgaXPos = LoadLe16(&header_.Bytes[Header::XOrigin]);
        params_.TgaYPos = LoadLe16(&header_.Bytes[Header::YOrigin]);
        // A header that cannot be decoded leaves only the defaults and the origins in params_.
        if (!Decodable())
            return SetAborting(progress_);
        // The ID and the map lie before the pixel data, so both are consumed even when only the
        // parameters are asked for.
        ReadImageId();
        ReadPalette();
        SetImageParams();
        if (request_.ParamsOnly)
            return;
        if (!AllocateImage())
            return SetAborting(progress_);
        ReadRows();
        // A load stopped part way keeps its mask as it was read.
        if (!IsAborting(progress_))
            KeepUsefulMask();
    }

private:
    // Run calls this before the extension area is read, so each valid extension field overrides
    // its default. Example cube entries: index 0 gives 60, 28, 28 and index 255 gives 252, 252,
    // 252.
    void SetDefaults()
    {
        params_.TgaAuthor.clear();
        params_.TgaJobName.clear();
        params_.TgaDate = TodayAsDateTime();
        params_.TgaBackground = {};
        params_.TgaAspectRatio = 1.0;
        params_.TgaGamma = 2.2;
        // The 3-3-2 colour cube, for colour-mapped data without a map.
        for (int32_t i = 0; i < PaletteSize; ++i)
            palette_[i].Colour = {static_cast<uint8_t>((i & 3) * 64 + 60), static_cast<uint8_t>((i >> 2 & 7) * 32 + 28),
                                  static_cast<uint8_t>((i >> 5) * 32 + 28)};
    }

    // Depth 4 has no defined layout and 1-bit runs no defined packing.
    bool Decodable() const
    {
        const int32_t depth = header_.Depth();
        // Depth 4 passes IsKnownDepth for detection but is refused here.
        const bool known = IsKnownType(header_.Type()) && IsKnownDepth(depth) && depth != 4;
        return known && !(depth == 1 && header_.RunLength()) && header_.Width() > 0 && header_.Height() > 0 &&
            WithinDecodeLimit(header_.Width(), header_.Height());
    }

    // Writers pad the ID with zero bytes; they are not part of it.
    void ReadImageId()
    {
        // The ID length is one byte, so at most 255 bytes are read.
        std::string id(header_.Bytes[Header::IdLength], '\0');
        source_.Read(reinterpret_cast<uint8_t*>(id.data()), int64_t(id.size()));
        // When every byte is zero, find_last_not_of gives npos and npos + 1 wraps to 0, so the ID
        // becomes empty.
        id.erase(id.find_last_not_of('\0') + 1);
        params_.TgaImageId = id;
    }

    void ReadPalette()
    {
        // A map is read at any depth, because it lies between the ID and the pixels; only depth 8
        // looks its entries up.
        if (header_.Mapped())
            return ReadColorMap();
        // The writer's ChooseLayout reads this flag to choose gray over a colour map.
        params_.TgaWriteGray = header_.Depth() == 8;
        if (header_.Depth() == 8)
            for (int32_t i = 0; i < PaletteSize; ++i)
                palette_[i].Colour = {uint8_t(i), uint8_t(i), uint8_t(i)};
        if (header_.Depth() == 1) {
            palette_[0].Colour = {0, 0, 0};
            palette_[1].Colour = {255, 255, 255};
        }
    }

    // Entries past the 256th are read and dropped.
    void ReadColorMap()
    {
        // first lets the map start above index 0; entries that land at 256 or beyond are read but
        // not kept.
        const int32_t first = LoadLe16(&header_.Bytes[Header::FirstEntry]);
        const int32_t length = LoadLe16(&header_.Bytes[Header::MapLength]);
        // Entry sizes round up to whole bytes: 15 and 16 bits give 2, 24 gives 3 and 32 gives 4.
        const int32_t entryBytes = (header_.EntrySize() + 7) / 8;
        std::array<uint8_t, 8> entry{};
        for (int32_t i = 0; i < length; ++i) {
            source_.Read(entry.data(), std::min(entryBytes, 8));
            // The bytes past the eighth of an oversized entry are consumed, so the next entry
            // starts in place.
            if (entryBytes > 8)
                for (int32_t skip = 8; skip < entryBytes; ++skip)
                    source_.Byte();
            if (first + i < PaletteSize)
                palette_[first + i] = MapEntry(entry.data(), entryBytes);
        }
        paletteAlpha_ = header_.EntrySize() == 32;
        params_.FreeColorMap();
        // The parameters take palette_ from index 0, so when first is nonzero their leading
        // entries are the 3-3-2 defaults.
        params_.ColorMapCount = std::min(length, PaletteSize);
        for (int32_t i = 0; i < params_.ColorMapCount; ++i)
            params_.ColorMap.push_back(palette_[i].Colour);
        params_.TgaWriteGray = false;
    }

    // Two-byte entries expand as 5-5-5. Three and four bytes are copied as stored, the fourth
    // being alpha. Any other size gives a default pixel.
    static TTgaPixel MapEntry(const uint8_t* bytes, int32_t entryBytes)
    {
        if (entryBytes == 2)
            return {Expand555(LoadLe16(bytes))};
        if (entryBytes == 3 || entryBytes == 4)
            return {{bytes[0], bytes[1], bytes[2]}, entryBytes == 4 ? bytes[3] : uint8_t(255)};
        return {};
    }

    void SetImageParams()
    {
        params_.TgaCompressed = header_.RunLength();
        params_.Width = params_.StoredWidth = header_.Width();
        params_.Height = params_.StoredHeight = header_.Height();
        params_.DpiX = DefaultDpiX;
        params_.DpiY = DefaultDpiY;
        params_.ImageCount = 1;
        request_.ImageCount = 1;
        // Depth 16 is reported as three 5-bit samples; depth 32 falls to the default of four 8-bit
        // samples.
        switch (header_.Depth()) {
        case 1: params_.BitsPerSample = 1, params_.SamplesPerPixel = 1; break;
        case 8: params_.BitsPerSample = 8, params_.SamplesPerPixel = 1; break;
        case 16: params_.BitsPerSample = 5, params_.SamplesPerPixel = 3; break;
        case 24: params_.BitsPerSample = 8, params_.SamplesPerPixel = 3; break;
        default: params_.BitsPerSample = 8, params_.SamplesPerPixel = 4; break;
        }
    }

    bool AllocateImage()
    {
        const int32_t width = header_.Width();
        const int32_t height = header_.Height();
        TQkBitmap& bitmap = request_.Bitmap;
        // A run of up to 128 pixels takes one byte more than a pixel.
        const int64_t pixelBytes = (header_.Depth() + 7) / 8;
        // Depth 1 packs eight pixels into a byte, so width 10 needs 2 bytes a row.
        const int64_t rowBytes = header_.Depth() == 1 ? (width + 7) / 8 : int64_t(width) * pixelBytes;
        // The most decoded bytes that one encoded byte can give, since a run packet of 1 + p bytes
        // yields 128 pixels of p bytes. For p = 3 this is 387 / 4 = 96; for p = 1 it is 129 / 2 =
        // 64.
        const int64_t runExpansion = (128 * pixelBytes + pixelBytes) / (1 + pixelBytes);
        // Left counts the bytes after the header, ID and map, the footer included. They are
        // weighed against rowBytes * height before the bitmap is allocated.
        if (!DataCanFill(source_.Left(), rowBytes * height, header_.RunLength() ? runExpansion : 1) ||
            !bitmap.Allocate(width, height, header_.Depth() == 1 ? qk1g : qk24RGB))
            return false;
        // Alpha comes from 32-bit pixels or from 32-bit map entries. With IgnoreAlpha no mask is
        // made, and StoreRow drops the alpha.
        const bool alpha = header_.Depth() == 32 || (header_.Mapped() && header_.EntrySize() == 32);
        if (alpha && !request_.IgnoreAlpha) {
            request_.AlphaMask = std::make_unique<TQkMask>();
            // Every row of a load that is kept writes its alpha, so the plane is not filled first.
            request_.AlphaMask->AllocateBits(width, height, 8);
            request_.AlphaMask->SetFull(false);
        }
        return true;
    }

    void ReadRows()
    {
        const int32_t width = header_.Width();
        const int32_t height = header_.Height();
        // Rows are stored bottom-up unless bit 0x20 is set: with height 4, done 0 writes y 3.
        const bool topDown = header_.Descriptor() & TopToBottom;
        const bool mirrored = header_.Descriptor() & RightToLeft;
        std::vector<TTgaPixel> row(size_t(width), TTgaPixel{});
        std::vector<uint8_t> packed(size_t(width + 7) / 8);
        TQkRowProgress progress(progress_, height);
        // A short read is checked only after the row is stored. The last row therefore stays,
        // zero-filled where the data ran out, and the loop ends.
        for (int32_t done = 0; done < height && !IsAborting(progress_); ++done) {
            const int32_t y = topDown ? done : height - 1 - done;
            if (header_.Depth() == 1) {
                source_.Read(packed.data(), int64_t(packed.size()));
                StoreBilevelRow(packed, mirrored, y);
            } else {
                DecodeRow(row);
                if (mirrored)
                    std::reverse(row.begin(), row.end());
                StoreRow(row, y);
            }
            progress.Report(done + 1);
            if (source_.Short())
                SetAborting(progress_);
        }
    }

    // Bits run from the high bit of each byte. When mirrored, output x takes source bit width - 1
    // - x. Example: with width 10, x 0 reads bit 9, found in packed[1] under mask 0x40.
    void StoreBilevelRow(const std::vector<uint8_t>& packed, bool mirrored, int32_t y)
    {
        const int32_t width = header_.Width();
        uint8_t* out = request_.Bitmap.GetScanline(y);
        // Clearing first is needed, because the loop below only ever sets bits.
        std::fill_n(out, packed.size(), 0);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t from = mirrored ? width - 1 - x : x;
            if (packed[from >> 3] & (0x80 >> (from & 7)))
                out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
    }

    void StoreRow(const std::vector<TTgaPixel>& row, int32_t y)
    {
        auto* out = reinterpret_cast<TRGBPixel*>(request_.Bitmap.GetScanline(y));
        uint8_t* alpha = request_.AlphaMask ? request_.AlphaMask->GetScanline(y) : nullptr;
        for (size_t x = 0; x < row.size(); ++x) {
            out[x] = row[x].Colour;
            if (alpha)
                alpha[x] = row[x].Alpha;
        }
    }

    // Depth 32 takes the default branch; depth 1 never reaches here and depth 4 is refused
    // earlier. Depth 16 gives opaque pixels whatever bit 15 holds.
    TTgaPixel ReadPixel()
    {
        std::array<uint8_t, 4> bytes{};
        switch (header_.Depth()) {
        case 8: {
            const TTgaPixel& entry = palette_[source_.Byte()];
            // Map alpha applies only with 32-bit entries; otherwise the pixel gets 255.
            return {entry.Colour, paletteAlpha_ ? entry.Alpha : uint8_t(255)};
        }
        case 16: source_.Read(bytes.data(), 2); return {Expand555(LoadLe16(bytes.data()))};
        case 24: source_.Read(bytes.data(), 3); return {{bytes[0], bytes[1], bytes[2]}};
        default: source_.Read(bytes.data(), 4); return {{bytes[0], bytes[1], bytes[2]}, bytes[3]};
        }
    }

    // Run-length packets may go on into the next row.
    void DecodeRow(std::vector<TTgaPixel>& row)
    {
        for (TTgaPixel& pixel : row) {
            if (!header_.RunLength()) {
                pixel = ReadPixel();
                continue;
            }
            // A packet byte holds the run flag in bit 7 and the count minus one in bits 0-6.
            // Example: 0x83 repeats one pixel 4 times, and 0x02 reads 3 literal pixels.
            if (pending_ == 0) {
                const uint8_t packet = source_.Byte();
                pending_ = (packet & 0x7F) + 1;
                run_ = packet & 0x80;
                // A run's pixel is read once, right after its header, and then copied.
                if (run_)
                    runPixel_ = ReadPixel();
            }
            pixel = run_ ? runPixel_ : ReadPixel();
            --pending_;
        }
    }

    // An alpha channel that is 0 everywhere means the writer did not set
    // it, so the image loads opaque.
    void KeepUsefulMask()
    {
        if (!request_.AlphaMask)
            return;
        request_.AlphaMask->UpdateBounds();
        if (request_.AlphaMask->IsEmpty())
            request_.AlphaMask.reset();
    }

    TQkReadRequest& request_;
    TIOParamsVals& params_;
    TQkFilterProgress& progress_;
    TTgaByteSource source_;
    TTgaHeader header_;
    std::array<TTgaPixel, PaletteSize> palette_{};
    bool paletteAlpha_ = false;
    // The pixels left in the current packet. pending_, run_ and runPixel_ outlive a row, so a
    // packet that crosses rows continues.
    int32_t pending_ = 0;
    bool run_ = false;
    TTgaPixel runPixel_;
};

} // namespace
} // namespace Tga

// Checks only the header fields. The stream position is restored whether or not 18 bytes were
// there.
bool IsTgaStream(TStream& stream)
{
    const int64_t start = stream.Position();
    std::array<uint8_t, Tga::HeaderSize> bytes{};
    const bool complete = stream.Read(bytes.data(), Tga::HeaderSize) == Tga::HeaderSize;
    stream.SetPosition(start);
    namespace Header = Tga::Header;
    const int32_t mapType = bytes[Header::ColorMapType];
    // A map type above 1 and a zero side are refused here; Decodable rejects more later, such as
    // depth 4 or 1-bit runs.
    return complete && Tga::IsKnownType(bytes[Header::ImageType]) && Tga::IsKnownDepth(bytes[Header::Depth]) &&
        mapType <= 1 && LoadLe16(&bytes[Header::Width]) != 0 && LoadLe16(&bytes[Header::Height]) != 0;
}

void ReadTargaImage(TQkReadRequest& request)
{
    // The reader holds an 8192-byte buffer and a 256-entry palette; make_unique places them on the
    // heap rather than the stack.
    auto reader = std::make_unique<Tga::TTgaReader>(request);
    reader->Run();
}
