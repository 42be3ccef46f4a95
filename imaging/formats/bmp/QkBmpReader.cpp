/*
 * Reads a bitmap file's headers into a TQkBmpHeader and the image parameters, then hands the
 * pixels to ReadBmpPixels. After the optional 14-byte file header, the header size is peeked, so
 * the 12-byte core reader or the longer info reader can start at that field. The info reader takes
 * the palette before the channel masks, since masks not held in the header follow the palette.
 * Sizes are checked before any parameter is set, and each failure sets Aborting through the
 * progress.
 */
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkBits.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/bmp/QkBmp.h"
#include "imaging/formats/bmp/QkBmpBytes.h"
#include "imaging/formats/bmp/QkBmpHeader.h"
#include "imaging/formats/bmp/QkBmpRows.h"
#include "platform/core/ByteReader.h"

namespace {

constexpr uint32_t CoreHeaderSize = 12;
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t Os2HeaderSize = 64;
// The Windows headers from 52 bytes on hold the bit-field masks at offset
// 40, the ones from 56 bytes the alpha mask after them.
constexpr uint32_t MasksInHeaderSize = 52;
constexpr uint32_t AlphaMaskInHeaderSize = 56;

// False when the stream does not start with "BM".
bool ReadFileHeader(TStream& stream, bool noFileHeader, TQkBmpHeader& header)
{
    // Without a file header PixelOffset stays 0, so the pixels are read from wherever the headers
    // end, and the stream's size is taken as the file size.
    if (noFileHeader) {
        header.FileSize = stream.Size();
        return true;
    }
    uint8_t bytes[BmpFileHeaderSize];
    ReadZeroFilled(stream, bytes, BmpFileHeaderSize);
    header.FileSize = LoadLe32(bytes + 2);
    header.PixelOffset = LoadLe32(bytes + 10);
    return bytes[0] == 'B' && bytes[1] == 'M';
}

void ReadCoreHeader(TStream& stream, TIOParamsVals& params, TQkBmpHeader& header)
{
    uint8_t bytes[CoreHeaderSize];
    ReadZeroFilled(stream, bytes, CoreHeaderSize);
    params.BmpVersion = 2;
    // Core fields are 16-bit: width at 4, height at 6, bit count at 10. There is no resolution, so
    // the defaults are set, and the palette has 1 << BitCount entries of 3 bytes, e.g. 16 entries
    // and 48 bytes for 4 bits.
    header.Width = LoadLe16(bytes + 4);
    header.Height = LoadLe16(bytes + 6);
    header.BitCount = LoadLe16(bytes + 10);
    params.SetDpiX(DefaultDpiX);
    params.SetDpiY(DefaultDpiY);
    if (header.BitCount >= 1 && header.BitCount <= 8)
        ReadPaletteEntries(stream, params, 1 << header.BitCount, 3);
}

uint8_t VersionOfHeaderSize(uint32_t size)
{
    // 64 gives version 3 and 40 version 1; every other size, the longer Windows headers included,
    // gives 0.
    if (size == Os2HeaderSize)
        return 3;
    return size == InfoHeaderSize ? 1 : 0;
}

// The masks of 16- and 32-bit pixels: the standard ones without bit
// fields, else those in the longer headers or after the palette.
void ReadMasks(TStream& stream, const uint8_t* block, TQkBmpHeader& header)
{
    const bool inHeader = header.HeaderSize >= MasksInHeaderSize && header.HeaderSize != Os2HeaderSize;
    // Without bit fields, 16-bit pixels get 5 bits a channel (e.g. red under 0x7C00) and other
    // depths 8 bits. Alpha starts at the top byte and keeps it when the masks follow the palette.
    uint32_t masks[4] = {0, 0, 0, 0xFF000000};
    if (header.Compression != BmpBitFields) {
        if (header.BitCount == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000;
            masks[1] = 0xFF00;
            masks[2] = 0xFF;
        }
    } else if (inHeader) {
        for (int i = 0; i < 3; ++i)
            masks[i] = LoadLe32(block + 40 + 4 * i);
        if (header.HeaderSize >= AlphaMaskInHeaderSize)
            masks[3] = LoadLe32(block + 52);
    } else {
        uint8_t bytes[12];
        ReadZeroFilled(stream, bytes, 12);
        for (int i = 0; i < 3; ++i)
            masks[i] = LoadLe32(bytes + 4 * i);
    }
    // Alpha never shares bits with a colour.
    masks[3] &= ~(masks[0] | masks[1] | masks[2]);
    for (int i = 0; i < 4; ++i)
        header.Channels[size_t(i)] = TQkBmpChannel(masks[i]);
}

void ReadInfoHeader(TStream& stream, TIOParamsVals& params, TQkBmpHeader& header)
{
    uint8_t block[Os2HeaderSize];
    const int64_t blockSize = std::min<int64_t>(Os2HeaderSize, header.HeaderSize);
    // The zeroed block leaves every field past a short header's size at 0, e.g. the resolution of
    // a 20-byte header, which then gets the default DPI.
    std::memset(block, 0, sizeof block);
    ReadZeroFilled(stream, block, blockSize);
    if (header.HeaderSize > Os2HeaderSize)
        stream.Seek(int64_t(header.HeaderSize) - Os2HeaderSize, soCurrent);
    params.BmpVersion = VersionOfHeaderSize(header.HeaderSize);
    header.Width = int32_t(LoadLe32(block + 4));
    const int32_t height = int32_t(LoadLe32(block + 8));
    header.TopDown = height < 0;
    // A negative height marks top-down rows; negating in 64 bits turns INT_MIN into 2147483648,
    // which SoundSize then refuses.
    header.Height = header.TopDown ? -int64_t(height) : height;
    header.BitCount = LoadLe16(block + 14);
    header.Compression = LoadLe32(block + 16);
    header.ImageSize = LoadLe32(block + 20);
    params.SetDpiX(DpiOfPixelsPerMetre(int32_t(LoadLe32(block + 24)), DefaultDpiX));
    params.SetDpiY(DpiOfPixelsPerMetre(int32_t(LoadLe32(block + 28)), DefaultDpiY));
    // The palette comes before ReadMasks, which reads masks kept outside the header from just
    // after it.
    const int32_t count = BmpPaletteCount(LoadLe32(block + 32), header.BitCount);
    if (count > 0)
        ReadPaletteEntries(stream, params, count, 4);
    ReadMasks(stream, block, header);
}

void SetBmpSampleLayout(TIOParamsVals& params, int32_t bitCount)
{
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
        params.BitsPerSample = bitCount;
        params.SamplesPerPixel = 1;
        break;
    case 16:
        params.BitsPerSample = 5;
        params.SamplesPerPixel = 3;
        break;
    case 24:
    case 32:
        params.BitsPerSample = 8;
        params.SamplesPerPixel = bitCount / 8;
        break;
    default: break;
    }
}

bool SupportedEncoding(const TQkBmpHeader& header)
{
    switch (header.BitCount) {
    case 1:
    case 24: return header.Compression == BmpRgb;
    case 4: return header.Compression == BmpRgb || header.Compression == BmpRle4;
    case 8: return header.Compression == BmpRgb || header.Compression == BmpRle8;
    case 16:
    case 32: return header.Compression == BmpRgb || header.Compression == BmpBitFields;
    default: return false;
    }
}

void SetImageParams(TIOParamsVals& params, const TQkBmpHeader& header)
{
    params.Width = params.StoredWidth = int32_t(header.Width);
    params.Height = params.StoredHeight = int32_t(header.Height);
    params.SetImageCount(1);
    // Bit fields report as uncompressed and both run-length codings as 1, while an unknown
    // compression leaves BmpCompression unchanged.
    if (header.Compression == BmpRgb || header.Compression == BmpBitFields)
        params.BmpCompression = 0;
    else if (header.Compression == BmpRle8 || header.Compression == BmpRle4)
        params.BmpCompression = 1;
    SetBmpSampleLayout(params, header.BitCount);
}

// The header's sizes as the reader can take them: no negative width, rows
// of a length that fits, and within the decode limit.
bool SoundSize(const TQkBmpHeader& header)
{
    // Zero sides pass, since the reader returns before allocating them. A width of 2147483647 at
    // 32 bits is refused, its row of 8589934588 bytes being past INT_MAX.
    if (header.Width < 0 || header.Height > INT_MAX)
        return false;
    if (header.Width == 0 || header.Height == 0)
        return true;
    return WithinDecodeLimit(header.Width, header.Height) && header.RowLength() <= INT_MAX;
}

// Bytes of run-length data: what the budget leaves after the headers, else
// the header's image size; never more than the stream holds.
int64_t CompressedLength(TStream& stream, const TQkBmpHeader& header, int64_t budget)
{
    const int64_t position = stream.Position();
    // With a budget, this is what remains of it past the bytes read since Start: a budget of 5000
    // with 1078 bytes read leaves 3922. Without one, it is the header's ImageSize. Either is then
    // held between 0 and the bytes left in the stream.
    const int64_t length = budget > 0 ? budget - (position - header.Start) : int64_t(header.ImageSize);
    return std::clamp<int64_t>(length, 0, std::max<int64_t>(0, stream.Size() - position));
}

// Every row as the file stores it uncoded.
int64_t RowBytes(const TQkBmpHeader& header) { return int64_t(header.RowLength()) * header.Height; }

// A run of two bytes gives up to 255 pixels.
int64_t Expansion(const TQkBmpHeader& header)
{
    // This is the growth factor DataCanFill is given: 128 for run-length data, 1 for stored rows.
    return header.Compression == BmpRle8 || header.Compression == BmpRle4 ? 128 : 1;
}

// A one-bit image of two colours other than black and white is read
// through its palette, as the deeper indexed images are.
TQkPixelFormat PixelFormatOf(const TQkBmpHeader& header, const TIOParamsVals& params)
{
    // A 1-bit image whose two colours are not black and white becomes qk8p under
    // NativePixelFormat, else qk24RGB; 16-, 24- and 32-bit images are always qk24RGB.
    const bool bilevel = BilevelPaletteOf(params.ColorMap) != TBmpBilevelPalette::Colours;
    if (header.BitCount == 1 && bilevel)
        return qk1g;
    if (params.NativePixelFormat && (header.BitCount == 1 || header.BitCount == 4 || header.BitCount == 8))
        return qk8p;
    return qk24RGB;
}

} // namespace

// A zero mask gets Shift 0 and Bits 8, so Expand yields 0 for it; otherwise Shift is the mask's
// trailing zero count, e.g. 10 for 0x7C00.
TQkBmpChannel::TQkBmpChannel(uint32_t mask)
    : Mask(mask), Shift(mask != 0 ? std::countr_zero(mask) : 0), Bits(mask != 0 ? CountMaskBits(mask >> Shift) : 8)
{}

void ReadBmpImage(TQkReadRequest& request, bool noFileHeader)
{
    TStream& stream = request.Stream;
    TIOParamsVals& params = request.Params;
    TQkBmpHeader header;
    header.Start = stream.Position();
    if (!ReadFileHeader(stream, noFileHeader || params.HeaderlessStream, header)) {
        SetAborting(request.Progress);
        return;
    }
    const int64_t budget = header.FileSize != 0 && request.ByteBudget <= 0 ? header.FileSize : request.ByteBudget;
    uint8_t sizeBytes[4];
    ReadZeroFilled(stream, sizeBytes, 4);
    stream.Seek(-4, soCurrent);
    header.HeaderSize = LoadLe32(sizeBytes);
    // Emptying ColorMap first means only this file's entries are in it. With no palette read it
    // stays empty, which BilevelPaletteOf reads as black then white.
    params.FreeColorMap();
    if (header.HeaderSize == CoreHeaderSize)
        ReadCoreHeader(stream, params, header);
    else
        ReadInfoHeader(stream, params, header);
    if (!SoundSize(header)) {
        SetAborting(request.Progress);
        return;
    }
    SetImageParams(params, header);
    // A PixelOffset of 0 leaves the stream where the headers, palette and masks ended.
    if (header.PixelOffset != 0)
        stream.SetPosition(header.Start + header.PixelOffset);
    if (request.ParamsOnly || header.Width == 0 || header.Height == 0)
        return;
    const TQkPixelFormat format = PixelFormatOf(header, params);
    // Pixels that run-length codes pass over stay 0.
    if (!SupportedEncoding(header) || !DataCanFill(BytesLeft(stream), RowBytes(header), Expansion(header)) ||
        !request.Bitmap.Allocate(int32_t(header.Width), int32_t(header.Height), format)) {
        SetAborting(request.Progress);
        return;
    }
    ReadBmpPixels(request, header, format, CompressedLength(stream, header, budget));
}
