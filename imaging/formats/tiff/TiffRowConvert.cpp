/*
 * Turns one row of decoded TIFF samples into the row format of the bitmap. Free functions decide
 * whether a layout is supported, which format the bitmap takes and which sample holds alpha.
 * TTiffRowConverter::Convert then picks a routine by destination format and sample depth, and that
 * routine dispatches on photometric interpretation. After the colours are written, the alpha
 * sample is copied into the alpha row, and associated alpha is divided back out of 24-bit colours.
 * The unpacked_ and scratch_ buffers are reused from one row to the next.
 */
#include "imaging/formats/tiff/TiffRowConvert.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/colour/QkColorRoutines.h"
#include "imaging/formats/bmp/QkBmpBytes.h"
#include "imaging/formats/tiff/TiffPage.h"

namespace {

constexpr uint32_t ExtraAssociatedAlpha = 1;
constexpr uint32_t ExtraUnassociatedAlpha = 2;

bool IsGray(const TTiffPage& page) { return page.Photometric == tpWhiteIsZero || page.Photometric == tpBlackIsZero; }

// A page of one bit a pixel whose set bits are black: WhiteIsZero, or a
// palette of white then black.
bool SetBitIsBlack(const TTiffPage& page)
{
    // A one-bit palette page counts here only when its palette is white followed by black.
    return page.Photometric == tpWhiteIsZero ||
        (page.Photometric == tpPalette && BilevelPaletteOf(page.ColorMap) == TBmpBilevelPalette::WhiteBlack);
}

// The eight indexes of a byte of one-bit samples, most significant first,
// or inverted.
using TByteIndexes = std::array<std::array<uint8_t, 8>, 256>;
TByteIndexes ByteIndexes(bool inverted)
{
    // Entry [byte][bit] holds bit 7 minus bit of the byte. For example, 0xA0 gives
    // 1,0,1,0,0,0,0,0, and the inverted table gives 0,1,0,1,1,1,1,1.
    TByteIndexes table{};
    for (size_t byte = 0; byte < table.size(); ++byte)
        for (size_t bit = 0; bit < 8; ++bit)
            table[byte][bit] = uint8_t(((byte >> (7 - bit)) & 1) ^ (inverted ? 1 : 0));
    return table;
}

} // namespace

int32_t TiffColourSamples(uint32_t photometric)
{
    switch (photometric) {
    case tpRgb:
    case tpYCbCr:
    case tpCieLab: return 3;
    case tpSeparated: return 4;
    default: return 1;
    }
}

int32_t TiffAlphaSample(const TTiffPage& page)
{
    const int32_t colours = TiffColourSamples(page.Photometric);
    // A return of -1 means the page has no alpha sample.
    if (page.Samples <= colours)
        return -1;
    if (!page.ExtraSamples.empty()) {
        const uint32_t kind = page.ExtraSamples[0];
        // Only the first extra sample is examined. It sits right after the colour samples, so its
        // index equals the number of colours.
        return kind == ExtraAssociatedAlpha || kind == ExtraUnassociatedAlpha ? colours : -1;
    }
    // Files that leave ExtraSamples out still mean alpha by these layouts.
    const bool implied = (page.Photometric == tpRgb && page.Samples == 4) || (colours == 1 && page.Samples == 2);
    return implied ? colours : -1;
}

bool TiffLayoutSupported(const TTiffPage& page)
{
    // Depths of 1 to 8 bits, or exactly 16, are accepted. A depth of 12, for example, is refused.
    const bool bitsKnown = page.Bits >= 1 && page.Bits <= 16 && (page.Bits <= 8 || page.Bits == 16);
    if (!bitsKnown || !page.UniformBits || page.Samples < TiffColourSamples(page.Photometric))
        return false;
    switch (page.Photometric) {
    case tpWhiteIsZero:
    case tpBlackIsZero:
    case tpRgb:
    case tpSeparated: return true;
    case tpPalette: return !page.ColorMap.empty();
    case tpCieLab: return page.Bits == 8;
    // YCbCr pages are supported only when JPEG-compressed.
    case tpYCbCr: return page.Compression == tcJpeg;
    default: return false;
    }
}

bool TiffTwoColourPage(const TTiffPage& page)
{
    return page.Bits == 1 && page.Samples == 1 && page.Photometric == tpPalette &&
        BilevelPaletteOf(page.ColorMap) == TBmpBilevelPalette::Colours;
}

TQkPixelFormat TiffDestinationFormat(const TTiffPage& page, bool native)
{
    // One-bit pages stay packed as qk1g unless their palette has two colours other than the
    // white/black pairs, which become 8-bit indexes.
    if (page.Bits == 1 && page.Samples == 1)
        return TiffTwoColourPage(page) ? qk8p : qk1g;
    // Without native formats, every page that is not one bit per pixel becomes 24-bit RGB.
    if (!native)
        return qk24RGB;
    if (page.Bits == 8 && page.Samples == 1 && page.Photometric == tpPalette)
        return qk8p;
    if (page.Samples == 1 && IsGray(page) && page.Bits == 8)
        return qk8g;
    // Samples beside the gray or the colours (alpha, which goes to the alpha
    // channel) leave 16 bits their depth.
    if (IsGray(page) && page.Bits == 16)
        return qk16g;
    if (page.Photometric == tpSeparated && page.Samples >= 4 && (page.Bits == 8 || page.Bits == 16))
        return qkCMYK;
    if (page.Photometric == tpRgb && page.Bits == 16 && page.Samples >= 3)
        return qkRGB48;
    return qk24RGB;
}

TTiffRowConverter::TTiffRowConverter(const TTiffPage& page, TQkPixelFormat destination, TIOParamsVals* params,
                                     bool withAlpha)
    : page_(page), destination_(destination), params_(params), alphaSample_(withAlpha ? TiffAlphaSample(page) : -1),
      associated_(!page.ExtraSamples.empty() && page.ExtraSamples[0] == ExtraAssociatedAlpha),
      grayShift_(page.Software.starts_with("Look@Molli v1.1") ? 4 : 8)
{}

bool TTiffRowConverter::InPlace() const
{
    // One-bit output only inverts or copies bytes one for one, so it can always work inside the
    // source row.
    if (destination_ == qk1g)
        return true;
    // An alpha sample is read again after the colours are written (gray
    // with alpha in three samples would otherwise fit).
    const bool wholeBytes = page_.Bits == 8 || page_.Bits == 16;
    // The source and destination pixels must be the same size. For example, 8-bit RGB gives 3
    // bytes, matching qk24RGB, and 8-bit CMYK gives 4 bytes, matching qkCMYK.
    return wholeBytes && alphaSample_ < 0 && int64_t(page_.Samples) * page_.Bits / 8 == QkBytesPerPixel(destination_);
}

// One value per sample, most significant bits first. The fax codecs give 1
// for a white run, which a page's samples hold as 0.
void TTiffRowConverter::Unpack(const uint8_t* packed, int64_t count)
{
    unpacked_.resize(size_t(count));
    // For example, a 4-bit depth gives a mask of 15, and fax pages XOR each sample with that mask.
    const uint32_t mask = (1u << page_.Bits) - 1;
    const uint32_t flip = page_.Fax() ? mask : 0;
    int64_t bit = 0;
    for (int64_t i = 0; i < count; ++i, bit += page_.Bits) {
        // A sample spans at most two bytes.
        const uint32_t pair = uint32_t(packed[bit / 8]) << 8 | ((bit % 8) + page_.Bits > 8 ? packed[bit / 8 + 1] : 0);
        unpacked_[size_t(i)] = uint16_t(((pair >> (16 - bit % 8 - page_.Bits)) & mask) ^ flip);
    }
}

uint8_t TTiffRowConverter::Eight(uint32_t sample) const
{
    if (page_.Bits == 8)
        return uint8_t(sample);
    if (page_.Bits == 16)
        return uint8_t(sample >> 8);
    // Other depths scale to 0–255. For example, a 4-bit 7 becomes 7 × 255 / 15 = 119.
    return uint8_t(sample * 255 / ((1u << page_.Bits) - 1));
}

void TTiffRowConverter::Convert(const uint8_t* packed, int64_t pixels, uint8_t* destination, uint8_t* alpha)
{
    // The bilevel and two-colour cases come first because they read packed bits, whatever the
    // photometric interpretation.
    if (destination_ == qk1g) {
        Bilevel(packed, pixels, destination);
    } else if (TiffTwoColourPage(page_)) {
        TwoColourIndexes(packed, pixels, destination);
    } else if (page_.Bits == 8) {
        Samples(packed, pixels, destination, alpha);
    } else if (page_.Bits == 16) {
        // Sixteen-bit samples are read as native uint16 values straight from the row bytes.
        Samples(reinterpret_cast<const uint16_t*>(packed), pixels, destination, alpha);
    } else {
        // Depths other than 8 and 16 are first unpacked into one 16-bit value per sample.
        Unpack(packed, pixels * page_.Samples);
        Samples(unpacked_.data(), pixels, destination, alpha);
    }
}

template <typename T>
void TTiffRowConverter::Samples(const T* samples, int64_t pixels, uint8_t* destination, uint8_t* alpha)
{
    switch (page_.Photometric) {
    case tpWhiteIsZero:
    case tpBlackIsZero: Gray(samples, pixels, destination); break;
    case tpPalette: Palette(samples, pixels, destination); break;
    case tpRgb: Rgb(samples, pixels, destination); break;
    case tpSeparated: Cmyk(samples, pixels, destination); break;
    case tpCieLab: Lab(samples, pixels, destination); break;
    default: break;
    }
    // Alpha is read from the samples after the colours have been written, which is why InPlace
    // refuses pages with an alpha sample.
    if (alpha && alphaSample_ >= 0)
        Alpha(samples, pixels, alpha);
    if (associated_ && alphaSample_ >= 0 && destination_ == qk24RGB)
        Unassociate(samples, pixels, destination);
}

// Raw data stores 0 as white exactly where a set bit is black, the fax
// codecs' 1 means white in the code's terms, which other pages turn round.
void TTiffRowConverter::Bilevel(const uint8_t* packed, int64_t pixels, uint8_t* destination) const
{
    const size_t bytes = size_t((pixels + 7) / 8);
    // The row is inverted when exactly one of "set bit is black" and "fax page" holds. A fax page
    // with WhiteIsZero is therefore copied unchanged.
    const bool invert = SetBitIsBlack(page_) != page_.Fax();
    if (invert)
        for (size_t i = 0; i < bytes; ++i)
            destination[i] = uint8_t(~packed[i]);
    else if (destination != packed)
        std::memcpy(destination, packed, bytes);
}

// A page of two colours may be at the pixel limit: its bits become indexes
// a byte at a time, as the fax codecs' 1 for white is the page's 0.
void TTiffRowConverter::TwoColourIndexes(const uint8_t* packed, int64_t pixels, uint8_t* destination) const
{
    static const TByteIndexes stored = ByteIndexes(false);
    static const TByteIndexes faxed = ByteIndexes(true);
    const TByteIndexes& table = page_.Fax() ? faxed : stored;
    // Whole bytes are copied eight indexes at a time, then the last partial byte is read bit by
    // bit. For example, 13 pixels take one whole byte, then bits 0 to 4 of packed[1].
    const int64_t whole = pixels / 8;
    for (int64_t i = 0; i < whole; ++i)
        std::memcpy(destination + 8 * i, table[packed[i]].data(), 8);
    for (int64_t x = whole * 8; x < pixels; ++x)
        destination[x] = table[packed[whole]][size_t(x % 8)];
}

template <typename T>
void TTiffRowConverter::Gray(const T* samples, int64_t pixels, uint8_t* destination) const
{
    const bool white0 = page_.Photometric == tpWhiteIsZero;
    const int32_t step = page_.Samples;
    for (int64_t x = 0; x < pixels; ++x) {
        const uint32_t sample = samples[x * step];
        if (destination_ == qk16g) {
            // Output to qk16g keeps the full 16-bit sample and inverts it when 0 means white.
            const uint16_t word = uint16_t(white0 ? 65535 - sample : sample);
            std::memcpy(destination + x * 2, &word, 2);
            continue;
        }
        uint8_t level = page_.Bits == 16 ? uint8_t(sample >> grayShift_) : Eight(sample);
        if (white0)
            level = page_.Bits == 16 ? uint8_t((65535 - sample) >> grayShift_) : uint8_t(255 - level);
        if (destination_ == qk8g)
            destination[x] = level;
        else
            std::memset(destination + x * 3, level, 3);
    }
}

template <typename T>
void TTiffRowConverter::Palette(const T* samples, int64_t pixels, uint8_t* destination) const
{
    const int32_t step = page_.Samples;
    for (int64_t x = 0; x < pixels; ++x) {
        const uint32_t index = samples[x * step];
        if (destination_ == qk8p)
            destination[x] = uint8_t(index);
        else
            std::memcpy(destination + x * 3, &page_.ColorMap[std::min<size_t>(index, page_.ColorMap.size() - 1)], 3);
    }
}

template <typename T>
void TTiffRowConverter::Rgb(const T* samples, int64_t pixels, uint8_t* destination) const
{
    const int32_t step = page_.Samples;
    if (destination_ == qkRGB48) {
        for (int64_t x = 0; x < pixels; ++x)
            std::memmove(destination + x * 6, samples + x * step, 6);
        return;
    }
    for (int64_t x = 0; x < pixels; ++x) {
        const T* pixel = samples + x * step;
        const uint8_t red = Eight(pixel[0]);
        const uint8_t green = Eight(pixel[1]);
        const uint8_t blue = Eight(pixel[2]);
        // The bitmap stores each pixel as blue, green, red.
        destination[x * 3] = blue;
        destination[x * 3 + 1] = green;
        destination[x * 3 + 2] = red;
    }
}

// qkCMYK stores 255 minus the ink that the file holds.
template <typename T>
void TTiffRowConverter::Cmyk(const T* samples, int64_t pixels, uint8_t* destination)
{
    const int32_t step = page_.Samples;
    uint8_t* stored = destination;
    if (destination_ != qkCMYK) {
        scratch_.resize(size_t(pixels) * 4);
        stored = scratch_.data();
    }
    for (int64_t x = 0; x < pixels; ++x)
        for (int32_t s = 0; s < 4; ++s)
            stored[x * 4 + s] = uint8_t(255 - Eight(samples[x * step + s]));
    if (destination_ != qkCMYK)
        ConvertColor(stored, ckCMYK, destination, ckBGR, int32_t(pixels), params_);
}

template <typename T>
void TTiffRowConverter::Lab(const T* samples, int64_t pixels, uint8_t* destination)
{
    const int32_t step = page_.Samples;
    scratch_.resize(size_t(pixels) * 3);
    for (int64_t x = 0; x < pixels; ++x)
        for (int32_t s = 0; s < 3; ++s)
            scratch_[size_t(x * 3 + s)] = uint8_t(samples[x * step + s]);
    ConvertColor(scratch_.data(), ckCIELab, destination, ckBGR, int32_t(pixels), params_);
}

template <typename T>
void TTiffRowConverter::Alpha(const T* samples, int64_t pixels, uint8_t* alpha) const
{
    for (int64_t x = 0; x < pixels; ++x)
        alpha[x] = Eight(samples[x * page_.Samples + alphaSample_]);
}

// Associated alpha has the colours multiplied in; the bitmap keeps them apart.
template <typename T>
void TTiffRowConverter::Unassociate(const T* samples, int64_t pixels, uint8_t* destination) const
{
    for (int64_t x = 0; x < pixels; ++x) {
        const uint32_t alpha = Eight(samples[x * page_.Samples + alphaSample_]);
        for (int32_t c = 0; c < 3; ++c) {
            uint8_t& colour = destination[x * 3 + c];
            // Rounded division, capped at 255. For example, colour 64 with alpha 128 gives (64 ×
            // 255 + 64) / 128 = 128. A pixel with alpha 0 becomes black.
            colour = uint8_t(alpha == 0 ? 0 : std::min<uint32_t>(255, (colour * 255 + alpha / 2) / alpha));
        }
    }
}
