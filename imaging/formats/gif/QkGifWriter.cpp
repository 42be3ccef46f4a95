/*
 * Encodes one bitmap as a single-image GIF. IndexImage turns the pixels into a colour table of 1
 * << Bits entries and one index byte per pixel, by copying bilevel bits, copying a palette that
 * fits or quantizing an RGB copy. When pixels are hidden it reserves the entry after the image's
 * colours for them. WriteGifImage then writes the logical screen with that global table, a graphic
 * control extension and the image descriptor, hands the indexes to the LZW encoder held in the
 * parameters, and ends with comment extensions and the trailer. One aborting flag is shared by the
 * writes and checked between stages.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/colour/QkColorReduction.h"
#include "imaging/core/colour/QkQuantizer.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkStreamRoutines.h"
#include "imaging/formats/QkByteOrder.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkWriterBitmaps.h"
#include "imaging/formats/gif/QkGif.h"
#include "platform/core/Streams.h"

namespace {

// GIF stores the screen and image sides as unsigned 16-bit fields, so 65535 is the largest either
// can be.
constexpr int32_t LargestGifSide = 65535;

// The pixels as table indexes, and the table.
struct TGifIndexImage {
    // The table holds 1 << Bits entries; the screen descriptor stores Bits - 1, and the encoder
    // takes Bits as its depth.
    int32_t Bits = 8;
    // 1 << Bits entries: the image's colours, then (with alpha) the
    // transparent entry and any spare ones.
    std::vector<TRGBPixel> Table;
    // Entries that hold the image's colours.
    int32_t Colors = 0;
    bool HasAlpha = false;
    // One byte per pixel, rows top to bottom, each width bytes long.
    std::vector<uint8_t> Indexes;
};

// Searches only the image's Colors entries, so the transparent and spare entries are never chosen.
int32_t NearestEntry(const TGifIndexImage& image, const TRGBPixel& colour)
{
    return FindNearestColor(image.Table.data(), image.Colors, RGBPixelToPacked(colour));
}

// Packed bits are read most significant first: x = 10 is bit 7 - 2 = 5 of byte 1, and its 0 or 1
// picks Colours[0] or Colours[1].
void IndexBilevel(const TQkBilevelImage& bilevel, TGifIndexImage& image)
{
    image.Colors = 2;
    image.Table[0] = bilevel.Colours[0];
    image.Table[1] = bilevel.Colours[1];
    TQkBitmap& bitmap = *bilevel.Bits;
    const int32_t width = bitmap.GetWidth();
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* row = bitmap.GetScanline(y);
        uint8_t* out = image.Indexes.data() + int64_t(y) * width;
        for (int32_t x = 0; x < width; ++x)
            out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

// The caller copies only a palette no longer than the table's colour entries, so the copy stays
// inside Table.
void IndexPaletted(TQkBitmap& bitmap, TGifIndexImage& image)
{
    image.Colors = bitmap.GetPaletteLength();
    std::copy_n(bitmap.GetPalette(), image.Colors, image.Table.begin());
    const int32_t width = bitmap.GetWidth();
    // Bytes past the palette take its first entry.
    const auto valid = [colors = image.Colors](uint8_t index) { return index < colors ? index : uint8_t(0); };
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        std::transform(bitmap.GetScanline(y), bitmap.GetScanline(y) + width, image.Indexes.data() + int64_t(y) * width,
                       valid);
}

// The quantizer fills the first colors table entries from the bitmap; each pixel, read as an RGB
// triple, then takes the entry it maps to.
void IndexQuantized(TQkBitmap& bitmap, int32_t colors, TGifIndexImage& image)
{
    const TQkQuantizer quantizer(bitmap, colors, std::span(image.Table.data(), size_t(colors)));
    image.Colors = colors;
    const int32_t width = bitmap.GetWidth();
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const auto* row = reinterpret_cast<const TRGBPixel*>(bitmap.GetScanline(y));
        uint8_t* out = image.Indexes.data() + int64_t(y) * width;
        for (int32_t x = 0; x < width; ++x)
            out[x] = static_cast<uint8_t>(quantizer.GetValidPaletteIndex(row[x]));
    }
}

// Hidden pixels take the entry after the image's colours.
void ApplyAlpha(TQkBitmap& alpha, TGifIndexImage& image)
{
    const int32_t width = alpha.GetWidth();
    // With HasAlpha set, Colors is at most 1 << Bits minus one, so this index stays inside the
    // table and fits a byte.
    const auto transparent = static_cast<uint8_t>(image.Colors);
    for (int32_t y = 0; y < alpha.GetHeight(); ++y) {
        const uint8_t* row = alpha.GetScanline(y);
        uint8_t* out = image.Indexes.data() + int64_t(y) * width;
        for (int32_t x = 0; x < width; ++x)
            if (!ShowsWithoutBlending(row[x]))
                out[x] = transparent;
    }
}

// The depth asked for stands for its count of colours: a transparent entry
// takes one more bit when the colours that show fill that depth (a 16-colour
// icon with a hole is 5 bits), up to GIF's 8. Keeping the depth cost the
// image one of its colours.
int32_t DepthWithTransparentEntry(TQkBitmap& rgb, int32_t bits)
{
    // At 8 bits no deeper table exists, so the transparent entry takes one of the 256 and 255
    // remain for colours.
    if (bits >= 8)
        return bits;
    // With bits 4, shown colours that fit in 15 keep the depth at 4; otherwise it becomes 5, a
    // 32-entry table with 31 colours.
    return ShownColoursFit(rgb, (1 << bits) - 1) ? bits : bits + 1;
}

// Bits 1 with transparent pixels become 2 (the two colours, transparent,
// spare); an image of more colours is made black and white, nothing hidden.
TGifIndexImage IndexImage(TQkBitmap& bitmap, const TIOParamsVals& params)
{
    TGifIndexImage image;
    // A request for 24 bits becomes 8, one for 0 becomes 1.
    image.Bits = std::clamp(params.BitsPerSample, 1, 8);
    // A one-bit image that becomes black and white keeps no hidden pixels.
    image.HasAlpha = HasHiddenPixels(bitmap) && !(image.Bits == 1 && OneBitMakesBlackAndWhite(bitmap));
    // The size_t product keeps width times height from overflowing int32_t at up to 65535 by
    // 65535.
    image.Indexes.resize(size_t(bitmap.GetWidth()) * size_t(bitmap.GetHeight()));
    std::unique_ptr<TQkBitmap> copy;
    if (image.Bits == 1) {
        // Four entries leave room for the transparent and spare entries when Bits turns into 2.
        image.Table.resize(4);
        IndexBilevel(BilevelImage(bitmap, copy), image);
        image.Bits = image.HasAlpha ? 2 : 1;
    } else {
        // Gives the 24-bit RGB form, converting into copy on first need and reusing copy once it
        // holds the conversion.
        const auto rgb = [&]() -> TQkBitmap& { return copy ? *copy : BitmapInFormat(bitmap, qk24RGB, copy); };
        if (image.HasAlpha)
            image.Bits = DepthWithTransparentEntry(rgb(), image.Bits);
        image.Table.resize(size_t(1) << image.Bits);
        // One entry fewer with hidden pixels: Bits 5 gives 31 colours and index 31 for
        // transparency.
        const int32_t colors = (1 << image.Bits) - (image.HasAlpha ? 1 : 0);
        if (bitmap.GetPixelFormat() == qk8p && bitmap.GetPaletteLength() <= colors) {
            IndexPaletted(bitmap, image);
        } else {
            IndexQuantized(rgb(), colors, image);
        }
    }
    // Trims the bilevel table from 4 entries to 2 when nothing is hidden.
    image.Table.resize(size_t(1) << image.Bits);
    if (image.HasAlpha) {
        ApplyAlpha(*bitmap.GetAlphaChannel(), image);
        image.Table[image.Colors] = params.GifTranspColor;
    }
    return image;
}

std::string Signature(const std::string& version)
{
    const bool usable = version.size() == 6 && version.starts_with("GIF");
    return usable ? version : "GIF89a";
}

std::vector<uint8_t> ScreenAndTable(const TIOParamsVals& params, const TGifIndexImage& image, int32_t width,
                                    int32_t height)
{
    std::vector<uint8_t> out;
    const std::string signature = Signature(params.GifVersion);
    out.insert(out.end(), signature.begin(), signature.end());
    PutLe16(out, width);
    PutLe16(out, height);
    // Global table flag 0x80, then Bits - 1 as colour resolution and as table size: Bits 5 gives
    // 0x80 | 0x40 | 0x04 = 0xC4.
    const int32_t sizeBits = image.Bits - 1;
    out.push_back(static_cast<uint8_t>(0x80 | sizeBits << 4 | sizeBits));
    // The background index, then a zero pixel aspect ratio.
    out.push_back(static_cast<uint8_t>(NearestEntry(image, params.GifBackground)));
    out.push_back(0);
    for (const TRGBPixel& entry : image.Table) {
        out.push_back(entry.r);
        out.push_back(entry.g);
        out.push_back(entry.b);
    }
    return out;
}

std::vector<uint8_t> ControlAndDescriptor(const TIOParamsVals& params, const TGifIndexImage& image, int32_t width,
                                          int32_t height)
{
    // Without hidden pixels, transparency comes from GifTransparent, and its index is the table
    // entry nearest GifTranspColor.
    const bool transparent = image.HasAlpha || params.GifTransparent;
    const int32_t transparentIndex = image.HasAlpha ? image.Colors : NearestEntry(image, params.GifTranspColor);
    std::vector<uint8_t> out{0x21, 0xF9, 0x04};
    // Disposal in bits 2 to 4, transparency flag in bit 0: disposal 2 with transparency gives
    // 0x09.
    out.push_back(static_cast<uint8_t>((params.GifDisposal & 7) << 2 | (transparent ? 1 : 0)));
    PutLe16(out, params.GifDelayTime);
    out.push_back(static_cast<uint8_t>(transparentIndex));
    out.push_back(0);
    out.push_back(0x2C);
    PutLe16(out, params.GifXPos);
    PutLe16(out, params.GifYPos);
    PutLe16(out, width);
    PutLe16(out, height);
    // Bit 6 marks interlaced rows; no local table follows, so the global one applies.
    out.push_back(params.GifInterlaced ? 0x40 : 0);
    return out;
}

// One extension per comment, in blocks of at most 255 bytes; an empty
// extension when there is none.
std::vector<uint8_t> CommentsAndTrailer(const TStringList& comments)
{
    std::vector<uint8_t> out;
    const auto extension = [&out](const std::string& text) {
        out.insert(out.end(), {0x21, 0xFE});
        for (size_t at = 0; at < text.size(); at += 255) {
            // A 600-byte comment gives blocks of 255, 255 and 90 bytes, then the zero terminator.
            const size_t length = std::min<size_t>(255, text.size() - at);
            out.push_back(static_cast<uint8_t>(length));
            out.insert(out.end(), text.begin() + long(at), text.begin() + long(at + length));
        }
        out.push_back(0);
    };
    if (comments.Count() == 0)
        extension({});
    for (int32_t i = 0; i < comments.Count(); ++i)
        extension(comments.Strings(i));
    out.push_back(0x3B);
    return out;
}

void Write(TStream& stream, std::atomic<bool>& aborting, const std::vector<uint8_t>& bytes)
{
    SafeStreamWrite(stream, aborting, bytes.data(), int64_t(bytes.size()));
}

} // namespace

void WriteGifImage(TQkWriteRequest& request)
{
    // A flag of its own when the caller gives none, so the checks below still work.
    std::atomic<bool> localAborting = false;
    std::atomic<bool>& aborting = request.Progress.Aborting ? *request.Progress.Aborting : localAborting;
    TQkProgressReporter reporter(request.Progress.Sender, &request.Progress.OnProgress);
    reporter.Report(0);
    TQkBitmap& bitmap = request.Bitmap;
    TIOParamsVals& params = request.Params;
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    const TGifLzwEncoder& encoder = params.GifLzwCompress;
    // A missing encoder or an empty bitmap sets aborting and writes nothing.
    if (aborting || !encoder || width < 1 || height < 1) {
        aborting = true;
        return;
    }
    if (RefuseLargerThan(request.Progress, "A GIF file", width, height, LargestGifSide, LargestGifSide))
        return;
    const TGifIndexImage image = IndexImage(bitmap, params);
    // The caller's parameters record that the written file is transparent.
    if (image.HasAlpha)
        params.GifTransparent = true;
    reporter.Report(30);
    if (aborting)
        return;
    Write(request.Stream, aborting, ScreenAndTable(params, image, width, height));
    Write(request.Stream, aborting, ControlAndDescriptor(params, image, width, height));
    reporter.Report(70);
    if (aborting)
        return;
    // A false result from the encoder sets aborting; the comments and trailer write still follows.
    if (!encoder(request.Stream, height, width, params.GifInterlaced, image.Indexes, image.Bits))
        aborting = true;
    Write(request.Stream, aborting, CommentsAndTrailer(params.GifComments));
    reporter.Report(100);
}
