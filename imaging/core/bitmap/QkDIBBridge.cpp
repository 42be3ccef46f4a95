/*
 * Moves images between TQkBitmap and packed Windows DIBs, which hold a 40-byte BITMAPINFOHEADER,
 * then a colour table, then pixel rows. _CopyBitmaptoDIBEx writes a rectangle of a 1-bit, 8-bit or
 * 24-bit bitmap with its rows stored bottom-up, first converting a copy of any other format to
 * 24-bit. CopyDIBToBitmap checks the header and hands the bytes to TDIBDecoder. The decoder picks
 * a routine by compression and bit count and fills the bitmap as qk1g or qk24RGB; layouts it does
 * not handle leave the bitmap as it was.
 */
#include "imaging/core/bitmap/QkDIBBridge.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/bitmap/QkBits.h"
#include "imaging/core/support/QkDebugLog.h"
#include "imaging/core/transitions/QkVideoFrames.h"
#include "platform/core/ByteReader.h"

namespace {

constexpr int64_t InfoHeaderSize = 40;
// Three 32-bit channel masks that follow the header when the compression field is 3.
constexpr int64_t MaskBytes = 12;
// Inches per metre, so 96 dpi is stored as 3779 pixels per metre after truncation.
constexpr double PixelsPerMetrePerDpi = 39.3700787;

// ---- Writing ----

int32_t DIBBitCount(TQkPixelFormat format)
{
    switch (format) {
    case qk1g: return 1;
    case qk8p:
    case qk8g: return 8;
    default: return 24;
    }
}

int64_t ColourTableBytes(TQkPixelFormat format)
{
    switch (format) {
    // Two 4-byte entries for 1-bit images and 256 for 8-bit ones; 24-bit DIBs have no table.
    case qk1g: return 8;
    case qk8p:
    case qk8g: return 1024;
    default: return 0;
    }
}

void WriteInfoHeader(uint8_t* header, int32_t width, int32_t height, int32_t bitCount, int32_t dpiX, int32_t dpiY)
{
    // The compression, image-size and colour-count fields keep the zeros of the zero-filled block,
    // meaning uncompressed data and a full table. The positive height declares bottom-up rows, the
    // order in which WriteRow is called.
    StoreLe32(header, InfoHeaderSize);
    StoreLe32(header + 4, static_cast<uint32_t>(width));
    StoreLe32(header + 8, static_cast<uint32_t>(height));
    StoreLe16(header + 12, 1);
    StoreLe16(header + 14, static_cast<uint16_t>(bitCount));
    StoreLe32(header + 24, static_cast<uint32_t>(static_cast<int32_t>(dpiX * PixelsPerMetrePerDpi)));
    StoreLe32(header + 28, static_cast<uint32_t>(static_cast<int32_t>(dpiY * PixelsPerMetrePerDpi)));
}

// Palette entries beyond the bitmap's palette stay zero.
void WriteColourTable(uint8_t* table, TQkBitmap& bitmap)
{
    switch (bitmap.GetPixelFormat()) {
    // Entry 0 stays zero (black) and entry 1 becomes white, so qk1g's 1 bits read as white.
    case qk1g: std::fill_n(table + 4, 4, uint8_t(0xFF)); break;
    case qk8g:
        for (int32_t i = 0; i < 256; ++i)
            std::fill_n(table + 4 * i, 3, static_cast<uint8_t>(i));
        break;
    case qk8p:
        for (int32_t i = 0; i < std::min(bitmap.GetPaletteLength(), 256); ++i) {
            TRGBPixel colour;
            bitmap.GetPaletteColor(i, colour);
            // DIB entries run blue, green, red, reserved; the reserved byte stays zero.
            table[4 * i] = colour.b, table[4 * i + 1] = colour.g, table[4 * i + 2] = colour.r;
        }
        break;
    default: break;
    }
}

void WriteRow(uint8_t* destination, TQkBitmap& bitmap, int32_t y, int32_t x1, int32_t width)
{
    const uint8_t* row = bitmap.GetScanline(y);
    switch (bitmap.GetPixelFormat()) {
    // Bit x1 of the source row becomes bit 0 of the DIB row, which realigns a rectangle that
    // starts mid-byte; reads stop at the row length.
    case qk1g: CopyBitRun(destination, row, 0, x1, width, bitmap.GetRowLen()); break;
    case qk8p:
    case qk8g: std::memcpy(destination, row + x1, size_t(width)); break;
    default: std::memcpy(destination, row + 3 * int64_t(x1), 3 * size_t(width)); break;
    }
}

std::unique_ptr<TQkGlobalMemory> Allocate(int64_t size)
{
    try {
        auto block = std::make_unique<TQkGlobalMemory>();
        // resize zero-fills, which supplies the header fields, table entries and row padding that
        // are never written; a failed allocation gives null instead of throwing.
        block->Bytes.resize(size_t(size));
        return block;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// ---- Reading ----

struct TInfoHeader {
    uint32_t Size;
    int32_t Width;
    int32_t Height;
    uint16_t BitCount;
    uint32_t Compression;
    uint32_t ColoursUsed;
};

TInfoHeader ReadInfoHeader(const uint8_t* dib)
{
    // The caller has checked that 40 bytes exist; offsets 18 to 31 are not read.
    return {LoadLe32(dib),
            static_cast<int32_t>(LoadLe32(dib + 4)),
            static_cast<int32_t>(LoadLe32(dib + 8)),
            LoadLe16(dib + 14),
            LoadLe32(dib + 16),
            LoadLe32(dib + 32)};
}

// Where the pixel data lie and how many bytes they span.
struct TPixelData {
    const uint8_t* Start;
    int64_t Length;
};

// The bytes that follow `offset` in the DIB; empty when the offset is past it.
TPixelData After(const uint8_t* dib, int64_t length, int64_t offset)
{
    // An offset equal to the length gives a zero-length span, which Fits rejects because the
    // height is positive.
    if (offset > length)
        return {nullptr, 0};
    return {dib + offset, length - offset};
}

// Right shift for positive amounts, left shift for negative ones.
uint32_t Shift(uint32_t value, int32_t amount)
{
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such amounts give 0.
    if (amount >= 32 || amount <= -32)
        return 0;
    return amount >= 0 ? value >> amount : value << -amount;
}

class TDIBDecoder {
public:
    // height_ is the magnitude of the signed height, and stride_ is the row size padded to 4
    // bytes: 10 pixels at 24 bits give (240 + 31) / 32 * 4 = 32 bytes.
    TDIBDecoder(const uint8_t* dib, int64_t length, const TInfoHeader& header, TPixelData bits)
        : dib_(dib), length_(length), header_(header), bits_(bits), width_(header.Width),
          height_(header.Height < 0 ? -int64_t(header.Height) : header.Height),
          stride_((int64_t(header.BitCount) * header.Width + 31) / 32 * 4)
    {}

    void Decode(TQkBitmap& bitmap)
    {
        // Compression codes above 3 go to the video-frame unpacker, whatever the bit count.
        if (header_.Compression > 3) {
            DecodeFrame(bitmap);
            return;
        }
        // Run-length data are not read as rows.
        if (header_.Compression == 1 || header_.Compression == 2)
            return;
        // Other bit counts, and 24-bit data with a compression other than 0, leave the bitmap as
        // it was.
        switch (header_.BitCount) {
        case 1: DecodeBilevel(bitmap); break;
        case 4:
        case 8: DecodeIndexed(bitmap); break;
        case 16: DecodeWords(bitmap); break;
        case 24:
            if (header_.Compression == 0)
                DecodeRows(bitmap, OwnOrGiven(header_.Size), 3);
            break;
        case 32:
            if (header_.Compression == 0 || header_.Compression == 3)
                DecodeRows(bitmap, OwnOrGiven(header_.Size + (header_.Compression == 3 ? MaskBytes : 0)), 4);
            break;
        default: break;
        }
    }

private:
    TPixelData OwnOrGiven(int64_t offset) const
    {
        // A separately supplied pixel buffer is used when there is one; otherwise the pixels are
        // taken from the DIB at `offset`.
        return bits_.Start != nullptr ? bits_ : After(dib_, length_, offset);
    }

    bool Fits(const TPixelData& data) const
    {
        // Dividing the length instead of multiplying height by stride keeps the test free of
        // overflow: with a stride of 32 and 100 bytes, at most 3 rows fit.
        return data.Start != nullptr && stride_ > 0 && height_ <= data.Length / stride_;
    }

    // DIB row k of positive-height DIBs is image row height - 1 - k.
    int32_t ImageRow(int64_t k) const { return static_cast<int32_t>(header_.Height > 0 ? height_ - 1 - k : k); }

    bool Allocate(TQkBitmap& bitmap, TQkPixelFormat format) const
    {
        return bitmap.Allocate(width_, static_cast<int32_t>(height_), format);
    }

    void DecodeBilevel(TQkBitmap& bitmap)
    {
        // A colours-used count of 0 means two entries, so the pixels start 8 bytes after the
        // header.
        const int64_t table = 4 * int64_t(header_.ColoursUsed != 0 ? header_.ColoursUsed : 2);
        const TPixelData data = After(dib_, length_, header_.Size + table);
        if (!Fits(data) || !Allocate(bitmap, qk1g))
            return;
        // Only the bytes that hold pixels are copied: 10 pixels need 2 bytes of the 4-byte stride.
        const size_t used = size_t(width_ + 7) / 8;
        // The table entries are compared only when the table holds at least two of them; 0xFF then
        // inverts every copied bit.
        const uint8_t flip = table >= 8 && WhiteFirst(dib_ + header_.Size) ? 0xFF : 0x00;
        for (int64_t k = 0; k < height_; ++k) {
            const uint8_t* source = data.Start + stride_ * k;
            uint8_t* row = bitmap.GetScanline(ImageRow(k));
            for (size_t i = 0; i < used; ++i)
                row[i] = source[i] ^ flip;
        }
    }

    // Bits index the colour table: with the lighter colour first (as some
    // writers order it) a set bit is the dark one, and qk1g's 1 is white.
    static bool WhiteFirst(const uint8_t* table)
    {
        // Compares blue + green + red of the first two entries: white then black gives 765 > 0, so
        // the bits are inverted.
        return table[0] + table[1] + table[2] > table[4] + table[5] + table[6];
    }

    // Indices beyond the table give black.
    void DecodeIndexed(TQkBitmap& bitmap)
    {
        const int64_t defaultEntries = header_.BitCount == 4 ? 16 : 256;
        const int64_t entries = header_.ColoursUsed != 0 ? header_.ColoursUsed : defaultEntries;
        const uint8_t* table = dib_ + header_.Size;
        const TPixelData data = After(dib_, length_, header_.Size + 4 * entries);
        if (!Fits(data) || !Allocate(bitmap, qk24RGB))
            return;
        for (int64_t k = 0; k < height_; ++k) {
            const uint8_t* source = data.Start + stride_ * k;
            uint8_t* row = bitmap.GetScanline(ImageRow(k));
            for (int32_t x = 0; x < width_; ++x) {
                const int32_t index =
                    header_.BitCount == 8 ? source[x] : (x % 2 == 0 ? source[x / 2] >> 4 : source[x / 2] & 0xF);
                if (index < entries)
                    std::memcpy(row + 3 * x, table + 4 * index, 3);
            }
        }
    }

    void DecodeWords(TQkBitmap& bitmap)
    {
        // Without bit fields, 16-bit pixels are read as 5-5-5 with red highest.
        uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
        int64_t dataOffset = header_.Size;
        if (header_.Compression == 3) {
            // The masks must lie inside the DIB before they are read.
            if (int64_t(header_.Size) + MaskBytes > length_)
                return;
            for (int c = 0; c < 3; ++c)
                masks[c] = LoadLe32(dib_ + header_.Size + 4 * c);
            dataOffset += MaskBytes;
        }
        const TPixelData data = OwnOrGiven(dataOffset);
        if (!Fits(data) || !Allocate(bitmap, qk24RGB))
            return;
        const int32_t red = CountMaskBits(masks[0]);
        const int32_t green = CountMaskBits(masks[1]);
        const int32_t blue = CountMaskBits(masks[2]);
        for (int64_t k = 0; k < height_; ++k) {
            const uint8_t* source = data.Start + stride_ * k;
            uint8_t* row = bitmap.GetScanline(ImageRow(k));
            for (int32_t x = 0; x < width_; ++x) {
                const uint32_t pixel = LoadLe16(source + 2 * x);
                // Each masked channel is shifted so that its top bit lands on bit 7, which assumes
                // red above green above blue. With 5-6-5 masks red shifts right by 8 (0xF800
                // becomes 0xF8), green right by 3 and blue left by 3, so the low bits of each byte
                // are 0.
                row[3 * x + 2] = static_cast<uint8_t>(Shift(pixel & masks[0], red + green + blue - 8));
                row[3 * x + 1] = static_cast<uint8_t>(Shift(pixel & masks[1], green + blue - 8));
                row[3 * x] = static_cast<uint8_t>(Shift((pixel & 0xFF) & masks[2], blue - 8));
            }
        }
    }

    // 24- and 32-bit pixels: their first three bytes are blue, green, red.
    void DecodeRows(TQkBitmap& bitmap, const TPixelData& data, int32_t bytesPerPixel)
    {
        if (!Fits(data) || !Allocate(bitmap, qk24RGB))
            return;
        for (int64_t k = 0; k < height_; ++k) {
            const uint8_t* source = data.Start + stride_ * k;
            uint8_t* row = bitmap.GetScanline(ImageRow(k));
            for (int32_t x = 0; x < width_; ++x)
                std::memcpy(row + 3 * x, source + bytesPerPixel * x, 3);
        }
    }

    void DecodeFrame(TQkBitmap& bitmap)
    {
        const TPixelData data = OwnOrGiven(header_.Size);
        // A negative size from VideoFrameBytes, or a frame longer than the data, leaves the bitmap
        // as it was.
        const int64_t needed = VideoFrameBytes(header_.Compression, width_, height_);
        if (data.Start == nullptr || needed < 0 || needed > data.Length || !Allocate(bitmap, qk24RGB))
            return;
        UnpackVideoFrame(header_.Compression, data.Start, data.Length, header_.Height > 0, bitmap);
    }

    const uint8_t* dib_;
    int64_t length_;
    TInfoHeader header_;
    TPixelData bits_;
    int32_t width_;
    int64_t height_;
    int64_t stride_;
};

} // namespace

std::unique_ptr<TQkGlobalMemory> _CopyBitmaptoDIBEx(TQkBitmap& bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                                    int32_t dpiX, int32_t dpiY)
{
    AppendDebugLog("_CopyBitmaptoDIBEx: begin");
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    // Other formats go through a 24-bit copy; the recursive call then takes the supported path, so
    // the recursion goes only one level deep.
    if (format != qk1g && format != qk8p && format != qk8g && format != qk24RGB) {
        AppendDebugLog("_CopyBitmaptoDIBEx: not supported pixel format, converting to 24bit and recurse");
        TQkBitmap copy;
        copy.Assign(&bitmap);
        // A copy that comes out empty from a non-empty bitmap means Assign did not complete.
        if (copy.IsEmpty() != bitmap.IsEmpty() || !copy.SetPixelFormat(qk24RGB))
            return nullptr;
        return _CopyBitmaptoDIBEx(copy, x1, y1, x2, y2, dpiX, dpiY);
    }
    // A 0 for x2 or y2 means the full width or height; the rectangle excludes x2 and y2.
    if (x2 == 0)
        x2 = bitmap.GetWidth();
    if (y2 == 0)
        y2 = bitmap.GetHeight();
    if (x1 < 0 || y1 < 0 || x2 <= x1 || y2 <= y1 || x2 > bitmap.GetWidth() || y2 > bitmap.GetHeight())
        return nullptr;
    const int32_t width = x2 - x1;
    const int32_t height = y2 - y1;
    const int32_t bitCount = DIBBitCount(format);
    const int64_t rowLength = CalcRowLength(width, bitCount, 32);
    const int64_t table = ColourTableBytes(format);
    // For a 10 x 2 24-bit rectangle: no table and rows of 32 bytes, so 0 + 40 + 4 + 64 = 108
    // bytes.
    const int64_t size = table + InfoHeaderSize + 4 + rowLength * height;
    AppendDebugLog("_CopyBitmaptoDIBEx: allocate " + std::to_string(size) + " bytes");
    auto block = Allocate(size);
    if (block == nullptr)
        return nullptr;
    uint8_t* header = block->Bytes.data();
    WriteInfoHeader(header, width, height, bitCount, dpiX, dpiY);
    if (format == qk1g)
        AppendDebugLog("_CopyBitmaptoDIBEx: qk1g");
    else if (format == qk24RGB)
        AppendDebugLog("_CopyBitmaptoDIBEx: qk24RGB");
    else
        AppendDebugLog("_CopyBitmaptoDIBEx: qk8g or qk8p");
    WriteColourTable(header + InfoHeaderSize, bitmap);
    uint8_t* rows = header + InfoHeaderSize + table;
    for (int32_t k = 0; k < height; ++k)
        WriteRow(rows + rowLength * k, bitmap, y2 - 1 - k, x1, width);
    return block;
}

int32_t CopyDIBToBitmap(const void* dib, int64_t length, TQkBitmap& bitmap, const void* bits, int64_t bitsLength)
{
    const auto* bytes = static_cast<const uint8_t*>(dib);
    if (bytes == nullptr || length < InfoHeaderSize)
        return 0;
    const TInfoHeader header = ReadInfoHeader(bytes);
    // INT32_MIN is excluded because its magnitude does not fit the int32 height that TDIBDecoder
    // allocates with.
    const bool sane = header.Size >= InfoHeaderSize && header.Size <= length && header.Width > 0 &&
        header.Height != 0 && header.Height != INT32_MIN;
    if (sane) {
        const TPixelData given{static_cast<const uint8_t*>(bits),
                               bits != nullptr ? std::max<int64_t>(bitsLength, 0) : 0};
        TDIBDecoder(bytes, length, header, given).Decode(bitmap);
    }
    // The header's bit count is returned whether or not any pixels were decoded, also when the
    // size, width or height checks fail.
    return header.BitCount;
}

int32_t CopyDIBToBitmap(const TQkGlobalMemory& dib, TQkBitmap& bitmap)
{
    // No separate buffer is passed, so the pixels come from the block after its header and table.
    return CopyDIBToBitmap(dib.Bytes.data(), static_cast<int64_t>(dib.Bytes.size()), bitmap);
}
