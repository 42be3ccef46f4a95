#pragma once
// The pixel formats WIC names (jxrlib uses the same GUIDs) beside the
// bitmap's: which come through as they are, and how wide their rows are.

#include "imaging/formats/jxr/QkJxrLib.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "imaging/core/bitmap/QkBaseBitmap.h"

inline bool SameGuid(const PKPixelFormatGUID& a, const PKPixelFormatGUID& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The bitmap format a decoded pixel format is kept in with the native
// choice (the colour of one that carries alpha, whose alpha goes to the
// alpha channel); nullopt for those that go through 24-bit BGR.
std::optional<TQkPixelFormat> NativeBitmapFormat(const PKPixelFormatGUID& format);
// A bitmap format that holds every colour sample of the pixel format
// (32-bit BGR's fourth byte as qk32RGB's); nullopt when there is none.
std::optional<TQkPixelFormat> WholeBitmapFormat(const PKPixelFormatGUID& format);
// The pixel format carries an alpha sample after its colour samples.
bool CarriesAlpha(const PKPixelFormatGUID& format);
// The bitmap format that a decoding of the pixel format is kept in: the
// native one, 32-bit BGR's own, or 24-bit BGR for a wide format; nullopt
// for the formats that go through jxrlib's conversion to 24-bit BGR.
std::optional<TQkPixelFormat> DecodedBitmapFormat(const PKPixelFormatGUID& format);
// The WIC format a bitmap is encoded from, with an alpha sample or without;
// nullopt for the ones the writer converts first.
std::optional<PKPixelFormatGUID> WicFormatOf(TQkPixelFormat format, bool alpha);
// Bits a pixel; nullopt for a format jxrlib does not know.
std::optional<uint32_t> WicBitsPerPixel(const PKPixelFormatGUID& format);
// Bytes of `width` pixels, rounded up to whole bytes.
uint32_t WicRowBytes(const PKPixelFormatGUID& format, int32_t width);
// A bitmap row's bytes without its padding.
size_t PackedRowBytes(TQkPixelFormat format, int32_t width);

// The library's CMYK holds 255 minus each ink; jxrlib's holds the inks.
void ComplementBytes(uint8_t* bytes, size_t count);

// A row of a bitmap of `colour` (qk24RGB, qkRGB48 or qkCMYK) with its row
// of alpha, in jxrlib's layout of the format WicFormatOf gives with alpha; a
// 16-bit alpha stretches each level over the whole word.
void InterleaveAlpha(TQkPixelFormat colour, const uint8_t* pixels, const uint8_t* alpha, int32_t width, uint8_t* out);
// A row of `width` pixels decoded in `decoded` into the packed row of a
// bitmap of `bitmap` (DecodedBitmapFormat's) and, for a format that
// carries alpha, a row of alpha: a 16-bit alpha keeps its high byte, as
// the bitmap narrows its wide samples.
void KeepDecodedRow(const PKPixelFormatGUID& decoded, TQkPixelFormat bitmap, const uint8_t* in, int32_t width,
                    uint8_t* pixels, uint8_t* alpha);
