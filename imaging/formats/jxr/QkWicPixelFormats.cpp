/*
 * Maps jxrlib's pixel-format GUIDs to the bitmap's formats and moves rows between the two layouts.
 * One table pairs each native GUID with the bitmap format of its colour samples and an alpha flag,
 * while wide formats come from WideFormatOf's own table. The row helpers size rows in whole bytes
 * and split or join interleaved alpha against the bitmap's separate alpha row, complementing CMYK
 * in both directions.
 */
#include "imaging/formats/jxr/QkWicPixelFormats.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/formats/jxr/QkWicWideFormats.h"
#include "platform/core/ByteReader.h"

namespace {

struct TNativeFormat {
    const PKPixelFormatGUID& Wic;
    TQkPixelFormat Bitmap;
    bool Alpha = false;
};

// WicFormatOf searches this table by bitmap format and alpha flag, and each such pair appears
// once, so the reverse lookup is unambiguous.
const TNativeFormat NativeFormats[] = {
    {GUID_PKPixelFormatBlackWhite, qk1g},
    {GUID_PKPixelFormat8bppGray, qk8g},
    {GUID_PKPixelFormat16bppGray, qk16g},
    {GUID_PKPixelFormat24bppBGR, qk24RGB},
    {GUID_PKPixelFormat48bppRGB, qkRGB48},
    {GUID_PKPixelFormat32bppCMYK, qkCMYK},
    {GUID_PKPixelFormat32bppBGRA, qk24RGB, true},
    {GUID_PKPixelFormat64bppRGBA, qkRGB48, true},
    {GUID_PKPixelFormat40bppCMYKAlpha, qkCMYK, true},
};

const TNativeFormat* NativeFormatOf(const PKPixelFormatGUID& format)
{
    for (const TNativeFormat& native : NativeFormats)
        if (SameGuid(native.Wic, format))
            return &native;
    return nullptr;
}

// Bytes a pixel of the colour samples a bitmap of `colour` gives to a
// format that carries alpha, and of that alpha.
struct TAlphaLayout {
    int32_t ColourBytes;
    int32_t AlphaBytes;
};

// qkCMYK gives 4 ink bytes and 1 alpha byte, the 5 bytes of 40bppCMYKAlpha, and qkRGB48 gives 6
// and 2 for 64bppRGBA. Every other format, qk24RGB included, falls to 3 and 1, as in 32bppBGRA.
TAlphaLayout AlphaLayoutOf(TQkPixelFormat colour)
{
    switch (colour) {
    case qkRGB48: return {6, 2};
    case qkCMYK: return {4, 1};
    default: return {3, 1};
    }
}

} // namespace

std::optional<TQkPixelFormat> NativeBitmapFormat(const PKPixelFormatGUID& format)
{
    const TNativeFormat* native = NativeFormatOf(format);
    return native ? std::optional(native->Bitmap) : std::nullopt;
}

std::optional<TQkPixelFormat> WholeBitmapFormat(const PKPixelFormatGUID& format)
{
    // 32-bit BGR has no native entry, so NativeBitmapFormat would give nullopt; qk32RGB keeps its
    // fourth byte as well.
    if (SameGuid(format, GUID_PKPixelFormat32bppBGR))
        return qk32RGB;
    return NativeBitmapFormat(format);
}

bool CarriesAlpha(const PKPixelFormatGUID& format)
{
    const TNativeFormat* native = NativeFormatOf(format);
    const TWideFormat* wide = WideFormatOf(format);
    // A format counts as carrying alpha if either the native table or the wide table says so.
    return (native && native->Alpha) || (wide && wide->Alpha);
}

std::optional<TQkPixelFormat> DecodedBitmapFormat(const PKPixelFormatGUID& format)
{
    // The wide check comes first because ConvertWideRow turns every wide format into 24-bit BGR.
    if (WideFormatOf(format))
        return qk24RGB;
    return WholeBitmapFormat(format);
}

std::optional<PKPixelFormatGUID> WicFormatOf(TQkPixelFormat format, bool alpha)
{
    for (const TNativeFormat& native : NativeFormats)
        if (native.Bitmap == format && native.Alpha == alpha)
            return native.Wic;
    return std::nullopt;
}

std::optional<uint32_t> WicBitsPerPixel(const PKPixelFormatGUID& format)
{
    PKPixelInfo info{};
    info.pGUIDPixFmt = &format;
    // jxrlib reporting zero bits a unit is treated as an unknown format, so callers never get a
    // zero pixel width as a valid answer.
    if (PixelFormatLookup(&info, LOOKUP_FORWARD) != WMP_errSuccess || info.cbitUnit == 0)
        return std::nullopt;
    return info.cbitUnit;
}

uint32_t WicRowBytes(const PKPixelFormatGUID& format, int32_t width)
{
    // The product is widened to 64 bits before rounding up. For example, 24 bits by 5 pixels is
    // 120, then (120 + 7) / 8 = 15 bytes. An unknown format gives 0.
    return uint32_t((uint64_t(WicBitsPerPixel(format).value_or(0)) * uint64_t(width) + 7) / 8);
}

size_t PackedRowBytes(TQkPixelFormat format, int32_t width)
{
    // This uses the same rounding on the bitmap side: 1 bit by 9 pixels gives (9 + 7) / 8 = 2
    // bytes.
    return (size_t(QkBitCount(format)) * size_t(width) + 7) / 8;
}

void ComplementBytes(uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(~bytes[i]);
}

void InterleaveAlpha(TQkPixelFormat colour, const uint8_t* pixels, const uint8_t* alpha, int32_t width, uint8_t* out)
{
    const TAlphaLayout layout = AlphaLayoutOf(colour);
    for (int32_t x = 0; x < width; ++x) {
        std::memcpy(out, pixels, size_t(layout.ColourBytes));
        if (colour == qkCMYK)
            ComplementBytes(out, size_t(layout.ColourBytes));
        if (layout.AlphaBytes == 2)
            StoreLe16(out + layout.ColourBytes, uint16_t(alpha[x] * 257));
        else
            out[layout.ColourBytes] = alpha[x];
        pixels += layout.ColourBytes;
        out += layout.ColourBytes + layout.AlphaBytes;
    }
}

void KeepDecodedRow(const PKPixelFormatGUID& decoded, TQkPixelFormat bitmap, const uint8_t* in, int32_t width,
                    uint8_t* pixels, uint8_t* alpha)
{
    if (const TWideFormat* wide = WideFormatOf(decoded))
        return ConvertWideRow(*wide, in, width, int32_t(WicBitsPerPixel(decoded).value_or(0) / 8), pixels, alpha);
    if (!CarriesAlpha(decoded)) {
        // The row kept is the bitmap's, which the decoded format's matches.
        const size_t bytes = std::min<size_t>(WicRowBytes(decoded, width), PackedRowBytes(bitmap, width));
        std::memcpy(pixels, in, bytes);
        if (bitmap == qkCMYK)
            ComplementBytes(pixels, bytes);
        return;
    }
    const TAlphaLayout layout = AlphaLayoutOf(bitmap);
    for (int32_t x = 0; x < width; ++x) {
        std::memcpy(pixels, in, size_t(layout.ColourBytes));
        if (bitmap == qkCMYK)
            ComplementBytes(pixels, size_t(layout.ColourBytes));
        else if (bitmap == qk24RGB)
            std::swap(pixels[0], pixels[2]); // jxrlib's decoder lays 32-bit BGRA out as red, green, blue, alpha
        // The last byte of each pixel's alpha is taken. For 64bppRGBA that is byte 6 + 2 - 1 = 7,
        // the high byte of the little-endian word.
        alpha[x] = in[layout.ColourBytes + layout.AlphaBytes - 1];
        in += layout.ColourBytes + layout.AlphaBytes;
        pixels += layout.ColourBytes;
    }
}
