/*
 * Maps between the preview dialog's list entries and the stored parameters. Each colour list is a
 * fixed table of (samples, bits) pairs. The index functions turn a stored layout into the entry
 * that shows it, or -1. ChosenLayout turns a list's selection back into a layout, but only when
 * the user made one. TIFF compression uses parallel name and value tables, with and without LZW,
 * and two functions convert between list position and compression value.
 */
#include "imaging/views/previews/QkPreviewChoices.h"

#include <algorithm>
#include <array>

namespace {

// The order must match what TiffColorIndex returns and the header's TiffBlackWhite to
// TiffTrueColour, which run 0 to 4.
constexpr std::array<TQkColorChoice, 5> TiffColors{{{1, 1}, {1, 4}, {1, 8}, {1, 16}, {3, 8}}};
// Without 16-bit gray, true colour moves to entry 3 (TiffSimpleTrueColour).
constexpr std::array<TQkColorChoice, 4> TiffSimpleColors{{{1, 1}, {1, 4}, {1, 8}, {3, 8}}};
// Entry i holds i+1 bits, which matches GifColorIndex returning bits minus one.
constexpr std::array<TQkColorChoice, 8> GifColors{{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}}};
// "16M (32bit)" writes what "16M" writes.
constexpr std::array<TQkColorChoice, 5> BmpColors{{{1, 1}, {1, 4}, {1, 8}, {3, 8}, {3, 8}}};
constexpr std::array<TQkColorChoice, 4> PcxColors{{{1, 1}, {1, 4}, {1, 8}, {3, 8}}};
constexpr std::array<TQkColorChoice, 3> PngColors{{{1, 1}, {1, 8}, {3, 8}}};

// Each name sits at the same index as its value in the matching values table; the tables without
// LZW drop name "LZW" and value 5.
constexpr std::array<const char*, 9> CompressionNamesWithLzw{"UNCOMPRESSED", "CCITT1D", "G3FAX1D",  "G3FAX2D", "G4FAX",
                                                             "LZW",          "JPEG",    "PACKBITS", "ZIP"};
constexpr std::array<const char*, 8> CompressionNamesWithoutLzw{"UNCOMPRESSED", "CCITT1D", "G3FAX1D",  "G3FAX2D",
                                                                "G4FAX",        "JPEG",    "PACKBITS", "ZIP"};
constexpr std::array<int32_t, 9> CompressionValuesWithLzw{0, 1, 2, 3, 4, 5, 7, 8, 9};
constexpr std::array<int32_t, 8> CompressionValuesWithoutLzw{0, 1, 2, 3, 4, 7, 8, 9};
constexpr int32_t LzwCompression = 5;
// Without the encoder a stored LZW value shows as the entry after JPEG.
constexpr int32_t LzwStandInIndex = 6;

// Gray depths of 1, 2 to 4 and 5 to 8 bits.
int32_t GrayDepthIndex(int32_t bits)
{
    // Examples: 3 bits gives 1, 6 bits gives 2, and 16 bits gives -1.
    if (bits == 1)
        return 0;
    if (bits >= 2 && bits <= 4)
        return 1;
    if (bits >= 5 && bits <= 8)
        return 2;
    return -1;
}

} // namespace

std::span<const TQkColorChoice> TiffColorChoices() { return TiffColors; }
std::span<const TQkColorChoice> TiffSimpleColorChoices() { return TiffSimpleColors; }
std::span<const TQkColorChoice> GifColorChoices() { return GifColors; }
std::span<const TQkColorChoice> BmpColorChoices() { return BmpColors; }
std::span<const TQkColorChoice> PcxColorChoices() { return PcxColors; }
std::span<const TQkColorChoice> PngColorChoices() { return PngColors; }

int32_t TiffColorIndex(int32_t samples, int32_t bits)
{
    // Only the full list has 16-bit gray, at entry 3; (1,4) gives 1 through GrayDepthIndex.
    if (samples == 1)
        return bits == 16 ? 3 : GrayDepthIndex(bits);
    return samples == 3 && bits == 8 ? 4 : -1;
}

int32_t TiffSimpleColorIndex(int32_t samples, int32_t bits)
{
    // (1,16) gives -1 here because this list has no 16-bit gray.
    if (samples == 1)
        return GrayDepthIndex(bits);
    return samples == 3 && bits == 8 ? 3 : -1;
}

int32_t GifColorIndex(int32_t bits)
{
    if (bits < 1 || bits > static_cast<int32_t>(GifColors.size()))
        return -1;
    return bits - 1;
}

int32_t BmpColorIndex(int32_t samples, int32_t bits)
{
    if (samples == 1) {
        switch (bits) {
        case 1: return 0;
        case 4: return 1;
        case 8: return 2;
        default: return -1;
        }
    }
    // Three samples of either 5 or 8 bits show as entry 3.
    return samples == 3 && (bits == 5 || bits == 8) ? 3 : -1;
}

int32_t PcxColorIndex(int32_t samples, int32_t bits)
{
    // Any three-sample layout, whatever its depth, shows as entry 3. One sample reuses BMP's
    // mapping, because the first four entries of both tables match.
    if (samples == 3)
        return 3;
    return samples == 1 ? BmpColorIndex(samples, bits) : -1;
}

// PNG keeps 16 bits a sample, which neither "256" nor "16M" writes.
int32_t PngColorIndex(int32_t samples, int32_t bits)
{
    // Depth is checked first, so (3,16) gives -1. Any sample count other than 1 is colour: (4,8)
    // gives 2, and (1,4) gives 1.
    if (bits == 16)
        return -1;
    if (samples != 1)
        return 2;
    return bits == 1 ? 0 : 1;
}

TQkColorChoice ChosenLayout(std::span<const TQkColorChoice> list, int32_t index, bool picked,
                            const TQkColorChoice& kept)
{
    // A negative or out-of-range index falls back to kept, just as an unpicked list does.
    if (!picked || index < 0 || static_cast<size_t>(index) >= list.size())
        return kept;
    return list[static_cast<size_t>(index)];
}

std::span<const char* const> TiffCompressionNames(bool lzw)
{
    if (lzw)
        return CompressionNamesWithLzw;
    return CompressionNamesWithoutLzw;
}

int32_t TiffCompressionToIndex(int32_t compression, bool lzw)
{
    // Reading that entry back with IndexToTiffCompression(6, false) gives 8, not 5.
    if (!lzw && compression == LzwCompression)
        return LzwStandInIndex;
    const std::span<const int32_t> values = lzw ? std::span<const int32_t>(CompressionValuesWithLzw)
                                                : std::span<const int32_t>(CompressionValuesWithoutLzw);
    const auto found = std::find(values.begin(), values.end(), compression);
    // An unknown value shows entry 0. JPEG (7) sits at position 6 with LZW and at 5 without.
    return found == values.end() ? 0 : static_cast<int32_t>(found - values.begin());
}

int32_t IndexToTiffCompression(int32_t index, bool lzw)
{
    const std::span<const int32_t> values = lzw ? std::span<const int32_t>(CompressionValuesWithLzw)
                                                : std::span<const int32_t>(CompressionValuesWithoutLzw);
    // An out-of-range index gives compression 0.
    if (index < 0 || static_cast<size_t>(index) >= values.size())
        return 0;
    return values[static_cast<size_t>(index)];
}
