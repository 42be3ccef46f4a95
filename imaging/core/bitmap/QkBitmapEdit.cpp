// Pixel access, fills, canvas size changes and rectangle copies.

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/bitmap/QkDibbitmap.h"
#include "imaging/core/colour/QkColorReduction.h"
#include "imaging/core/colour/QkColorRoutines.h"

#include "platform/core/ByteReader.h"
#include "platform/gfx/Bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// One pixel of a fill colour in a format's memory layout.
struct TFillPixel {
    // The pixel's bytes in the order its rows hold them; eight bytes leave room for the widest
    // case, qkRGB48's six.
    std::array<uint8_t, 8> Bytes{};
    // The bytes a fill writes per pixel. This can be fewer than the format's bytes per pixel:
    // qk32RGB gets 3, so the fourth byte of each pixel is left as it is. Formats with no case here
    // keep 0.
    int32_t Size = 0;
    // True when the pixel is the format's top value; Fill copies it into FFull.
    bool White = false;
};

// The colour formats take the value as a TColor.
TFillPixel ColourFillPixel(TQkPixelFormat format, int64_t value)
{
    const TRGBPixel rgb = ColorToRGBPixel(static_cast<TColor>(value));
    TFillPixel pixel;
    pixel.White = rgb.r == 255 && rgb.g == 255 && rgb.b == 255;
    switch (format) {
    case qk24RGB:
    case qk32RGB:
        // Blue, green, red is the byte order of the 24- and 32-bit rows, as GetPixelRGB reads them
        // back.
        pixel.Bytes = {rgb.b, rgb.g, rgb.r};
        pixel.Size = 3;
        break;
    case qkCMYK: {
        // The colour goes through the packed RGB form, and the converted pixel's four bytes are
        // copied as they lie.
        const TCMYKPixel cmyk = RgbToCmyk(RGBPixelToPacked(rgb));
        std::memcpy(pixel.Bytes.data(), &cmyk, 4);
        pixel.Size = 4;
        break;
    }
    case qkRGB48:
        // Multiplying by 257 spreads 0..255 over 0..65535: 255 gives 65535 and 128 gives 32896.
        // The channels are stored little-endian in red, green, blue order, as SetPixel48 writes
        // them.
        StoreLe16(&pixel.Bytes[0], static_cast<uint16_t>(rgb.r * 257));
        StoreLe16(&pixel.Bytes[2], static_cast<uint16_t>(rgb.g * 257));
        StoreLe16(&pixel.Bytes[4], static_cast<uint16_t>(rgb.b * 257));
        pixel.Size = 6;
        break;
    case qkCIELab: {
        TCIELabPixel lab{};
        // Only the converted pixel's first three bytes are used.
        RgbToCieLab(lab, rgb);
        std::memcpy(pixel.Bytes.data(), &lab, 3);
        pixel.Size = 3;
        break;
    }
    // Formats without a case leave Size 0 and White false.
    default: break;
    }
    return pixel;
}

// The pixel a fill writes: the integer part of the value, but qk32f takes
// the value itself, since its grays lie between 0 and 1.
TFillPixel MakeFillPixel(TQkPixelFormat format, double value)
{
    // The fractional part is dropped, so 200.7 gives 200.
    const int64_t whole = Trunc(value);
    TFillPixel pixel;
    switch (format) {
    case qk8p:
    case qk8g:
        pixel.Bytes[0] = static_cast<uint8_t>(whole);
        pixel.Size = 1;
        pixel.White = whole == 255;
        return pixel;
    case qk16g:
        // The gray is stored little-endian, and only 65535 counts as white.
        StoreLe16(pixel.Bytes.data(), static_cast<uint16_t>(whole));
        pixel.Size = 2;
        pixel.White = whole == 65535;
        return pixel;
    case qk32f: {
        // The fractional value is kept: 0.5 is mid gray, and only exactly 1.0 counts as white.
        const auto f = static_cast<float>(value);
        std::memcpy(pixel.Bytes.data(), &f, 4);
        pixel.Size = 4;
        pixel.White = f == 1.0f;
        return pixel;
    }
    // For the colour formats the truncated value is read as a TColor.
    default: return ColourFillPixel(format, whole);
    }
}

// The rectangle CopyRectTo and MergeAlphaRectTo work on, clipped to both
// bitmaps; empty when nothing is left.
struct TCopyRect {
    // The clipped corners in each bitmap and the size left to copy; a Width or Height of 0 or less
    // means there is nothing to copy.
    int32_t SourceX, SourceY, DestinationX, DestinationY, Width, Height;
};

// A destination corner left of or above the bitmap moves the source corner right or down by the
// same amount and shortens the size. For example: a 100x50 source, an 80x40 destination, sx 10, sy
// 0, dx -5, dy 30, width 40, height 20 gives source (15,0), destination (0,30), Width
// min(35,85,80)=35 and Height min(20,50,10)=10.
TCopyRect ClipCopyRect(int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth, int32_t destinationHeight,
                       int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t width, int32_t height)
{
    // Reckoned in 64 bits: the caller's corners and sizes may lie anywhere
    // in the 32-bit range.
    const auto clamp = [](int64_t value, int64_t high) {
        // The result lies in 0..high.
        return static_cast<int32_t>(std::min(std::max<int64_t>(value, 0), high));
    };
    TCopyRect r{};
    r.DestinationX = dx < 0 ? 0 : std::min(dx, destinationWidth - 1);
    r.DestinationY = dy < 0 ? 0 : std::min(dy, destinationHeight - 1);
    r.SourceX = clamp(int64_t(sx) + (dx < 0 ? -int64_t(dx) : 0), sourceWidth - 1);
    r.SourceY = clamp(int64_t(sy) + (dy < 0 ? -int64_t(dy) : 0), sourceHeight - 1);
    const int64_t clippedWidth = dx < 0 ? int64_t(width) + dx : width;
    const int64_t clippedHeight = dy < 0 ? int64_t(height) + dy : height;
    // The width is the least of the requested width and the room right of each corner. A requested
    // width that the negative corner uses up gives 0 or less.
    r.Width = static_cast<int32_t>(
        std::min<int64_t>({clippedWidth, sourceWidth - r.SourceX, destinationWidth - r.DestinationX}));
    r.Height = static_cast<int32_t>(
        std::min<int64_t>({clippedHeight, sourceHeight - r.SourceY, destinationHeight - r.DestinationY}));
    return r;
}

} // namespace

// ---- Pixel access ----

uint8_t TQkBitmap::GetPixel8(int32_t x, int32_t y) { return GetScanline(y)[x]; }

// Any value other than 255 clears FFull. Writing 255 never sets it again; only
// UpdateFullAlphaFlag's scan does.
void TQkBitmap::SetPixel8(int32_t x, int32_t y, uint8_t value)
{
    GetScanline(y)[x] = value;
    if (value != 255)
        FFull = false;
}

// The two bytes are read little-endian whatever the platform's byte order.
uint16_t TQkBitmap::GetPixel16(int32_t x, int32_t y) { return LoadLe16(PixelAddress(x, y, 2)); }

void TQkBitmap::SetPixel16(int32_t x, int32_t y, uint16_t value)
{
    StoreLe16(PixelAddress(x, y, 2), value);
    if (value != 65535)
        FFull = false;
}

// Copying through memcpy reads the float at any byte alignment of the row.
float TQkBitmap::GetPixel32f(int32_t x, int32_t y)
{
    float value;
    std::memcpy(&value, PixelAddress(x, y, 4), 4);
    return value;
}

// Any value below 1.0 clears FFull.
void TQkBitmap::SetPixel32f(int32_t x, int32_t y, float value)
{
    std::memcpy(PixelAddress(x, y, 4), &value, 4);
    if (value < 1.0f)
        FFull = false;
}

uint32_t TQkBitmap::GetPixelCMYK(int32_t x, int32_t y)
{
    uint32_t value;
    std::memcpy(&value, PixelAddress(x, y, 4), 4);
    return value;
}

void TQkBitmap::SetPixelCMYK(int32_t x, int32_t y, uint32_t value) { std::memcpy(PixelAddress(x, y, 4), &value, 4); }

TRGBPixel TQkBitmap::GetPixel24(int32_t x, int32_t y)
{
    TRGBPixel value{};
    std::memcpy(&value, PixelAddress(x, y, 3), 3);
    return value;
}

void TQkBitmap::SetPixel24(int32_t x, int32_t y, const TRGBPixel& value)
{
    std::memcpy(PixelAddress(x, y, 3), &value, 3);
}

TRGB48Pixel TQkBitmap::GetPixel48(int32_t x, int32_t y)
{
    const uint8_t* at = PixelAddress(x, y, 6);
    return {LoadLe16(at), LoadLe16(at + 2), LoadLe16(at + 4)};
}

void TQkBitmap::SetPixel48(int32_t x, int32_t y, const TRGB48Pixel& value)
{
    uint8_t* at = PixelAddress(x, y, 6);
    StoreLe16(at, value.r);
    StoreLe16(at + 2, value.g);
    StoreLe16(at + 4, value.b);
    // FFull is cleared unless all three channels are at their top value.
    if (value.r != 65535 || value.g != 65535 || value.b != 65535)
        FFull = false;
}

TRGBPixel* TQkBitmap::GetRGBPixelAddress(int32_t x, int32_t y)
{
    return reinterpret_cast<TRGBPixel*>(PixelAddress(x, y, 3));
}

TRGBPixel TQkBitmap::GetPixelRGB(int32_t x, int32_t y)
{
    auto gray = [](uint8_t v) {
        TRGBPixel pixel{};
        pixel.r = pixel.g = pixel.b = v;
        return pixel;
    };
    switch (FPixelFormat) {
    // A set bit reads as white and a clear bit as black.
    case qk1g: return gray(GetBit(GetScanline(y), x) ? 255 : 0);
    case qk8p: {
        TRGBPixel pixel{};
        // The byte is an index into the palette, and the pixel takes that entry's colour.
        GetPaletteColor(GetPixel8(x, y), pixel);
        return pixel;
    }
    case qk8g: return gray(GetPixel8(x, y));
    // The high byte is kept, so 0x80FF gives 128.
    case qk16g: return gray(static_cast<uint8_t>(GetPixel16(x, y) >> 8));
    case qk24RGB:
    case qk32RGB: {
        TRGBPixel pixel{};
        // For qk32RGB the step is four bytes and the fourth byte is ignored.
        std::memcpy(&pixel, PixelAddress(x, y, QkBytesPerPixel(FPixelFormat)), 3);
        return pixel;
    }
    // The gray is scaled to 0..255 and truncated: 0.5 gives 127.
    case qk32f: return gray(static_cast<uint8_t>(Trunc(GetPixel32f(x, y) * 255.0)));
    case qkCMYK: {
        TCMYKPixel cmyk{};
        std::memcpy(&cmyk, PixelAddress(x, y, 4), 4);
        TRGBPixel pixel{};
        CmykToRgb(cmyk, pixel);
        return pixel;
    }
    case qkRGB48: {
        const TRGB48Pixel wide = GetPixel48(x, y);
        TRGBPixel pixel{};
        // Each channel keeps its high byte, so 65535 gives 255.
        pixel.r = static_cast<uint8_t>(wide.r >> 8);
        pixel.g = static_cast<uint8_t>(wide.g >> 8);
        pixel.b = static_cast<uint8_t>(wide.b >> 8);
        return pixel;
    }
    case qkCIELab: {
        TCIELabPixel lab{};
        std::memcpy(&lab, PixelAddress(x, y, 3), 3);
        TRGBPixel pixel{};
        CieLabToRgb(pixel, lab);
        return pixel;
    }
    // qkNone, like any format not handled above, reads as black.
    case qkNone: break;
    }
    return TRGBPixel{};
}

// ---- Fills ----

void TQkBitmap::Fill(double value)
{
    // A store resized from outside is re-read first, so FRowLen and FHeight match its rows.
    CatchUpWithStore();
    if (IsEmpty())
        return;
    TQkAccessGuard writing(*this, qkaWrite);
    const int64_t whole = Trunc(value);
    // One row is built once and copied to every row. Its padding stays zero.
    std::vector<uint8_t> row(FRowLen, 0);
    if (FPixelFormat == qk1g || FPixelFormat == qk8p || FPixelFormat == qk8g) {
        // For qk1g any nonzero whole sets every bit: 0.7 truncates to 0 and gives black.
        const uint8_t byte = FPixelFormat == qk1g ? (whole != 0 ? 255 : 0) : static_cast<uint8_t>(whole);
        std::fill(row.begin(), row.end(), byte);
        FFull = FPixelFormat == qk1g ? whole != 0 : whole == 255;
    } else {
        const TFillPixel pixel = MakeFillPixel(FPixelFormat, value);
        const int32_t step = QkBytesPerPixel(FPixelFormat);
        for (int32_t x = 0; x < FWidth; ++x)
            std::memcpy(row.data() + static_cast<size_t>(x) * step, pixel.Bytes.data(), pixel.Size);
        FFull = pixel.White;
    }
    // Each 32-bit pixel takes only its first three bytes from the row built above, so its fourth
    // byte keeps what it held.
    if (FPixelFormat == qk32RGB) {
        // The fourth bytes stay: the rows are read as well as written.
        TQkAccessGuard both(*this, qkaRead | qkaWrite);
        for (int32_t y = 0; y < FHeight; ++y) {
            uint8_t* to = GetScanline(y);
            for (int32_t x = 0; x < FWidth; ++x)
                std::memcpy(to + 4 * x, row.data() + 4 * x, 3);
        }
        return;
    }
    // The other formats take the whole row, padding included.
    for (int32_t y = 0; y < FHeight; ++y)
        std::memcpy(GetScanline(y), row.data(), FRowLen);
}

// This turns a colour into the value Fill and FillRect take for this format. A gray of 128 gives 1
// for qk1g, 32896 for qk16g and about 0.502 for qk32f.
double TQkBitmap::ColorFillValue(TColor color)
{
    const TRGBPixel rgb = ColorToRGBPixel(color);
    const uint8_t gray = RGBPixelToGray(rgb);
    switch (FPixelFormat) {
    case qk1g: return gray >= 128 ? 1 : 0;
    case qk8g: return gray;
    case qk16g: return gray * 257;
    case qk32f: return gray / 255.0;
    // For qk8p the value is the index of the palette entry nearest the colour.
    case qk8p: return FindNearestColor(FPalette.data(), GetPaletteLength(), RGBPixelToPacked(rgb));
    // The colour formats get the TColor back, which ColourFillPixel converts again.
    default: return RGBPixelToColor(rgb);
    }
}

void TQkBitmap::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double value)
{
    CatchUpWithStore();
    // The corners are inclusive and are pulled into the bitmap: x1 -3 and x2 500 on a 100-wide
    // bitmap become 0..99.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, FWidth - 1);
    y2 = std::min(y2, FHeight - 1);
    // A rectangle wholly outside the bitmap ends up inverted after clamping and fills nothing.
    if (y2 < y1 || x2 < x1 || IsEmpty())
        return;
    // Unlike Fill, FillRect leaves FFull as it was.
    const TFillPixel pixel = MakeFillPixel(FPixelFormat, value);
    const int32_t step = QkBytesPerPixel(FPixelFormat);
    // Whole pixels are filled a run at a time, made once; bits, and the
    // 32-bit pixels whose fourth byte stays, one pixel at a time.
    if (FPixelFormat == qk1g || pixel.Size != step) {
        // For qk1g any nonzero whole part sets the bits.
        const bool set = Trunc(value) != 0;
        for (int32_t y = y1; y <= y2; ++y) {
            uint8_t* row = GetScanline(y);
            for (int32_t x = x1; x <= x2; ++x) {
                if (FPixelFormat == qk1g)
                    SetBit(row, x, set);
                else
                    std::memcpy(row + static_cast<size_t>(x) * step, pixel.Bytes.data(), pixel.Size);
            }
        }
        return;
    }
    // The run covers the rectangle's width: ten qk24RGB pixels make 30 bytes.
    std::vector<uint8_t> run(static_cast<size_t>(x2 - x1 + 1) * step);
    for (size_t at = 0; at < run.size(); at += step)
        std::memcpy(run.data() + at, pixel.Bytes.data(), step);
    for (int32_t y = y1; y <= y2; ++y)
        std::memcpy(GetScanline(y) + static_cast<size_t>(x1) * step, run.data(), run.size());
}

// ---- Canvas size ----

void TQkBitmap::ChangeSize(int32_t width, int32_t height)
{
    // A size past the limit is refused whole: the image stays as it is.
    if (!WithinBitmapLimit(std::max(width, 0), std::max(height, 0)))
        return;
    // A TBitmap store, or a bitmap with no picture, is resized in place. Its alpha channel is
    // resized first.
    if (FLocation == qkTBitmap || FPixelFormat == qkNone || FHeight == 0 || FWidth == 0) {
        if (FAlphaChannel)
            FAlphaChannel->ChangeSize(width, height);
        ChangeSizeInPlace(width, height);
        return;
    }
    // The pixels, and then the alpha channel's, are had at the new size
    // before anything changes: a size that finds no room leaves both as
    // they were. A side of 0 leaves no picture.
    TQkBitmap resized;
    resized.FLocation = FLocation;
    resized.FMemoryThreshold = FMemoryThreshold;
    resized.FRowAlign = FRowAlign;
    // When both sides are positive, a failed Allocate means no room, and nothing has changed yet.
    if (!resized.Allocate(width, height, FPixelFormat) && width > 0 && height > 0)
        return;
    if (FAlphaChannel) {
        FAlphaChannel->ChangeSize(width, height);
        // An alpha channel that could not reach the new size keeps its old size, so returning here
        // leaves both as they were.
        if (FAlphaChannel->FWidth != resized.FWidth || FAlphaChannel->FHeight != resized.FHeight)
            return;
    }
    // The rows are copied while this bitmap still holds the old pixels, before its storage is
    // replaced.
    resized.CopyRowsFrom(*this);
    resized.FPalette = FPalette;
    resized.FIsAlphaChannel = FIsAlphaChannel;
    resized.FBilevelMethod = FBilevelMethod;
    // The alpha channel, already at the new size, is held aside across TransferStorageTo and put
    // back, so it stays this bitmap's.
    std::unique_ptr<TQkBitmap> alpha = std::move(FAlphaChannel);
    resized.TransferStorageTo(*this);
    FAlphaChannel = std::move(alpha);
}

// A TBitmap store resizes itself; a bitmap without pixels only records
// the size.
void TQkBitmap::ChangeSizeInPlace(int32_t width, int32_t height)
{
    if (FLocation != qkTBitmap) {
        FWidth = width;
        FHeight = height;
        return;
    }
    MakeStoreIfNone();
    // Negative sizes become 0.
    FStore->SetSize(std::max(width, 0), std::max(height, 0));
    // The fields are read back from the store so they match the rows it holds.
    FWidth = FStore->Width();
    FHeight = FStore->Height();
    // The format-derived fields are worked out again for the new width, and the row pointers are
    // rebuilt because the rows moved.
    SetFormatFields(FPixelFormat);
    BuildRowPointerCache();
}

void TQkBitmap::SetWidth(int32_t width)
{
    if (width != FWidth)
        ChangeSize(width, FHeight);
}

void TQkBitmap::SetHeight(int32_t height)
{
    if (height != FHeight)
        ChangeSize(FWidth, height);
}

void TQkBitmap::AlignBeforeShrink(int32_t newWidth, int32_t newHeight, double background, uint8_t horizontal,
                                  uint8_t vertical)
{
    const int32_t w = FWidth;
    const int32_t h = FHeight;
    if (newWidth < w) {
        const int32_t d = w - newWidth;
        // With horizontal 1 the middle part is kept, and with 2 the right part; any other value
        // keeps the left part, which the resize then crops. For example, width 100 to 60 gives d
        // 40: 1 moves columns 20..79 to 0, and 2 moves columns 40..99 to 0.
        if (horizontal == 1)
            MoveRect(d / 2, 0, newWidth + d / 2 - 1, h - 1, 0, 0, background, true);
        else if (horizontal == 2)
            MoveRect(d, 0, w - 1, h - 1, 0, 0, background, true);
    }
    if (newHeight < h) {
        const int32_t e = h - newHeight;
        // This is the same choice for rows, with e the rows to lose.
        if (vertical == 1)
            MoveRect(0, e / 2, w - 1, newHeight + e / 2 - 1, 0, 0, background, true);
        else if (vertical == 2)
            MoveRect(0, e, w - 1, h - 1, 0, 0, background, true);
    }
}

// Runs after the size has grown. The new strip is filled with the background, then the old picture
// is moved right or down: 1 centres it and 2 puts it at the far edge.
void TQkBitmap::AlignAfterGrow(int32_t oldWidth, int32_t oldHeight, double background, uint8_t horizontal,
                               uint8_t vertical)
{
    const int32_t w = FWidth;
    const int32_t h = FHeight;
    if (oldWidth < w) {
        FillRect(oldWidth, 0, w - 1, h - 1, background);
        if (horizontal == 1 || horizontal == 2) {
            // For example, 60 columns grown to 100 with horizontal 1 gives to = 20, so columns
            // 0..59 move to 20..79.
            const int32_t to = horizontal == 1 ? (w - oldWidth) / 2 : w - oldWidth;
            MoveRect(0, 0, oldWidth - 1, oldHeight - 1, to, 0, background, true);
        }
    }
    if (oldHeight < h) {
        // The vertical move spans the full new width, so a picture already moved across moves down
        // whole.
        FillRect(0, oldHeight, w - 1, h - 1, background);
        if (vertical == 1 || vertical == 2) {
            const int32_t to = vertical == 1 ? (h - oldHeight) / 2 : h - oldHeight;
            MoveRect(0, 0, w - 1, oldHeight - 1, 0, to, background, true);
        }
    }
}

void TQkBitmap::Resize(int32_t newWidth, int32_t newHeight, double background, int32_t alpha, uint8_t horizontalAlign,
                       uint8_t verticalAlign)
{
    CatchUpWithStore();
    const int32_t oldWidth = FWidth;
    const int32_t oldHeight = FHeight;
    // Shrinking moves the kept part to the top left before SetWidth and SetHeight crop. Growing
    // moves the old picture only after the new size exists. The alpha channel uses the alpha level
    // as its background.
    AlignBeforeShrink(newWidth, newHeight, background, horizontalAlign, verticalAlign);
    if (FAlphaChannel)
        FAlphaChannel->AlignBeforeShrink(newWidth, newHeight, alpha, horizontalAlign, verticalAlign);
    SetWidth(newWidth);
    SetHeight(newHeight);
    AlignAfterGrow(oldWidth, oldHeight, background, horizontalAlign, verticalAlign);
    if (FAlphaChannel)
        FAlphaChannel->AlignAfterGrow(oldWidth, oldHeight, alpha, horizontalAlign, verticalAlign);
}

// ---- Rectangles ----

void TQkBitmap::MoveRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx, int32_t dy, double background,
                         bool fill)
{
    TQkBitmap moved;
    // The rectangle goes through a separate bitmap, so source and target may overlap. If that
    // bitmap finds no room, nothing moves.
    if (!moved.Allocate(x2 - x1 + 1, y2 - y1 + 1, FPixelFormat))
        return;
    CopyRectTo(moved, x1, y1, 0, 0, x2 - x1 + 1, y2 - y1 + 1);
    // The old place is filled before the moved pixels are written back, so where the two overlap
    // the moved pixels win.
    if (fill)
        FillRect(x1, y1, x2, y2, background);
    moved.CopyRectTo(*this, 0, 0, dx, dy, x2 - x1 + 1, y2 - y1 + 1);
}

void TQkBitmap::CopyRectTo(TQkBitmap& destination, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t width,
                           int32_t height)
{
    CatchUpWithStore();
    destination.CatchUpWithStore();
    if (IsEmpty() || destination.IsEmpty())
        return;
    const TCopyRect r =
        ClipCopyRect(FWidth, FHeight, destination.FWidth, destination.FHeight, sx, sy, dx, dy, width, height);
    if (r.Width <= 0 || r.Height <= 0)
        return;
    const TQkPixelFormat to = destination.FPixelFormat;
    const bool sameFormat = to == FPixelFormat;
    // Only the same format, or qk1g into qk24RGB, is copied; any other pair copies nothing.
    if (!sameFormat && !(FPixelFormat == qk1g && to == qk24RGB))
        return;
    const int32_t step = QkBytesPerPixel(FPixelFormat);
    // The source row is copied out first: with a file-stored bitmap only one
    // mapped row is valid at a time, and the destination may be this bitmap.
    std::vector<uint8_t> row(FRowLen);
    for (int32_t y = 0; y < r.Height; ++y) {
        std::memcpy(row.data(), GetScanline(r.SourceY + y), FRowLen);
        uint8_t* target = destination.GetScanline(r.DestinationY + y);
        if (FPixelFormat == qk1g && to == qk1g) {
            CopyBitRun(target, row.data(), r.DestinationX, r.SourceX, r.Width, FRowLen);
        } else if (FPixelFormat == qk1g) {
            // Each bit becomes three bytes of 255 or 0, white or black.
            for (int32_t x = 0; x < r.Width; ++x)
                std::memset(target + 3 * (r.DestinationX + x), GetBit(row.data(), r.SourceX + x) ? 255 : 0, 3);
        } else {
            std::memcpy(target + static_cast<size_t>(r.DestinationX) * step,
                        row.data() + static_cast<size_t>(r.SourceX) * step, static_cast<size_t>(r.Width) * step);
        }
    }
}

void TQkBitmap::MergeAlphaRectTo(TQkBitmap& destination, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t width,
                                 int32_t height)
{
    // GetAlphaChannel creates a channel where there is none, and returns nullptr for an alpha
    // channel, which stops the merge.
    TQkBitmap* from = GetAlphaChannel();
    TQkBitmap* to = destination.GetAlphaChannel();
    if (!from || !to || from->FPixelFormat != qk8g || to->FPixelFormat != qk8g || from->IsEmpty() || to->IsEmpty())
        return;
    const TCopyRect r =
        ClipCopyRect(from->FWidth, from->FHeight, to->FWidth, to->FHeight, sx, sy, dx, dy, width, height);
    std::vector<uint8_t> row(from->FRowLen);
    for (int32_t y = 0; y < r.Height; ++y) {
        std::memcpy(row.data(), from->GetScanline(r.SourceY + y), from->FRowLen);
        uint8_t* target = to->GetScanline(r.DestinationY + y);
        for (int32_t x = 0; x < r.Width; ++x)
            target[r.DestinationX + x] = std::max(target[r.DestinationX + x], row[r.SourceX + x]);
    }
}

// ---- Scans ----

void TQkBitmap::UpdateFullAlphaFlag()
{
    CatchUpWithStore();
    const int64_t bytes = CalcRowLength(FWidth, FBitCount, 8);
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* row = GetScanline(y);
        // FFull is set only after every scanned byte is 255. The first other byte clears it and
        // ends the scan.
        if (std::any_of(row, row + bytes, [](uint8_t b) { return b != 255; })) {
            FFull = false;
            return;
        }
    }
    FFull = true;
}

// A bitmap with no rows counts as all zero.
bool TQkBitmap::IsAllZero()
{
    CatchUpWithStore();
    const int64_t bytes = CalcRowLength(FWidth, FBitCount, 8);
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* row = GetScanline(y);
        if (std::any_of(row, row + bytes, [](uint8_t b) { return b != 0; }))
            return false;
    }
    return true;
}

bool TQkBitmap::IsGrayScale()
{
    CatchUpWithStore();
    switch (FPixelFormat) {
    case qk8p:
        // For qk8p the palette entries are checked, not the pixels: one colour entry makes the
        // image count as not gray even if no pixel uses it, and an empty palette counts as gray.
        return std::all_of(FPalette.begin(), FPalette.end(),
                           [](const TRGBPixel& p) { return p.r == p.g && p.g == p.b; });
    case qk24RGB:
    case qk32RGB:
    case qkRGB48:
        for (int32_t y = 0; y < FHeight; ++y)
            for (int32_t x = 0; x < FWidth; ++x) {
                if (FPixelFormat == qkRGB48) {
                    const TRGB48Pixel p = GetPixel48(x, y);
                    if (p.r != p.g || p.g != p.b)
                        return false;
                    continue;
                }
                // Only the first three bytes are compared; qk32RGB's fourth byte does not count.
                const uint8_t* p = PixelAddress(x, y, QkBytesPerPixel(FPixelFormat));
                if (p[0] != p[1] || p[1] != p[2])
                    return false;
            }
        return true;
    // Colour spaces of their own, whatever their pixels hold: taken for gray,
    // a writer or quantizer that asked this dropped their colours.
    case qkCMYK:
    case qkCIELab: return false;
    // The gray formats, qk1g and qkNone count as gray.
    default: return true;
    }
}

void TQkBitmap::CopyFromDibbitmap(TQkDibbitmap* dib)
{
    if (!dib)
        return;
    const int32_t bits = dib->GetBitCount();
    if (FLocation == qkTBitmap) {
        MakeStoreIfNone();
        TQkPixelFormat format = FPixelFormat;
        // A store takes the 1- and 24-bit layouts. Other bit counts only resize it, which keeps
        // the store's format and FPixelFormat.
        if (bits == 1 || bits == 24) {
            format = bits == 1 ? qk1g : qk24RGB;
            ReshapeTBitmap(*FStore, dib->GetWidth(), dib->GetHeight(), bits == 1 ? pf1bit : pf24bit);
        } else {
            FStore->SetSize(dib->GetWidth(), dib->GetHeight());
        }
        FWidth = FStore->Width();
        FHeight = FStore->Height();
        SetFormatFields(format);
        BuildRowPointerCache();
    } else if ((bits == 1 || bits == 8 || bits == 24) &&
               !Allocate(dib->GetWidth(), dib->GetHeight(),
                         bits == 1       ? qk1g
                             : bits == 8 ? qk8g
                                         : qk24RGB)) {
        // Pixels that find no room leave the bitmap empty.
        return;
    }
    if (IsEmpty())
        return;
    // Only the shorter row and the fewer rows are copied: a 300-byte row taking from a 304-byte
    // one copies 300 bytes. An 8-bit source is read as gray.
    const int32_t length = std::min(FRowLen, dib->GetRowLen());
    const int32_t rows = std::min(FHeight, dib->GetHeight());
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(GetScanline(y), dib->GetScanline(y), length);
}
