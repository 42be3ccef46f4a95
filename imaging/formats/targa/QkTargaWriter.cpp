/*
 * Encodes a bitmap as a TGA 2.0 file with rows stored top-down, optionally run-length packed. The
 * pixels are 8-bit gray, 8-bit with a 24-bit colour map, 24-bit colour, or 32-bit colour with
 * alpha. TTgaWriter::Run chooses the layout from the parameters and the bitmap, then gets a 1-bit
 * or 24-bit source bitmap, which may change that choice. It then builds the map and writes the
 * header, ID, map, rows, extension area and footer in that order. Every write goes through the
 * shared abort flag, and the footer's offset is counted from where the stream stood at the start.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkPixelBuffers.h"
#include "imaging/core/bitmap/QkPixels.h"
#include "imaging/core/colour/QkQuantizer.h"
#include "imaging/core/metadata/QkDateTime.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkStreamRoutines.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkWriterBitmaps.h"
#include "imaging/formats/targa/QkTarga.h"
#include "imaging/formats/targa/QkTargaLayout.h"
#include "platform/core/Streams.h"

namespace Tga {
namespace {

// The header keeps each side in 16 bits.
constexpr int32_t LargestTargaSide = 65535;
// A run packet and a literal packet each hold at most 128 pixels, since the count is stored minus
// one in 7 bits.
constexpr int32_t LongestPacket = 128;
// The ID length byte also counts the zero written after the ID, so 254 + 1 fills it.
constexpr size_t LongestImageId = 254;

// What the file holds, chosen from the parameters and the bitmap.
struct TTgaLayoutChoice {
    int32_t Depth = 24;
    bool Gray = false;
    bool RunLength = false;
    // Colour-mapped depth 8: the map's entries (2, 16 or 256).
    int32_t MapEntries = 0;
    // One bit a pixel asked for: black and white are written as 8-bit gray
    // and two other colours as a map of their own. Few readers take a TGA
    // of a bit a pixel (ImageMagick, the ffmpeg tool and netpbm refuse it);
    // every one takes 8-bit gray.
    bool Bilevel = false;
};

// A bilevel or colour-mapped image with transparent pixels is kept as colour
// with alpha, unless one bit a pixel makes it black and white.
TTgaLayoutChoice ChooseLayout(const TIOParamsVals& params, TQkBitmap& bitmap)
{
    TTgaLayoutChoice choice;
    // A single sample counts only when no transparency is to be written; otherwise the image falls
    // through to 32 or 24 bits.
    const bool oneSample = params.SamplesPerPixel == 1 && !WritesTransparency(bitmap, params);
    if (oneSample && params.BitsPerSample == 1)
        return {8, true, params.TgaCompressed, 0, true};
    if (oneSample && (params.BitsPerSample == 4 || params.BitsPerSample == 8)) {
        choice.Depth = 8;
        choice.Gray = params.TgaWriteGray;
        // BitsPerSample 4 gives a 16-entry map, and 8 gives 256 entries.
        choice.MapEntries = choice.Gray ? 0 : 1 << params.BitsPerSample;
        choice.RunLength = params.TgaCompressed;
        return choice;
    }
    if (bitmap.HasAlphaChannel())
        return {32, false, false, 0};
    choice.RunLength = params.TgaCompressed;
    return choice;
}

int32_t ImageType(const TTgaLayoutChoice& choice)
{
    // Gray is type 3, any other 8-bit layout is 1, and the rest is 2; run-length adds 8, so packed
    // gray is 11.
    const int32_t plain = choice.Gray ? 3 : choice.Depth == 8 ? 1 : 2;
    return plain + (choice.RunLength ? 8 : 0);
}

std::array<uint8_t, HeaderSize> HeaderBytes(const TIOParamsVals& params, const TTgaLayoutChoice& choice, int32_t width,
                                            int32_t height, size_t idLength)
{
    std::array<uint8_t, HeaderSize> bytes{};
    bytes[Header::IdLength] = static_cast<uint8_t>(idLength);
    bytes[Header::ColorMapType] = choice.MapEntries > 0 ? 1 : 0;
    bytes[Header::ImageType] = static_cast<uint8_t>(ImageType(choice));
    PutWord(&bytes[Header::MapLength], uint32_t(choice.MapEntries));
    // Map entries are always 24 bits, and FirstEntry stays 0.
    bytes[Header::EntrySize] = choice.MapEntries > 0 ? 24 : 0;
    PutWord(&bytes[Header::XOrigin], uint32_t(params.TgaXPos));
    PutWord(&bytes[Header::YOrigin], uint32_t(params.TgaYPos));
    PutWord(&bytes[Header::Width], uint32_t(width));
    PutWord(&bytes[Header::Height], uint32_t(height));
    bytes[Header::Depth] = static_cast<uint8_t>(choice.Depth);
    // Rows are always written top-down; depth 32 declares 8 alpha bits in the low nibble.
    bytes[Header::Descriptor] = TopToBottom | (choice.Depth == 32 ? 8 : 0);
    return bytes;
}

bool SamePixel(const uint8_t* a, const uint8_t* b, int32_t size) { return std::equal(a, a + size, b); }

// Runs of two or more equal pixels, literal packets between them; no
// packet crosses the row's end.
void EncodeRunLength(const uint8_t* row, int32_t count, int32_t size, std::vector<uint8_t>& out)
{
    int32_t at = 0;
    const auto pixel = [&](int32_t index) { return row + int64_t(index) * size; };
    while (at < count) {
        int32_t run = 1;
        while (at + run < count && run < LongestPacket && SamePixel(pixel(at), pixel(at + run), size))
            ++run;
        if (run >= 2) {
            // Example: a run of 5 is written as 0x84 and one pixel; the longest run, 128, is
            // written as 0xFF.
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), pixel(at), pixel(at) + size);
            at += run;
            continue;
        }
        int32_t literal = 1;
        // A literal ends at 127 pixels or before a pixel that equals the next one, so that that
        // pair can start a run.
        while (at + literal < count && literal < LongestPacket - 1 &&
               !(at + literal + 1 < count && SamePixel(pixel(at + literal), pixel(at + literal + 1), size)))
            ++literal;
        // If exactly one pixel would be left after a 127-pixel literal, it joins that literal.
        // Example: 128 distinct pixels become one packet with header 0x7F rather than two packets.
        if (at + literal == count - 1 && literal == LongestPacket - 1)
            ++literal;
        out.push_back(static_cast<uint8_t>(literal - 1));
        out.insert(out.end(), pixel(at), pixel(at + literal));
        at += literal;
    }
}

std::array<uint8_t, ExtensionSize> ExtensionBytes(const TIOParamsVals& params)
{
    std::array<uint8_t, ExtensionSize> area{};
    // The area's first word is its own size, 495.
    PutWord(&area[0], ExtensionSize);
    const auto putText = [&area](int32_t at, size_t length, const std::string& text) {
        // At most length - 1 bytes are copied, so the zeroed area keeps a terminating zero; a
        // 60-character author keeps its first 40.
        std::copy_n(text.begin(), std::min(text.size(), length - 1), area.begin() + at);
    };
    putText(Extension::Author, Extension::AuthorLength, params.TgaAuthor);
    putText(Extension::JobName, Extension::JobNameLength, params.TgaJobName);
    const TSystemTime date = DateTimeToSystemTime(params.TgaDate);
    int32_t at = Extension::Date;
    for (uint16_t part : {date.Month, date.Day, date.Year, date.Hour, date.Minute, date.Second}) {
        PutWord(&area[at], part);
        at += 2;
    }
    const TRGBPixel& key = params.TgaBackground;
    // Stored as alpha, red, green, blue with alpha 0, the order that ReadExtensionArea reverses.
    std::copy_n(std::array<uint8_t, 4>{0, key.r, key.g, key.b}.begin(), 4, area.begin() + Extension::KeyColor);
    const auto putRatio = [&area](int32_t field, double value) {
        // Ratios go over a denominator of 10000, truncated and clamped. Example: gamma 2.2 becomes
        // 22000 / 10000, and any value above 6.5535 saturates at 65535.
        const double scaled = std::trunc(value * 10000);
        PutWord(&area[field], uint32_t(std::clamp(scaled, 0.0, 65535.0)));
        PutWord(&area[field + 2], 10000);
    };
    putRatio(Extension::PixelAspect, params.TgaAspectRatio);
    putRatio(Extension::Gamma, params.TgaGamma);
    return area;
}

class TTgaWriter {
public:
    TTgaWriter(TQkWriteRequest& request, std::atomic<bool>& aborting)
        : request_(request), params_(request.Params), aborting_(aborting)
    {}

    void Run()
    {
        TQkBitmap& original = request_.Bitmap;
        // alpha_ stays null unless the bitmap has alpha. Only then can ChooseLayout pick depth 32,
        // the only depth that reads it.
        alpha_ = original.HasAlphaChannel() ? original.GetAlphaChannel() : nullptr;
        choice_ = ChooseLayout(params_, original);
        std::unique_ptr<TQkBitmap> copy;
        // Source must run before TgaCompressed and the map are set, because a bilevel image that
        // is not black and white changes choice_ here.
        TQkBitmap& bitmap = Source(original, copy);
        params_.TgaCompressed = choice_.RunLength;
        // The extension offset in the footer is measured from this position.
        start_ = request_.Stream.Position();
        if (choice_.MapEntries > 0)
            BuildMap(bitmap);
        WriteHeader(bitmap);
        WriteRows(bitmap);
        WriteTrailer();
    }

private:
    // The bitmap the rows come from: its bits for black and white.
    TQkBitmap& Source(TQkBitmap& original, std::unique_ptr<TQkBitmap>& copy)
    {
        // For black and white, the 1-bit bits are used directly, and ConvertRow expands them to 0
        // or 255.
        if (choice_.Bilevel) {
            const TQkBilevelImage bilevel = BilevelImage(original, copy);
            if (bilevel.BlackAndWhite())
                return *bilevel.Bits;
            // Two colours other than black and white become a 2-entry map over the 24-bit copy.
            choice_ = {8, false, params_.TgaCompressed, 2};
        }
        return BitmapInFormat(original, qk24RGB, copy);
    }

    void BuildMap(TQkBitmap& bitmap)
    {
        map_.resize(size_t(choice_.MapEntries));
        // The quantizer is given map_, sized to the entry count. The same entries go to the
        // parameters and, in WriteHeader, after the ID as blue, green, red.
        quantizer_ = std::make_unique<TQkQuantizer>(bitmap, choice_.MapEntries, map_);
        params_.FreeColorMap();
        params_.ColorMap = map_;
        params_.ColorMapCount = choice_.MapEntries;
    }

    void WriteHeader(TQkBitmap& bitmap)
    {
        const std::string id = params_.TgaImageId.substr(0, LongestImageId);
        // The length passed counts the zero pushed after the ID, so an empty ID still writes one
        // zero byte.
        const auto header = HeaderBytes(params_, choice_, bitmap.GetWidth(), bitmap.GetHeight(), id.size() + 1);
        std::vector<uint8_t> out(header.begin(), header.end());
        out.insert(out.end(), id.begin(), id.end());
        out.push_back(0);
        for (const TRGBPixel& entry : map_)
            out.insert(out.end(), {entry.b, entry.g, entry.r});
        Write(out);
    }

    void WriteRows(TQkBitmap& bitmap)
    {
        const int32_t width = bitmap.GetWidth();
        const int32_t height = bitmap.GetHeight();
        // The bytes a pixel takes in the file: 1, 3 or 4.
        const int32_t pixelSize = choice_.Depth / 8;
        std::vector<uint8_t> row(size_t(width) * size_t(pixelSize) + 4);
        std::vector<uint8_t> out;
        TQkRowProgress progress(request_.Progress, height);
        for (int32_t y = 0; y < height; ++y) {
            // Progress is reported before each row, from 0 to height - 1.
            progress.Report(y);
            const int64_t bytes = ConvertRow(bitmap, y, row.data());
            out.clear();
            // Packets are built per row from the converted bytes, so no packet crosses a row
            // boundary.
            if (choice_.RunLength)
                EncodeRunLength(row.data(), width, pixelSize, out);
            else
                out.assign(row.begin(), row.begin() + bytes);
            Write(out);
        }
    }

    // The file's bytes of one row; returns their count.
    int64_t ConvertRow(TQkBitmap& bitmap, int32_t y, uint8_t* out)
    {
        const int32_t width = bitmap.GetWidth();
        const uint8_t* row = bitmap.GetScanline(y);
        // A qk1g source comes only from the black-and-white case, whose gray bytes are 0 or 255.
        if (bitmap.GetPixelFormat() == qk1g) {
            for (int32_t x = 0; x < width; ++x)
                out[x] = GetBit(row, x) ? 255 : 0;
            return width;
        }
        const auto* pixels = reinterpret_cast<const TRGBPixel*>(row);
        if (choice_.Gray) {
            std::transform(pixels, pixels + width, out, RGBPixelToGray);
            return width;
        }
        // Colour-mapped rows become indices through the quantizer and map_.
        if (choice_.Depth == 8)
            return ConvertRowBitDepth(row, out, 24, quantizer_.get(), map_, width, 8);
        if (choice_.Depth == 24) {
            std::copy_n(row, int64_t(width) * 3, out);
            return int64_t(width) * 3;
        }
        // Only depth 32 reaches here, so alpha_ is set; each pixel goes out as blue, green, red,
        // alpha.
        const uint8_t* alpha = alpha_->GetScanline(y);
        for (int32_t x = 0; x < width; ++x)
            std::copy_n(std::array<uint8_t, 4>{pixels[x].b, pixels[x].g, pixels[x].r, alpha[x]}.begin(), 4,
                        out + int64_t(x) * 4);
        return int64_t(width) * 4;
    }

    void WriteTrailer()
    {
        // Counts the bytes written since start_, so the offset matches what ReadExtensionArea adds
        // to its own start.
        const int64_t offset = request_.Stream.Position() - start_;
        const auto area = ExtensionBytes(params_);
        Write(std::vector<uint8_t>(area.begin(), area.end()));
        // Four bytes of extension offset, then four zero bytes of developer-directory offset, then
        // the 18-byte signature: 26 bytes in all.
        std::vector<uint8_t> footer(8, 0);
        for (int32_t i = 0; i < 4; ++i)
            footer[size_t(i)] = static_cast<uint8_t>(offset >> (8 * i));
        footer.insert(footer.end(), Signature.begin(), Signature.end());
        Write(footer);
    }

    void Write(const std::vector<uint8_t>& bytes)
    {
        SafeStreamWrite(request_.Stream, aborting_, bytes.data(), int64_t(bytes.size()));
    }

    TQkWriteRequest& request_;
    TIOParamsVals& params_;
    std::atomic<bool>& aborting_;
    TQkBitmap* alpha_ = nullptr;
    TTgaLayoutChoice choice_;
    std::vector<TRGBPixel> map_;
    std::unique_ptr<TQkQuantizer> quantizer_;
    int64_t start_ = 0;
};

} // namespace
} // namespace Tga

void WriteTargaImage(TQkWriteRequest& request)
{
    std::atomic<bool> localAborting = false;
    // Without a flag from the caller, aborting refers to one local to this call.
    std::atomic<bool>& aborting = request.Progress.Aborting ? *request.Progress.Aborting : localAborting;
    const int32_t width = request.Bitmap.GetWidth();
    const int32_t height = request.Bitmap.GetHeight();
    // An empty bitmap writes nothing and is reported through the abort flag.
    if (width < 1 || height < 1) {
        aborting = true;
        return;
    }
    // Each side must fit the header's 16-bit fields.
    if (RefuseLargerThan(request.Progress, "A Targa file", width, height, Tga::LargestTargaSide, Tga::LargestTargaSide))
        return;
    auto writer = std::make_unique<Tga::TTgaWriter>(request, aborting);
    writer->Run();
}
