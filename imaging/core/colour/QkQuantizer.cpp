/*
 * Builds the palette once in the constructor, chosen by pixel format: a qk8p bitmap copies its own
 * palette, a qk24RGB bitmap goes through BuildEngine, and another gray bitmap gets a ramp; other
 * formats leave FPalette empty. GetPaletteIndex answers from the source chosen, checked in this
 * order: exact colours, qk8p palette, gray ramp, neural engine, box engine. GetValidPaletteIndex
 * falls back to a nearest-colour search over FPalette. Both exact-palette finders rely on
 * DistinctShownColours and its packed 32-bit keys.
 */
#include "imaging/core/colour/QkQuantizer.h"

#include "imaging/core/QkSettings.h"
#include "imaging/core/colour/QkColorReduction.h"
#include "imaging/core/colour/QkGrayRamp.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace {

// Box splitting below this many colours when the method is automatic.
constexpr int32_t NeuralFromColors = 128;

// n 300 with 256 entries gives 256, n 0 gives 1, and an empty palette gives 0.
int32_t LimitColors(int32_t n, size_t paletteSize)
{
    const auto most = static_cast<int32_t>(std::min<size_t>(paletteSize, INT32_MAX));
    return most == 0 ? 0 : std::clamp(n, 1, most);
}

// A gray lies on the ramp when its nearest index maps back to it: with 4 levels 85 does (index 1),
// 100 does not (index 1 is 85). An empty list passes, so an image with no shown pixels gets the
// ramp.
bool OnGrayRamp(const std::vector<TRGBPixel>& colours, int32_t levels)
{
    const auto n = static_cast<uint32_t>(levels);
    return std::ranges::all_of(colours, [n](const TRGBPixel& colour) {
        return colour.r == colour.g && colour.g == colour.b && GrayRampLevel(GrayRampIndex(colour.r, n), n) == colour.r;
    });
}

// The distinct colours of the pixels of a qk24RGB bitmap that show, packed
// as alpha << 24 | red << 16 | green << 8 | blue (alpha 0 when `withAlpha`
// is false), in the order met; nothing beyond n of them.
std::optional<std::vector<uint32_t>> DistinctShownColours(TQkBitmap& bitmap, int32_t n, bool withAlpha)
{
    if (bitmap.GetPixelFormat() != qk24RGB)
        return std::nullopt;
    TQkBitmap* alpha = bitmap.HasAlphaChannel() ? bitmap.GetAlphaChannel() : nullptr;
    std::vector<uint32_t> colours;
    std::unordered_set<uint32_t> seen;
    const int32_t width = bitmap.GetWidth();
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const auto* pixels = reinterpret_cast<const TRGBPixel*>(bitmap.GetScanline(y));
        const uint8_t* shown = alpha ? alpha->GetScanline(y) : nullptr;
        std::optional<uint32_t> previous;
        // A missing scanline contributes nothing.
        for (int32_t x = 0; pixels && x < width; ++x) {
            const uint8_t opacity = shown ? shown[x] : 255;
            // Fully transparent pixels are not counted.
            if (opacity == 0)
                continue;
            const uint32_t key = RGBPixelToPacked(pixels[x]) | (withAlpha ? uint32_t(opacity) << 24 : 0);
            // Neighbouring pixels mostly share their colour.
            if (key != previous && seen.insert(key).second) {
                // The first colour past n ends the search with no answer: n 2 and three colours
                // give nothing.
                if (static_cast<int64_t>(colours.size()) >= n)
                    return std::nullopt;
                colours.push_back(key);
            }
            previous = key;
        }
    }
    return colours;
}

TRGBAPixel UnpackedColour(uint32_t key)
{
    // Unpacks low byte first, reversing the packing above.
    return {uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24)};
}

} // namespace

TQkQuantizer::TQkQuantizer(TQkBitmap& bitmap, int32_t n, std::span<TRGBPixel> palette)
    : FColors(LimitColors(n, palette.size())), FFormat(bitmap.GetPixelFormat())
{
    // FColors was already limited, which gives 0 for an empty palette, before this check throws.
    if (palette.empty())
        throw std::invalid_argument("The quantizer needs a palette of at least one entry");
    if (FFormat == qk8p)
        UseBitmapPalette(bitmap, palette);
    else if (FFormat == qk24RGB)
        BuildEngine(bitmap, palette);
    else if (bitmap.IsGrayScale())
        UseGrayRamp(palette);
}

void TQkQuantizer::UseBitmapPalette(TQkBitmap& bitmap, std::span<TRGBPixel> palette)
{
    // Copies no more than FColors and no more than the bitmap's palette holds.
    const int32_t count = std::min(FColors, bitmap.GetPaletteLength());
    for (int32_t i = 0; i < count; ++i) {
        bitmap.GetPaletteColor(i, palette[static_cast<size_t>(i)]);
        FPalette.push_back(palette[static_cast<size_t>(i)]);
    }
}

void TQkQuantizer::UseGrayRamp(std::span<TRGBPixel> palette)
{
    FGray = true;
    // LimitColors keeps FColors within the palette's size.
    for (int32_t i = 0; i < FColors; ++i) {
        const uint8_t level = GrayRampLevel(static_cast<uint32_t>(i), static_cast<uint32_t>(FColors));
        palette[static_cast<size_t>(i)] = MakeRGBPixel(level, level, level);
        FPalette.push_back(palette[static_cast<size_t>(i)]);
    }
}

void TQkQuantizer::UseExactColours(std::vector<TRGBPixel> colours)
{
    // FPalette is copied before `colours` moves into FExactColors.
    FPalette = colours;
    for (size_t i = 0; i < FPalette.size(); ++i)
        FExactIndex.emplace(RGBPixelToPacked(FPalette[i]), static_cast<int32_t>(i));
    FExactColors = std::move(colours);
}

// Grays that lie on the ramp keep it, so that an index stands for its
// level; grays off it keep their own levels when few enough.
void TQkQuantizer::BuildEngine(TQkBitmap& bitmap, std::span<TRGBPixel> palette)
{
    // The colours found have already been written to the palette's first entries; the ramp
    // overwrites them when gray.
    std::optional<std::vector<TRGBPixel>> exact = FindExactPalette(bitmap, FColors, palette);
    const bool gray = exact ? OnGrayRamp(*exact, FColors) : bitmap.IsGrayScale();
    if (gray) {
        UseGrayRamp(palette);
        return;
    }
    if (exact) {
        UseExactColours(std::move(*exact));
        return;
    }
    const bool neural =
        QuantizerMethod == qmNeuQuant || (QuantizerMethod != qmBoxSplitting && FColors >= NeuralFromColors);
    int32_t written;
    if (neural) {
        FNeuralEngine = std::make_unique<TQkNeuQuant>(bitmap, palette, QuantizerQuality, FColors);
        // The network writes min(n, palette size) entries, which FColors already is.
        written = FColors;
    } else {
        FBoxEngine = std::make_unique<TQkBoxQuantizer>(bitmap, palette, FColors);
        // Box splitting may write fewer entries than FColors.
        written = FBoxEngine->BoxCount();
    }
    FPalette.assign(palette.begin(), palette.begin() + written);
}

int32_t TQkQuantizer::Method() const
{
    // An exact, ramp or qk8p palette builds no engine.
    if (FNeuralEngine)
        return qmNeuQuant;
    return FBoxEngine ? qmBoxSplitting : -1;
}

int32_t TQkQuantizer::GetPaletteIndex(const TRGBPixel& colour) const
{
    if (FExactColors) {
        const auto found = FExactIndex.find(RGBPixelToPacked(colour));
        // A colour outside the exact set gets -1, however near.
        return found == FExactIndex.end() ? -1 : found->second;
    }
    // A palette image is looked up in its own palette even when that is
    // all gray: its entries need not be the ramp.
    if (FFormat == qk8p) {
        const int32_t index = FindColorIndex(FPalette, colour);
        // One past the last entry, which GetValidPaletteIndex treats as no entry: 16 entries give
        // 16.
        return index >= 0 ? index : static_cast<int32_t>(FPalette.size());
    }
    if (FGray)
        return static_cast<int32_t>(GrayRampIndex(colour.r, static_cast<uint32_t>(FColors)));
    if (FNeuralEngine)
        return FNeuralEngine->IndexOf(colour);
    if (FBoxEngine)
        return FBoxEngine->IndexOf(colour);
    // With no source chosen, 0.
    return 0;
}

int32_t TQkQuantizer::GetValidPaletteIndex(const TRGBPixel& colour) const
{
    const int32_t index = GetPaletteIndex(colour);
    if (index >= 0 && index < static_cast<int32_t>(FPalette.size()))
        return index;
    return FindNearestColor(FPalette.data(), static_cast<int32_t>(FPalette.size()), RGBPixelToPacked(colour));
}

std::optional<std::vector<TRGBPixel>> FindExactPalette(TQkBitmap& bitmap, int32_t n, std::span<TRGBPixel> palette)
{
    const std::optional<std::vector<uint32_t>> keys = DistinctShownColours(bitmap, n, false);
    if (!keys)
        return std::nullopt;
    std::vector<TRGBPixel> colours;
    for (const uint32_t key : *keys) {
        const TRGBAPixel colour = UnpackedColour(key);
        colours.push_back({colour.b, colour.g, colour.r});
    }
    // Copies as many as fit; the returned list keeps them all.
    std::copy_n(colours.begin(), std::min(colours.size(), palette.size()), palette.begin());
    return colours;
}

std::optional<std::vector<TRGBAPixel>> FindExactTranslucentPalette(TQkBitmap& bitmap, int32_t n)
{
    const std::optional<std::vector<uint32_t>> keys = DistinctShownColours(bitmap, n, true);
    if (!keys)
        return std::nullopt;
    std::vector<TRGBAPixel> colours;
    // The alpha byte stays in each colour: 255 for a bitmap without an alpha channel.
    std::ranges::transform(*keys, std::back_inserter(colours), UnpackedColour);
    return colours;
}

int32_t FindColorIndex(std::span<const TRGBPixel> colours, const TRGBPixel& colour)
{
    const auto found = std::find_if(colours.begin(), colours.end(),
                                    [&](const TRGBPixel& entry) { return SameRGBPixel(entry, colour); });
    // A linear search that stops at the first match.
    return found == colours.end() ? -1 : static_cast<int32_t>(found - colours.begin());
}
