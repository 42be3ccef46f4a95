#include "imaging/formats/QkSampleLayout.h"

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkWriterBitmaps.h"

namespace {

struct TSampleLayout {
    int32_t Bits;
    int32_t Samples;
};

TSampleLayout ColourLayout(TQkBitmap& bitmap, int32_t bits)
{
    if (HasTransparency(bitmap))
        return {bits, 4};
    return {bits, bitmap.IsGrayScale() ? 1 : 3};
}

TSampleLayout OwnLayout(TQkBitmap& bitmap)
{
    switch (bitmap.GetPixelFormat()) {
    case qk1g: return {1, 1};
    case qk16g: return {16, 1};
    case qk24RGB:
    case qk32RGB: return ColourLayout(bitmap, 8);
    case qkRGB48: return ColourLayout(bitmap, 16);
    case qkCMYK: return {8, 4};
    case qkCIELab: return {8, 3};
    default: return {8, 1};
    }
}

// Writers take one sample of 1 to 8 bits for gray levels or palette
// indexes, one of 16 bits for gray, and more samples for colour.
bool LayoutHolds(const TSampleLayout& layout, TQkBitmap& bitmap)
{
    if (layout.Samples < 1)
        return false;
    const bool gray = layout.Samples <= 2;
    const auto colourFits = [&] { return !gray || bitmap.IsGrayScale(); };
    switch (bitmap.GetPixelFormat()) {
    case qk16g: return layout.Bits == 16 && gray;
    case qkRGB48: return layout.Bits == 16 && colourFits();
    // Gray levels may lie anywhere in the 8 bits (a DICOM frame is stretched
    // over them): fewer bits would round them.
    case qk8g: return (layout.Bits == 8 || layout.Bits == 16) && gray;
    default:
        if (layout.Bits == 16)
            return colourFits();
        return layout.Bits >= 1 && layout.Bits <= 8;
    }
}

void SetLayout(TIOParamsVals& params, const TSampleLayout& layout)
{
    params.BitsPerSample = layout.Bits;
    params.SamplesPerPixel = layout.Samples;
}

} // namespace

void SetBitmapSampleLayout(TIOParamsVals& params, TQkBitmap& bitmap) { SetLayout(params, OwnLayout(bitmap)); }

void DescribeLoadedBitmap(TIOParamsVals& params, TQkBitmap& bitmap)
{
    if (bitmap.IsEmpty() || LayoutHolds({params.BitsPerSample, params.SamplesPerPixel}, bitmap))
        return;
    SetBitmapSampleLayout(params, bitmap);
}
