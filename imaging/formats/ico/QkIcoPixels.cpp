/*
 * Reads the body of an icon or cursor image that follows the directory. ReadIcoInfoHeader detects
 * a PNG stream or decodes the bitmap header. ReadIcoBody checks the size, reads the palette into
 * ColorMap and sets the size parameters; ReadPixelsAndMask then allocates the bitmap and an opaque
 * alpha mask and runs TIcoPixelReader. The reader stores the colour rows bottom row first, then
 * applies the AND rows, which clear mask bytes and paint hidden pixels with the background; 32-bit
 * images use their own alpha unless every alpha byte is 0.
 */
#include "imaging/formats/ico/QkIcoPixels.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/png/PngRowLayout.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkBits.h"
#include "imaging/core/bitmap/QkPixelBuffers.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/selection/QkMask.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkFormatErrors.h"
#include "imaging/formats/bmp/QkBmpBytes.h"
#include "imaging/formats/ico/QkIcoFormat.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

namespace {

bool IsWhite(const TRGBPixel& colour) { return colour.r == 255 && colour.g == 255 && colour.b == 255; }

// The colour rows and AND rows of one image, bottom row first in the file.
class TIcoPixelReader {
public:
    // The palette is params.ColorMap, which ReadIcoBody has filled before the pixels are read;
    // mask is null when alpha is ignored.
    TIcoPixelReader(TQkReadRequest& request, const TQkIcoLayout& layout, TQkMask* mask)
        : stream_(request.Stream), bitmap_(request.Bitmap), palette_(request.Params.ColorMap), layout_(layout),
          mask_(mask), xorLength_(IcoXorRowLength(layout.Width, layout.Bits)), andLength_(IcoAndRowLength(layout.Width))
    {}

    void Run()
    {
        // All colour rows come in one read.
        std::vector<uint8_t> colours(size_t(xorLength_ * layout_.Height));
        ReadZeroFilled(stream_, colours.data(), int64_t(colours.size()));
        bool allAlphaZero = true;
        for (int32_t k = 0; k < layout_.Height; ++k) {
            const uint8_t* row = colours.data() + size_t(k) * size_t(xorLength_);
            // k = 0 is the file's first row, the bottom one, so it lands at y = Height - 1.
            const int32_t y = layout_.Height - 1 - k;
            if (layout_.Bits == 32)
                allAlphaZero &= Store32(row, y);
            else
                StoreColours(row, y);
        }
        // A set bit of a bilevel bitmap means white, also under the AND rows.
        if (layout_.Format == qk1g && BilevelPaletteOf(palette_) == TBmpBilevelPalette::WhiteBlack)
            InvertBitmapBits(bitmap_);
        // 32-bit images take the AND rows only when their alpha says nothing.
        if (layout_.Bits == 32 && !allAlphaZero)
            return;
        // Without AND rows such a 32-bit image is opaque rather than invisible.
        if (!ApplyAndRows() && layout_.Bits == 32 && mask_)
            mask_->Fill(255);
    }

private:
    // Bilevel rows copy packed bits, no more than the bitmap row holds; 24-bit rows copy 3 bytes a
    // pixel and drop the file's padding; other depths expand their indexes through the palette.
    void StoreColours(const uint8_t* row, int32_t y)
    {
        uint8_t* line = bitmap_.GetScanline(y);
        if (layout_.Format == qk1g)
            std::memcpy(line, row, size_t(std::min<int64_t>(xorLength_, bitmap_.GetRowLen())));
        else if (layout_.Bits == 24)
            std::memcpy(line, row, size_t(layout_.Width) * 3);
        else
            ExpandIndexRow(row, layout_.Bits, layout_.Width, palette_, layout_.Format == qk8p, line);
    }

    // True when every alpha byte of the row is 0.
    bool Store32(const uint8_t* row, int32_t y)
    {
        uint8_t* line = bitmap_.GetScanline(y);
        uint8_t* alpha = mask_ ? mask_->GetScanline(y) : nullptr;
        bool allZero = true;
        for (int32_t x = 0; x < layout_.Width; ++x) {
            // The first three of each pixel's four bytes go to the bitmap as stored; the fourth
            // goes to the mask.
            std::memcpy(line + 3 * x, row + 4 * x, 3);
            allZero &= row[4 * x + 3] == 0;
            if (alpha != nullptr)
                alpha[x] = row[4 * x + 3];
        }
        return allZero;
    }

    // A set AND bit flags a transparent pixel. A stream too short for the
    // whole mask leaves it alone (false).
    bool ApplyAndRows()
    {
        const int64_t length = andLength_ * layout_.Height;
        // The mask is used whole or not at all: with fewer bytes left than all its rows, nothing
        // is read.
        if (stream_.Size() - stream_.Position() < length)
            return false;
        std::vector<uint8_t> bits(static_cast<size_t>(length));
        stream_.Read(bits.data(), length);
        for (int32_t k = 0; k < layout_.Height; ++k) {
            const uint8_t* row = bits.data() + size_t(k) * size_t(andLength_);
            const int32_t y = layout_.Height - 1 - k;
            // A clear bit in a 32-bit image, which gets here only when all its alpha was 0, makes
            // the pixel opaque.
            for (int32_t x = 0; x < layout_.Width; ++x)
                if (GetBitMSB(row, x))
                    MarkTransparent(x, y);
                else if (mask_ && layout_.Bits == 32)
                    mask_->GetScanline(y)[x] = 255;
        }
        return true;
    }

    // Hidden pixels are 0 in the mask; in qk24RGB images of 8 bits or fewer they take the
    // background colour, while 24- and 32-bit and qk8p pixels keep theirs.
    void MarkTransparent(int32_t x, int32_t y)
    {
        if (mask_)
            mask_->GetScanline(y)[x] = 0;
        uint8_t* line = bitmap_.GetScanline(y);
        switch (layout_.Format) {
        case qk1g:
            // Transparent pixels show the background: white on white, black
            // otherwise; screen-inverting pixels the opposite.
            SetBitMSB(line, x, GetBitMSB(line, x) != IsWhite(layout_.Background));
            break;
        case qk24RGB:
            if (layout_.Bits <= 8)
                std::memcpy(line + 3 * x, &layout_.Background, 3);
            break;
        default: break;
        }
    }

    TStream& stream_;
    TQkBitmap& bitmap_;
    const std::vector<TRGBPixel>& palette_;
    const TQkIcoLayout& layout_;
    TQkMask* mask_;
    int64_t xorLength_;
    int64_t andLength_;
};

// The bit counts the reader can store; any other aborts the read.
bool HasPixels(int32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

// A one-bit image whose palette is not black and white takes the indexed
// format.
TQkIcoLayout LayoutOfPalette(const TQkIcoLayout& layout, const TIOParamsVals& params)
{
    TQkIcoLayout read = layout;
    // ColorMap is the file's palette, read by ReadIcoBody before this.
    if (layout.Bits == 1 && BilevelPaletteOf(params.ColorMap) == TBmpBilevelPalette::Colours)
        read.Format = layout.IndexedFormat;
    return read;
}

bool AllocateBitmap(TQkReadRequest& request, const TQkIcoLayout& layout)
{
    TQkBitmap& bitmap = request.Bitmap;
    if (!bitmap.Allocate(layout.Width, layout.Height, layout.Format))
        return false;
    bitmap.Fill(0);
    if (layout.Format == qk8p) {
        const std::vector<TRGBPixel>& palette = request.Params.ColorMap;
        for (size_t i = 0; i < std::min<size_t>(palette.size(), 256); ++i)
            bitmap.SetPaletteColor(int32_t(i), palette[i]);
        // The palette count is 1 << Bits, 16 for 4 bits, whatever the file's palette held.
        bitmap.SetPaletteColors(1 << layout.Bits);
    }
    return true;
}

void ReadPixelsAndMask(TQkReadRequest& request, const TQkIcoLayout& layout)
{
    // A file cut short still loads while its colour rows can fill a real
    // part of the image, as a bitmap file does.
    const int64_t colourBytes = IcoXorRowLength(layout.Width, layout.Bits) * layout.Height;
    if (!HasPixels(layout.Bits) || !DataCanFill(BytesLeft(request.Stream), colourBytes) ||
        !AllocateBitmap(request, layout)) {
        SetAborting(request.Progress);
        return;
    }
    if (!request.IgnoreAlpha) {
        if (!request.AlphaMask)
            request.AlphaMask = std::make_unique<TQkMask>();
        request.AlphaMask->AllocateBits(layout.Width, layout.Height, 8);
        // The mask starts opaque; the reader clears hidden pixels, and UpdateFullFlag below sets
        // the flag from the result.
        request.AlphaMask->Fill(255);
        request.AlphaMask->SetFull(false);
    }
    TIcoPixelReader(request, layout, request.IgnoreAlpha ? nullptr : request.AlphaMask.get()).Run();
    if (request.IgnoreAlpha || !request.AlphaMask)
        return;
    request.AlphaMask->UpdateFullFlag();
    // Icons drop a mask left all opaque; cursors keep it.
    if (layout.DropOpaqueMask && request.AlphaMask->Full())
        request.AlphaMask.reset();
}

} // namespace

TQkIcoInfoHeader ReadIcoInfoHeader(TStream& stream)
{
    uint8_t bytes[IcoInfoHeaderSize];
    ReadZeroFilled(stream, bytes, IcoInfoHeaderSize);
    TQkIcoInfoHeader header;
    if (std::memcmp(bytes, PngSignature, sizeof PngSignature) == 0) {
        // Steps back so the PNG reader sees the stream from its signature.
        stream.Seek(-IcoInfoHeaderSize, soCurrent);
        header.Png = true;
        return header;
    }
    // Offsets follow the bitmap info header: width 4, height 8, bit count 14, resolution 24 and
    // 28, colours used 32.
    header.Width = int32_t(LoadLe32(bytes + 4));
    header.Height = int32_t(LoadLe32(bytes + 8));
    header.BitCount = LoadLe16(bytes + 14);
    header.PixelsPerMetreX = int32_t(LoadLe32(bytes + 24));
    header.PixelsPerMetreY = int32_t(LoadLe32(bytes + 28));
    header.ColoursUsed = LoadLe32(bytes + 32);
    return header;
}

int32_t IcoPaletteCount(const TQkIcoInfoHeader& header, int32_t bits)
{
    return bits <= 8 ? BmpPaletteCount(header.ColoursUsed, bits) : 0;
}

void ReadIcoPngImage(TQkReadRequest& request)
{
    const TQkFormatReader& png = FormatRow(ioPNG).Read;
    // Without a PNG reader in the format table the read throws rather than aborts.
    if (!png)
        throw FormatNotSupported(ioPNG, true);
    png(request);
}

void SetIcoImageCount(TQkReadRequest& request, int32_t count)
{
    request.ImageCount = count;
    request.Params.SetImageCount(count);
}

void SetIcoDpi(TIOParamsVals& params, const TQkIcoInfoHeader& header)
{
    params.SetDpiX(DpiOfPixelsPerMetre(header.PixelsPerMetreX, DefaultDpiX));
    params.SetDpiY(DpiOfPixelsPerMetre(header.PixelsPerMetreY, DefaultDpiY));
}

void ReadIcoBody(TQkReadRequest& request, const TQkIcoLayout& layout)
{
    TIOParamsVals& params = request.Params;
    // Checked before the palette read, so a bad size leaves the stream and the parameters
    // untouched.
    if (layout.Width <= 0 || layout.Height <= 0 || !WithinDecodeLimit(layout.Width, layout.Height)) {
        SetAborting(request.Progress);
        return;
    }
    // Freed first, so an image without palette keeps none from an earlier read.
    params.FreeColorMap();
    // Four bytes per palette entry.
    ReadPaletteEntries(request.Stream, params, layout.PaletteCount, 4);
    params.Width = params.StoredWidth = layout.Width;
    params.Height = params.StoredHeight = layout.Height;
    // A parameters-only read stops after the sizes and the palette.
    if (!request.ParamsOnly)
        ReadPixelsAndMask(request, LayoutOfPalette(layout, params));
}
