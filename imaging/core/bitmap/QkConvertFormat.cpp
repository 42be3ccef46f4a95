// Pixel-format conversion of TQkBitmap: one converter from any format to
// any other, and the in-place conversion in every storage location.

#include "imaging/core/bitmap/QkBilevel.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/bitmap/QkPixelRows.h"
#include "imaging/core/colour/QkColorReduction.h"
#include "imaging/core/colour/QkColorRoutines.h"
#include "imaging/core/colour/QkQuantizer.h"
#include "imaging/core/support/QkMemoryFailure.h"

#include "platform/core/ByteReader.h"
#include "platform/gfx/Bitmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Rec. 709 weights of the 16-bit and float gray targets (the 8-bit gray
// target uses the library's gray weights instead).
constexpr int64_t WideRed = 212;
constexpr int64_t WideGreen = 713;
constexpr int64_t WideBlue = 75;
constexpr double FloatRed = 0.2126;
constexpr double FloatGreen = 0.7152;
constexpr double FloatBlue = 0.0722;

float ReadFloat(const uint8_t* p)
{
    float value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void WriteFloat(uint8_t* p, double value)
{
    const auto stored = static_cast<float>(value);
    std::memcpy(p, &stored, sizeof stored);
}

bool IsWideFormat(TQkPixelFormat format) { return format == qk16g || format == qk32f || format == qkRGB48; }

// Pairs whose source is first turned into 24-bit RGB in place.
bool GoesThroughRGB(TQkPixelFormat source, TQkPixelFormat target, uint8_t bilevelMethod)
{
    if ((target == qkCMYK || target == qkCIELab) && source != qk24RGB)
        return true;
    if ((source == qkCMYK || source == qkCIELab || source == qk32RGB) && target != qk24RGB && target != qk32RGB)
        return true;
    return source == qkRGB48 && (target == qk8p || (target == qk1g && bilevelMethod == 1));
}

// One pixel of RGB written in a format that is not a palette, 1-bit or
// wide-to-wide one.
void EncodeRGB(const TRGBPixel& pixel, uint8_t* out, TQkPixelFormat target)
{
    switch (target) {
    case qk8g: *out = RGBPixelToGray(pixel); break;
    case qk16g:
        StoreLe16(out,
                  static_cast<uint16_t>(
                      (pixel.r * 257 * WideRed + pixel.g * 257 * WideGreen + pixel.b * 257 * WideBlue) / 1000));
        break;
    case qk24RGB: std::memcpy(out, &pixel, 3); break;
    case qk32f: WriteFloat(out, (pixel.r * FloatRed + pixel.g * FloatGreen + pixel.b * FloatBlue) / 255); break;
    case qkRGB48:
        StoreLe16(out, static_cast<uint16_t>(pixel.r * 257));
        StoreLe16(out + 2, static_cast<uint16_t>(pixel.g * 257));
        StoreLe16(out + 4, static_cast<uint16_t>(pixel.b * 257));
        break;
    case qk32RGB:
        std::memcpy(out, &pixel, 3);
        out[3] = 255;
        break;
    case qkCMYK:
    case qkCIELab: {
        TRGBPixel source = pixel;
        ConvertColorRow(&source, ckBGR, out, nullptr, 1, target == qkCMYK ? ckCMYK : ckCIELab);
        break;
    }
    case qkNone:
    case qk1g:
    case qk8p: break;
    }
}

// The pairs between the 16-bit, float and 48-bit formats, which keep more
// than 8 bits.
void ConvertWidePixel(const uint8_t* in, TQkPixelFormat source, uint8_t* out, TQkPixelFormat target)
{
    if (source == qk16g) {
        const uint16_t v = LoadLe16(in);
        if (target == qk32f)
            WriteFloat(out, v / 65535.0);
        else
            for (int channel = 0; channel < 3; ++channel)
                StoreLe16(out + channel * 2, v);
    } else if (source == qk32f) {
        const uint16_t v = FloatToWord(std::trunc(static_cast<double>(ReadFloat(in)) * 65535));
        for (int channel = 0; channel < (target == qkRGB48 ? 3 : 1); ++channel)
            StoreLe16(out + channel * 2, v);
    } else {
        const int64_t r = LoadLe16(in);
        const int64_t g = LoadLe16(in + 2);
        const int64_t b = LoadLe16(in + 4);
        if (target == qk16g)
            StoreLe16(out, static_cast<uint16_t>((r * WideRed + g * WideGreen + b * WideBlue) / 1000));
        else
            WriteFloat(out, (r * FloatRed / 256 + g * FloatGreen / 256 + b * FloatBlue / 256) / 255);
    }
}

// qk16g to 24-bit with a display range: values limited to the range, which
// is then stretched over 0..255.
uint8_t RangedGray(uint16_t v, double low, double high)
{
    const double clamped = std::clamp(static_cast<double>(v), std::trunc(low), std::trunc(high));
    return FloatToByte(std::trunc((clamped - std::trunc(low)) / (high - low) * 255));
}

void SetGrayRamp(TQkBitmap& bitmap)
{
    for (int32_t i = 0; i < 256; ++i)
        bitmap.SetPaletteColor(i,
                               MakeRGBPixel(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)));
}

// False when a copy finds no room.
bool ConvertToMono(TQkBitmap& source, TQkBitmap& target)
{
    switch (target.BilevelMethod()) {
    case 0: {
        const int32_t width = target.GetWidth();
        std::vector<TRGBPixel> row(static_cast<size_t>(width));
        for (int32_t y = 0; y < target.GetHeight(); ++y) {
            uint8_t* bits = target.GetScanline(y);
            if (!bits || !ReadRowAsRGB(source, y, row.data(), qkHighByte))
                continue;
            for (int32_t x = 0; x < width; ++x)
                SetBit(bits, x, DitherBit(DitherLevelOfRGB(row[x]), x, y));
        }
        return true;
    }
    case 1: return ConvertToBilevel(source, target, -1, nullptr);
    default: return true;
    }
}

// Palette targets from a 1-bit or gray source: black and white, or the
// gray ramp, with the gray byte as the index.
void ConvertToGrayIndices(TQkBitmap& source, TQkBitmap& target)
{
    const bool mono = source.GetPixelFormat() == qk1g;
    if (mono) {
        target.SetPaletteColor(0, MakeRGBPixel(0, 0, 0));
        target.SetPaletteColor(1, MakeRGBPixel(255, 255, 255));
    } else {
        SetGrayRamp(target);
    }
    const int32_t width = target.GetWidth();
    std::vector<TRGBPixel> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < target.GetHeight(); ++y) {
        uint8_t* indices = target.GetScanline(y);
        if (!indices || !ReadRowAsRGB(source, y, row.data(), qkHighByte))
            continue;
        for (int32_t x = 0; x < width; ++x)
            indices[x] = mono ? (row[x].r != 0 ? 1 : 0) : row[x].r;
    }
}

void ConvertRows(TQkBitmap& source, TQkBitmap& target)
{
    const TQkPixelFormat from = source.GetPixelFormat();
    const TQkPixelFormat to = target.GetPixelFormat();
    const int32_t width = target.GetWidth();
    const int32_t sourceBytes = QkBytesPerPixel(from);
    const int32_t targetBytes = QkBytesPerPixel(to);
    const bool wideToWide = IsWideFormat(from) && IsWideFormat(to);
    const bool ranged = from == qk16g && target.RangeMin() != target.RangeMax();
    std::vector<TRGBPixel> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < target.GetHeight(); ++y) {
        uint8_t* out = target.GetScanline(y);
        if (!out || !ReadRowAsRGB(source, y, row.data(), qkHighByte))
            continue;
        const uint8_t* in = source.GetScanline(y);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = out + static_cast<int64_t>(x) * targetBytes;
            if (wideToWide) {
                ConvertWidePixel(in + static_cast<int64_t>(x) * sourceBytes, from, pixel, to);
                continue;
            }
            if (ranged) {
                const uint8_t v = RangedGray(LoadLe16(in + x * 2), target.RangeMin(), target.RangeMax());
                row[x] = MakeRGBPixel(v, v, v);
            }
            EncodeRGB(row[x], pixel, to);
        }
    }
}

void CopyRows(TQkBitmap& source, TQkBitmap& target)
{
    const auto length = static_cast<size_t>(std::min(source.GetRowLen(), target.GetRowLen()));
    for (int32_t y = 0; y < target.GetHeight(); ++y) {
        const uint8_t* in = source.GetScanline(y);
        uint8_t* out = in ? target.GetScanline(y) : nullptr;
        if (out)
            std::memcpy(out, in, length);
    }
    source.CopyPaletteTo(&target);
}

// A palette of up to PaletteColors entries for a 24-bit source, and each
// pixel's index in it.
void ConvertByQuantizer(TQkBitmap& source, TQkBitmap& target)
{
    std::array<TRGBPixel, 256> palette{};
    const TQkQuantizer quantizer(source, target.PaletteColors(), palette);
    for (int32_t i = 0; i < static_cast<int32_t>(palette.size()); ++i)
        target.SetPaletteColor(i, palette[static_cast<size_t>(i)]);
    const int32_t width = target.GetWidth();
    for (int32_t y = 0; y < target.GetHeight(); ++y) {
        const auto* pixels = reinterpret_cast<const TRGBPixel*>(source.GetScanline(y));
        uint8_t* indices = pixels ? target.GetScanline(y) : nullptr;
        for (int32_t x = 0; indices && x < width; ++x)
            indices[x] = static_cast<uint8_t>(quantizer.GetValidPaletteIndex(pixels[x]));
    }
}

// False when a copy finds no room.
bool ConvertPixels(TQkBitmap& source, TQkBitmap& target)
{
    const TQkPixelFormat from = source.GetPixelFormat();
    const TQkPixelFormat to = target.GetPixelFormat();
    if (from == qkNone)
        return true;
    if (to == qk1g && from != to)
        return ConvertToMono(source, target);
    if (from == to)
        CopyRows(source, target);
    else if (to != qk8p)
        ConvertRows(source, target);
    else if (from != qk24RGB)
        ConvertToGrayIndices(source, target);
    else
        ConvertByQuantizer(source, target);
    return true;
}

} // namespace

bool TQkBitmap::CopyAndConvertFormat(TQkBitmap& source)
{
    if (source.GetWidth() != GetWidth() || source.GetHeight() != GetHeight() || FLocation == qkTBitmap)
        return false;
    const TQkPixelFormat from = source.GetPixelFormat();
    if (from != qkNone && GoesThroughRGB(from, GetPixelFormat(), FBilevelMethod) &&
        !source.ConvertToPixelFormat(qk24RGB))
        return false;
    // The alpha channel is copied before any pixel changes.
    std::unique_ptr<TQkBitmap> alpha;
    if (source.HasAlphaChannel() && !source.IsAlphaChannel() && !IsAlphaChannel()) {
        alpha = CreateAlphaChannel(FWidth, FHeight, FLocation);
        alpha->Assign(source.GetAlphaChannel());
        if (alpha->IsEmpty() != source.GetAlphaChannel()->IsEmpty())
            return false;
    }
    if (!ConvertPixels(source, *this))
        return false;
    if (alpha)
        AttachAlphaChannel(std::move(alpha));
    SyncPaletteToTBitmap();
    return true;
}

bool TQkBitmap::SetPixelFormat(TQkPixelFormat format)
{
    return format == GetPixelFormat() || ConvertToPixelFormat(format);
}

bool TQkBitmap::ConvertToPixelFormat(TQkPixelFormat format)
{
    if (format == qkNone || static_cast<int>(format) >= QkPixelFormatCount)
        return false;
    if (FLocation == qkTBitmap)
        return ConvertStoreFormat(format);
    if (IsEmpty()) {
        SetFormatFields(format);
        return true;
    }
    TQkBitmap old;
    TransferStorageTo(old);
    FWidth = old.FWidth;
    FHeight = old.FHeight;
    FPixelFormat = format;
    // The image stays as it was rather than being lost, also when memory
    // runs out midway.
    const auto giveBack = [&] {
        if (FAlphaChannel)
            old.FAlphaChannel = std::move(FAlphaChannel);
        old.TransferStorageTo(*this);
        FDirty = false;
    };
    bool converted = false;
    try {
        converted = AllocatePixels();
        if (converted) {
            FDirty = false;
            FIsAlphaChannel = old.FIsAlphaChannel;
            FAlphaChannel = std::move(old.FAlphaChannel);
            converted = ConvertFromUnchanged(old);
        }
    } catch (...) {
        giveBack();
        throw;
    }
    if (!converted)
        giveBack();
    return converted;
}

bool TQkBitmap::ConvertFromUnchanged(TQkBitmap& source)
{
    if (!GoesThroughRGB(source.GetPixelFormat(), GetPixelFormat(), FBilevelMethod))
        return CopyAndConvertFormat(source);
    // The copy costs no more than converting `source` itself would: that
    // too holds the image in both formats until it is done.
    TQkBitmap rgb;
    rgb.SetLocation(source.Location());
    return rgb.Allocate(FWidth, FHeight, qk24RGB) && rgb.CopyAndConvertFormat(source) && CopyAndConvertFormat(rgb);
}

bool TQkBitmap::ConvertStoreFormat(TQkPixelFormat format)
{
    // A format the store does not hold as it is leaves the image as it is.
    if (QkTBitmapKeptFormat(format) != format)
        return false;
    if (FStore && !FStore->Empty() && !ConvertStorePixels(format))
        return false;
    if (FStore && FStore->Empty() && (format == qk1g || format == qk24RGB))
        FStore->SetPixelFormat(format == qk1g ? pf1bit : pf24bit);
    SetFormatFields(format);
    BuildRowPointerCache();
    return true;
}

bool TQkBitmap::ConvertStorePixels(TQkPixelFormat format)
{
    const TPixelFormat store = FStore->PixelFormat();
    if (store == pf1bit && format == qk24RGB) {
        // Expanded beside the store, which keeps its pixels until the
        // expansion is whole.
        TBitmap expanded;
        if (!FinishesWithinMemory([&] { ExpandMonoTBitmapTo24(*FStore, expanded, nullptr); })) {
            NoteShortage();
            return false;
        }
        FStore->SwapPixels(expanded);
        return true;
    }
    if (store == pf24bit && format == qk1g) {
        TQkBitmap wrapper;
        wrapper.EncapsulateTBitmap(FStore, false);
        if (FBilevelMethod == 0)
            return DitherTo1Bit(wrapper, nullptr);
        return FBilevelMethod != 1 || ThresholdTo1Bit(wrapper, -1, nullptr);
    }
    // The other pairs convert in memory, which holds every format, and the
    // store receives the result.
    TQkBitmap converted;
    converted.SetLocation(qkMemory);
    return converted.AssignImage(*this) && converted.ConvertToPixelFormat(format) && TakeOverImage(converted);
}
