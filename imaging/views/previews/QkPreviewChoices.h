#pragma once
// The choices the preview dialog's lists offer and how they map onto the
// parameters: colour lists to (samples per pixel, bits per sample), and the
// TIFF compression list to compression values.

#include <cstdint>
#include <span>

struct TQkColorChoice {
    int32_t Samples;
    int32_t Bits;

    bool operator==(const TQkColorChoice&) const = default;
};

// The entries of each colour list, written out.
std::span<const TQkColorChoice> TiffColorChoices();
std::span<const TQkColorChoice> TiffSimpleColorChoices();
// GIF's entries are depths of one sample, 1 to 8 bits.
std::span<const TQkColorChoice> GifColorChoices();
std::span<const TQkColorChoice> BmpColorChoices();
std::span<const TQkColorChoice> PcxColorChoices();
// PNG and Targa share one list.
std::span<const TQkColorChoice> PngColorChoices();

// The entry a list shows for (samples, bits); -1 for a layout the list has
// no entry for, which then shows none.
int32_t TiffColorIndex(int32_t samples, int32_t bits);
int32_t TiffSimpleColorIndex(int32_t samples, int32_t bits);
int32_t GifColorIndex(int32_t bits);
int32_t BmpColorIndex(int32_t samples, int32_t bits);
int32_t PcxColorIndex(int32_t samples, int32_t bits);
int32_t PngColorIndex(int32_t samples, int32_t bits);

// What a colour list leaves as the layout: its entry `index` when the user
// picked it, else `kept`. A list left alone keeps the layout read in, which
// may be one it has no entry for (48-bit colour, colour with alpha, 16-bit
// gray in an 8-bit list), so an unrelated edit never changes the depth a
// save writes.
TQkColorChoice ChosenLayout(std::span<const TQkColorChoice> list, int32_t index, bool picked,
                            const TQkColorChoice& kept);

// The TIFF compression list; LZW is offered only while its encoder exists.
std::span<const char* const> TiffCompressionNames(bool lzw);
int32_t TiffCompressionToIndex(int32_t compression, bool lzw);
int32_t IndexToTiffCompression(int32_t index, bool lzw);

// TIFF photometric interpretations, as the photometric list orders them.
constexpr int32_t PhotometricBlackIsZero = 1;
constexpr int32_t PhotometricRgb = 2;
constexpr int32_t PhotometricPalette = 3;
constexpr int32_t PhotometricCmyk = 5;
constexpr int32_t PhotometricYCbCr = 6;
constexpr int32_t PhotometricCieLab = 7;

// Entries of the TIFF colour lists.
constexpr int32_t TiffBlackWhite = 0;
constexpr int32_t TiffColours16 = 1;
constexpr int32_t TiffGray256 = 2;
constexpr int32_t TiffGray65536 = 3;
constexpr int32_t TiffTrueColour = 4;
constexpr int32_t TiffSimpleTrueColour = 3;

// The TIFF compression values the dialog treats alike.
constexpr bool IsFaxCompression(int32_t compression) { return compression >= 1 && compression <= 4; }
constexpr int32_t TiffJpegCompression = 7;
