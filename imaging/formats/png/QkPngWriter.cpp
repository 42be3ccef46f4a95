/*
 * Writes a bitmap as a PNG file. The writer first picks the colour type and bit depth and, for
 * palette images, the palette and its alphas. It then turns every row of every interlace pass into
 * raw samples and hands them to the row writer. ChooseLayout must run before anything else,
 * because it sets FSource, FAlpha, FHeader, FChannels and the palette state that the chunk, filter
 * and sample methods all read. FSource may be swapped for a converted or bilevel copy that the
 * writer owns. Stream errors end the write as aborting, while PNG and zlib errors become an
 * invalid-graphic error.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>

#include "codecs/png/PngErrors.h"
#include "codecs/png/PngRowWriter.h"
#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/colour/QkGrayRamp.h"
#include "imaging/core/colour/QkQuantizer.h"
#include "imaging/core/colour/QkTranslucentQuantizer.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkSavedProfile.h"
#include "imaging/formats/QkWriterBitmaps.h"
#include "imaging/formats/png/QkPng.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"
#include "platform/gfx/Graphic.h"

namespace {

// Appends the low 16 bits of value, high byte first, as PNG's big-endian fields need; for
// 0x1234ABCD it appends 0xAB then 0xCD.
void PutBigEndian16(std::vector<uint8_t>& data, uint32_t value)
{
    data.push_back(uint8_t(value >> 8));
    data.push_back(uint8_t(value));
}

// The high half goes first, so 0x0001D4A3 appends 00 01 D4 A3.
void PutBigEndian32(std::vector<uint8_t>& data, uint32_t value)
{
    PutBigEndian16(data, value >> 16);
    PutBigEndian16(data, value);
}

// A gray level of 8 bits at a depth of 1 to 16 bits.
uint32_t LevelAtDepth(uint8_t level, uint8_t depth)
{
    // At 16 bits the level is stretched by 257, so 0 stays 0 and 255 becomes 65535; shallower
    // depths take GrayRampIndex over 2 to the depth levels.
    return depth == 16 ? level * 257u : GrayRampIndex(level, 1u << depth);
}

// Packs alpha, red, green and blue into one 32-bit key, a byte each, so the same colour at two
// alphas gets two keys and two palette entries.
uint32_t TranslucentKey(const TRGBPixel& colour, uint8_t alpha)
{
    return uint32_t(alpha) << 24 | uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 | colour.b;
}

// True as soon as any row holds an alpha of 0; such pixels then get palette entry 0 of their own.
bool AnyPixelHidden(TQkBitmap& alpha)
{
    for (int32_t y = 0; y < alpha.GetHeight(); ++y) {
        const uint8_t* row = alpha.GetScanline(y);
        if (std::find(row, row + alpha.GetWidth(), 0) != row + alpha.GetWidth())
            return true;
    }
    return false;
}

// Where a palette image's indices come from.
enum class TPaletteSource {
    // A qk8p source's own indices.
    Own,
    // Indices from a quantizer of the opaque colours, with no entry kept for alpha.
    Quantized,
    // Quantized colours after one transparent entry 0, for every pixel
    // hidden as a format of one transparent entry hides it: the image's two
    // colours and their alphas did not fit one bit a pixel.
    Masked,
    // Every colour that shows with its alpha, after one transparent entry
    // 0 when a pixel is hidden.
    Translucent,
    // As Translucent, with the colours and their alphas quantized: they did
    // not fit.
    TranslucentQuantized,
};

// The file's layout and the source bitmap its samples come from.
class TPngFileWriter {
public:
    // Keeps references to the request and its parameters, so the request has to outlive the
    // writer.
    explicit TPngFileWriter(TQkWriteRequest& request) : FRequest(request), FParams(request.Params) {}
    void Write();

private:
    void ChooseLayout();
    void ChooseBilevel();
    void ChoosePalette(uint8_t depth);
    bool ChooseTranslucentPalette(uint8_t depth);
    void ChooseMaskedPalette(uint8_t depth);
    void ChooseQuantizedTranslucentPalette(uint8_t depth);
    // Entry 0 for the hidden pixels, when there are any.
    void AddHiddenEntry(bool hidden);
    // The depth asked for, or the next that holds the entries.
    void HoldEntries(uint8_t depth);
    TQkBitmap& Converted(TQkPixelFormat format);
    bool WritesGray() const { return FHeader.ColorType == PngGrayType || FHeader.ColorType == PngGrayAlphaType; }
    std::vector<TPngRawChunk> ChunksBeforeData() const;
    TPngRawChunk Background() const;
    TFilters Filters() const;
    uint32_t PixelSample(const uint8_t* row, const uint8_t* alpha, int32_t x, uint32_t channel) const;
    void BuildRow(const TPngPass& pass, int32_t y, std::vector<uint8_t>& raw) const;

    TQkWriteRequest& FRequest;
    TIOParamsVals& FParams;
    // The bitmap the samples are read from: the request's bitmap at first, later a converted or
    // bilevel copy.
    TQkBitmap* FSource = nullptr;
    // The owned copy that Converted points FSource at.
    std::unique_ptr<TQkBitmap> copy_;
    std::unique_ptr<TQkBitmap> bilevelCopy_;
    // The alpha channel, set only when the parameters write transparency; null means every sample
    // path treats the image as opaque.
    TQkBitmap* FAlpha = nullptr;
    TPngHeader FHeader;
    // Samples per pixel in the file: 3 for RGB, 4 with alpha, 2 for gray with alpha, 1 for gray
    // and palette indices; BuildRow writes this many for each pixel.
    uint32_t FChannels = 3;
    std::vector<TRGBPixel> FPalette;
    // The palette entries' alpha, for the tRNS chunk; empty when opaque.
    std::vector<uint8_t> paletteAlpha_;
    // Stays Own unless a palette-choosing method sets it; PixelSample switches on it to turn a
    // pixel into an index.
    TPaletteSource paletteSource_ = TPaletteSource::Own;
    std::unique_ptr<TQkQuantizer> FQuantizer;
    std::unique_ptr<TQkTranslucentQuantizer> translucentQuantizer_;
    // The palette index of the translucent quantizer's entry 0.
    uint32_t firstQuantizedEntry_ = 0;
    // Maps each exact colour-and-alpha key to its entry for the Translucent source; PixelSample's
    // at() lookup needs every shown pixel's key to be here.
    std::unordered_map<uint32_t, uint32_t> translucentIndex_;
};

// When the source is not already in the format, FSource is pointed at a converted copy kept alive
// in copy_. The new copy is built from the old one before it replaces it, so conversions can
// chain. The bitmap now read is returned.
TQkBitmap& TPngFileWriter::Converted(TQkPixelFormat format)
{
    if (FSource->GetPixelFormat() != format) {
        copy_ = ConvertedCopy(*FSource, format);
        FSource = copy_.get();
    }
    return *FSource;
}

// Fills the palette for up to 2 to the depth colours. With alpha, the pixels are read as 24-bit
// RGB and an exact colour-and-alpha palette is tried first. Failing that, one bit keeps two
// colours behind a transparent entry, and deeper palettes quantize colour and alpha together.
void TPngFileWriter::ChoosePalette(uint8_t depth)
{
    const int32_t colours = 1 << depth;
    if (FAlpha) {
        Converted(qk24RGB);
        if (ChooseTranslucentPalette(depth))
            return;
        // One bit a pixel keeps an image's two colours.
        if (depth == 1)
            ChooseMaskedPalette(depth);
        else
            ChooseQuantizedTranslucentPalette(depth);
        return;
    }
    // A qk8p palette of up to 2 to the depth entries is copied as it stands, and paletteSource_
    // stays Own, so the pixels' bytes are written unchanged as indices.
    if (FSource->GetPixelFormat() == qk8p && FSource->GetPaletteLength() <= colours) {
        for (int32_t i = 0; i < FSource->GetPaletteLength(); ++i)
            FPalette.push_back(FSource->GetPalette()[i]);
        return;
    }
    // Any other opaque source is quantized, and the resize pads or trims the quantizer's palette
    // to exactly 2 to the depth entries, so depth 4 always writes 16 PLTE entries.
    Converted(qk24RGB);
    paletteSource_ = TPaletteSource::Quantized;
    std::vector<TRGBPixel> entries(size_t(colours), TRGBPixel{});
    FQuantizer = std::make_unique<TQkQuantizer>(*FSource, colours, entries);
    FPalette = FQuantizer->Palette();
    FPalette.resize(entries.size());
}

// The tRNS chunk holds an alpha for every entry: an image whose colours fit
// the palette together with their alphas keeps both, at the depth asked for
// or the next that holds the entries. Spare entries are opaque black.
bool TPngFileWriter::ChooseTranslucentPalette(uint8_t depth)
{
    const bool hidden = AnyPixelHidden(*FAlpha);
    // With a hidden pixel only 255 colours may be found, leaving room for entry 0; without one,
    // all 256 entries are for colours.
    const std::optional<std::vector<TRGBAPixel>> colours = FindExactTranslucentPalette(*FSource, hidden ? 255 : 256);
    if (!colours)
        return false;
    paletteSource_ = TPaletteSource::Translucent;
    AddHiddenEntry(hidden);
    for (const TRGBAPixel& colour : *colours) {
        // The entry is built in the same field order as a 24-bit pixel and keyed from it, so
        // PixelSample's key for a pixel of this colour and alpha finds this entry.
        const TRGBPixel opaque{colour.b, colour.g, colour.r};
        translucentIndex_.emplace(TranslucentKey(opaque, colour.a), uint32_t(FPalette.size()));
        FPalette.push_back(opaque);
        paletteAlpha_.push_back(colour.a);
    }
    // For example, 6 entries asked at depth 2 need 4 bits, so the file uses 16 entries.
    HoldEntries(depth);
    return true;
}

// Levels of alpha stay levels, as far as the entries go: an entry of the
// palette is a colour with its alpha.
void TPngFileWriter::ChooseQuantizedTranslucentPalette(uint8_t depth)
{
    const bool hidden = AnyPixelHidden(*FAlpha);
    paletteSource_ = TPaletteSource::TranslucentQuantized;
    AddHiddenEntry(hidden);
    // Pixel indices are offset by this: 1 when the hidden entry took entry 0, else 0.
    firstQuantizedEntry_ = uint32_t(FPalette.size());
    // The quantizer gets 2 to the depth entries but never more than the palette has room for.
    // Depth 8 with a hidden entry gives min(256, 255) = 255. Depth 4 with one gives 16 and 17
    // entries in all, which HoldEntries raises to 8 bits.
    const int32_t entries = std::min(1 << depth, 256 - int32_t(FPalette.size()));
    translucentQuantizer_ = std::make_unique<TQkTranslucentQuantizer>(*FSource, *FAlpha, entries);
    for (const TRGBAPixel& colour : translucentQuantizer_->Palette()) {
        FPalette.push_back({colour.b, colour.g, colour.r});
        paletteAlpha_.push_back(colour.a);
    }
    HoldEntries(depth);
}

// Reached only at one bit a pixel. The two quantized colours follow an entry 0 in the background
// colour, whose tRNS alpha is 0 while the others stay opaque, and the three entries are written at
// 8 bits.
void TPngFileWriter::ChooseMaskedPalette(uint8_t depth)
{
    paletteSource_ = TPaletteSource::Masked;
    FHeader.BitDepth = 8;
    // At depth 1 this is min(2, 255) = 2 colours.
    std::vector<TRGBPixel> entries(size_t(std::min(1 << depth, 255)), TRGBPixel{});
    FQuantizer = std::make_unique<TQkQuantizer>(*FSource, int32_t(entries.size()), entries);
    FPalette = {FParams.PngBackground};
    FPalette.insert(FPalette.end(), FQuantizer->Palette().begin(), FQuantizer->Palette().end());
    // Entry 0 plus one per quantized colour: 3 entries at depth 1, however many colours the
    // quantizer returned.
    FPalette.resize(entries.size() + 1);
    paletteAlpha_ = {0};
}

// Puts the background colour with alpha 0 first; it becomes entry 0 because the palette is still
// empty whenever the choosing methods call this.
void TPngFileWriter::AddHiddenEntry(bool hidden)
{
    if (!hidden)
        return;
    FPalette.push_back(FParams.PngBackground);
    paletteAlpha_.push_back(0);
}

// Doubles the depth until the palette fits, then pads it with default entries to exactly 2 to the
// depth. The tRNS chunk is not padded, and PNG treats entries past its end as opaque. Starting
// from 1, 2, 4 or 8 with at most 256 entries, the result is one of those depths.
void TPngFileWriter::HoldEntries(uint8_t depth)
{
    FHeader.BitDepth = depth;
    while (FPalette.size() > size_t(1) << FHeader.BitDepth)
        FHeader.BitDepth = uint8_t(FHeader.BitDepth * 2);
    FPalette.resize(size_t(1) << FHeader.BitDepth);
}

// One bit a pixel: black and white as gray, any other two colours as a
// palette of their own.
void TPngFileWriter::ChooseBilevel()
{
    // FSource is switched to the bilevel bits; the bit depth is already 1 from ChooseLayout.
    const TQkBilevelImage bilevel = BilevelImage(*FSource, bilevelCopy_);
    FSource = bilevel.Bits;
    if (bilevel.BlackAndWhite()) {
        FHeader.ColorType = PngGrayType;
        return;
    }
    FHeader.ColorType = PngPaletteType;
    FPalette.assign(bilevel.Colours.begin(), bilevel.Colours.end());
}

// Decides the colour type and depth in this order. First comes 8- or 16-bit RGB when more than one
// sample is asked and the image is not saved as gray. Then come one-bit bilevel, gray with alpha
// and plain gray, and otherwise a palette.
void TPngFileWriter::ChooseLayout()
{
    TQkBitmap& bitmap = FRequest.Bitmap;
    FSource = &bitmap;
    if (WritesTransparency(bitmap, FParams))
        FAlpha = bitmap.GetAlphaChannel();
    FHeader.Width = uint32_t(bitmap.GetWidth());
    FHeader.Height = uint32_t(bitmap.GetHeight());
    FHeader.InterlaceMethod = FParams.PngInterlaced ? 1 : 0;
    const bool gray = SavedGrayFormat(bitmap, FParams, FAlpha != nullptr) != qkNone;
    if (FParams.SamplesPerPixel != 1 && !gray) {
        // Colour of 16 bits a sample keeps them when the parameters ask for 16.
        const bool wide = FParams.BitsPerSample == 16 && bitmap.GetPixelFormat() == qkRGB48;
        if (!wide)
            Converted(qk24RGB);
        FHeader.BitDepth = wide ? 16 : 8;
        FHeader.ColorType = FAlpha ? PngRgbAlphaType : PngRgbType;
        FChannels = FAlpha ? 4 : 3;
        return;
    }
    FChannels = 1;
    // Only 1, 2 or 4 bits with one sample a pixel stay shallow; 16 stays 16, and every other
    // request becomes 8, so BitsPerSample 12 writes 8.
    uint8_t depth = uint8_t(FParams.BitsPerSample);
    // Depths below 8 are a single sample's.
    const bool shallow = FParams.SamplesPerPixel == 1 && (depth == 1 || depth == 2 || depth == 4);
    if (!shallow && depth != 16)
        depth = 8;
    FHeader.BitDepth = depth;
    // One bit without alpha is bilevel; with alpha it falls through to a palette, since shallow
    // rules out gray with alpha.
    if (depth == 1 && !FAlpha) {
        ChooseBilevel();
        return;
    }
    // Gray with alpha holds the levels exactly, and a gray profile with
    // them, where a palette would hold only as many levels as it has entries.
    if (FAlpha && gray && !shallow) {
        FHeader.ColorType = PngGrayAlphaType;
        FChannels = 2;
        Converted(depth == 16 ? qk16g : qk8g);
        return;
    }
    // Gray without alpha comes from any 16-bit request, a gray pixel format, or a bitmap
    // IsGrayScale reports as gray.
    const bool grayOnly = !FAlpha &&
        (depth == 16 || bitmap.GetPixelFormat() == qk8g || bitmap.GetPixelFormat() == qk16g || bitmap.IsGrayScale());
    if (grayOnly) {
        FHeader.ColorType = PngGrayType;
        Converted(depth == 16 ? qk16g : qk8g);
        return;
    }
    FHeader.ColorType = PngPaletteType;
    // Palette indices take at most 8 bits, so a 16-bit request with alpha and colour reaching here
    // is written at 8.
    ChoosePalette(depth == 16 ? 8 : depth);
}

// bKGD in the form the colour type needs: an index for a palette, one gray level, or three levels,
// each at the file's depth.
TPngRawChunk TPngFileWriter::Background() const
{
    const TRGBPixel& colour = FParams.PngBackground;
    TPngRawChunk chunk{"bKGD", {}, true};
    if (FHeader.ColorType == PngPaletteType) {
        const bool quantized = paletteSource_ == TPaletteSource::Quantized;
        // Only a quantized palette is searched for the colour; every other palette points at entry
        // 0, which holds the background when a masked palette or a hidden entry put it there.
        const int32_t index = quantized ? FQuantizer->GetValidPaletteIndex(colour) : 0;
        chunk.Data.push_back(uint8_t(index));
    } else if (WritesGray()) {
        // Weights 77, 150 and 29 add up to 256, so the shift gives a weighted mean: white gives
        // 255 * 256 >> 8 = 255.
        const auto level = uint8_t((colour.r * 77 + colour.g * 150 + colour.b * 29) >> 8);
        PutBigEndian16(chunk.Data, LevelAtDepth(level, FHeader.BitDepth));
    } else {
        for (uint8_t level : {colour.r, colour.g, colour.b})
            PutBigEndian16(chunk.Data, LevelAtDepth(level, FHeader.BitDepth));
    }
    return chunk;
}

std::vector<TPngRawChunk> TPngFileWriter::ChunksBeforeData() const
{
    std::vector<TPngRawChunk> chunks;
    // The profile comes before the palette.
    const std::vector<uint8_t> profile = SavedProfile(FParams, WritesGray() ? TQkColorSpace::Gray : TQkColorSpace::Rgb);
    if (!profile.empty())
        chunks.push_back(PngProfileChunk(profile));
    if (FHeader.ColorType == PngPaletteType) {
        TPngRawChunk palette{"PLTE", {}, true};
        for (const TRGBPixel& entry : FPalette)
            palette.Data.insert(palette.Data.end(), {entry.r, entry.g, entry.b});
        chunks.push_back(palette);
        // tRNS follows PLTE, and only when some entry has an alpha.
        if (!paletteAlpha_.empty())
            chunks.push_back({"tRNS", paletteAlpha_, true});
    }
    TPngRawChunk physical{"pHYs", {}, true};
    // pHYs counts pixels a metre: 300 dpi gives 300 * 100 / 2.54 = 11811.02, rounded to 11811.
    PutBigEndian32(physical.Data, uint32_t(std::nearbyint(FParams.DpiX * 100 / 2.54)));
    PutBigEndian32(physical.Data, uint32_t(std::nearbyint(FParams.DpiY * 100 / 2.54)));
    // Unit 1 marks the counts as per metre.
    physical.Data.push_back(1);
    chunks.push_back(physical);
    chunks.push_back(Background());
    const std::vector<TPngRawChunk> texts = PngTextChunks(FParams);
    chunks.insert(chunks.end(), texts.begin(), texts.end());
    return chunks;
}

// PngFilter 0, 1 and 2 each pick one filter. Any other value lets the row writer choose among all
// five, but only for non-palette rows of 8 or 16 bits; every other row gets no filter.
TFilters TPngFileWriter::Filters() const
{
    switch (FParams.PngFilter) {
    case 0: return pfNone;
    case 1: return pfSub;
    case 2: return pfPaeth;
    default:
        if (FHeader.BitDepth >= 8 && FHeader.ColorType != PngPaletteType)
            return pfNone | pfSub | pfUp | pfAverage | pfPaeth;
        return pfNone;
    }
}

// Sample `channel` of pixel x at the file's depth.
uint32_t TPngFileWriter::PixelSample(const uint8_t* row, const uint8_t* alpha, int32_t x, uint32_t channel) const
{
    // For RGB, 16-bit colour is read little-endian from the 48-bit pixel in file order, while
    // 8-bit colour lies blue first, so channel 0 reads byte 2. Channel 3 is the alpha, stretched
    // by 257 at 16 bits.
    if (FHeader.ColorType == PngRgbType || FHeader.ColorType == PngRgbAlphaType) {
        if (FHeader.BitDepth == 16)
            return channel == 3 ? alpha[x] * 257u : LoadLe16(&row[(x * 3 + int32_t(channel)) * 2]);
        return channel == 3 ? alpha[x] : row[x * 3 + 2 - int32_t(channel)];
    }
    // Bilevel bits are copied one per pixel as they stand.
    if (FSource->GetPixelFormat() == qk1g)
        return GetPackedSample(row, uint64_t(x), 1);
    if (FHeader.ColorType == PngGrayAlphaType && channel == 1)
        return LevelAtDepth(alpha[x], FHeader.BitDepth);
    // 16-bit gray is copied and 8-bit gray is scaled to the file's depth.
    if (WritesGray())
        return FSource->GetPixelFormat() == qk16g ? LoadLe16(&row[x * 2]) : LevelAtDepth(row[x], FHeader.BitDepth);
    if (paletteSource_ == TPaletteSource::Own)
        return row[x];
    // Every remaining source was converted to 24-bit RGB by the palette choice, so the pixel is
    // read as one.
    const TRGBPixel& colour = reinterpret_cast<const TRGBPixel*>(row)[x];
    switch (paletteSource_) {
    case TPaletteSource::Masked:
        // A pixel ShowsWithoutBlending accepts gets its quantized index shifted past entry 0;
        // every other pixel gets the transparent entry 0.
        return ShowsWithoutBlending(alpha[x]) ? uint32_t(FQuantizer->GetValidPaletteIndex(colour)) + 1 : 0;
    // Hidden pixels map to entry 0, and any other pixel's exact key was entered by
    // ChooseTranslucentPalette.
    case TPaletteSource::Translucent: return alpha[x] == 0 ? 0 : translucentIndex_.at(TranslucentKey(colour, alpha[x]));
    case TPaletteSource::TranslucentQuantized:
        return alpha[x] == 0 ? 0 : firstQuantizedEntry_ + uint32_t(translucentQuantizer_->IndexOf(colour, alpha[x]));
    default: return uint32_t(FQuantizer->GetValidPaletteIndex(colour));
    }
}

// Fills raw with one pass row. Pixel k of the pass is column Start + k * Step, and its samples go
// to slot k * FChannels + c. The zero fill leaves the unused bits after a packed row's last sample
// at 0.
void TPngFileWriter::BuildRow(const TPngPass& pass, int32_t y, std::vector<uint8_t>& raw) const
{
    const uint8_t* row = FSource->GetScanline(y);
    const uint8_t* alpha = FAlpha ? FAlpha->GetScanline(y) : nullptr;
    std::fill(raw.begin(), raw.end(), 0);
    for (uint32_t k = 0; k < pass.Columns.Count; ++k) {
        const auto x = int32_t(pass.Columns.Start + k * pass.Columns.Step);
        for (uint32_t c = 0; c < FChannels; ++c) {
            const uint32_t value = PixelSample(row, alpha, x, c);
            const size_t index = size_t(k) * FChannels + c;
            // At 16 bits a slot takes two bytes, high first: RGBA slot 9 (k = 2, c = 1) fills
            // bytes 18 and 19.
            if (FHeader.BitDepth == 16) {
                raw[index * 2] = uint8_t(value >> 8);
                raw[index * 2 + 1] = uint8_t(value);
            } else if (FHeader.BitDepth == 8) {
                raw[index] = uint8_t(value);
            } else {
                SetPackedSample(raw.data(), index, FHeader.BitDepth, value);
            }
        }
    }
}

void TPngFileWriter::Write()
{
    // The layout comes first, since the header, the chunks and the filters are all read from it.
    ChooseLayout();
    TPngRowWriter writer(FRequest.Stream, FHeader, ChunksBeforeData(), Filters(),
                         std::clamp(FParams.PngCompression, 0, 9));
    // Progress counts the rows of all passes together, matching RowsWritten.
    TQkRowProgress progress(FRequest.Progress, int32_t(writer.RowCount()));
    std::vector<uint8_t> raw;
    for (const TPngPass& pass : writer.Passes()) {
        raw.resize(pass.RowBytes);
        for (uint32_t i = 0; i < pass.Rows; ++i) {
            // An abort stops between rows and returns without calling Finish.
            if (IsAborting(FRequest.Progress))
                return;
            BuildRow(pass, int32_t(pass.FirstRow + i * pass.RowStep), raw);
            writer.WriteRow(raw.data());
            progress.Report(int32_t(writer.RowsWritten()));
        }
    }
    writer.Finish();
}

} // namespace

void WritePngImage(TQkWriteRequest& request)
{
    // An empty bitmap is not written, and the request is marked aborting.
    if (request.Bitmap.IsEmpty()) {
        SetAborting(request.Progress);
        return;
    }
    try {
        TPngFileWriter writer(request);
        writer.Write();
    } catch (const EStreamError&) {
        SetAborting(request.Progress);
    } catch (const EPngError&) {
        throw EInvalidGraphic("Error on creating PNG");
    } catch (const EPNGZLIBError&) {
        throw EInvalidGraphic("Error on creating PNG");
    }
}
