/*
 * Turns decoded sample rows into the request's bitmap for display. Grey frames go through
 * TGrayMapping in two sweeps over the same rows: one finds the lowest and highest mapped values,
 * and the next stretches them across the full 8- or 16-bit range. Palette frames look each sample
 * up in the red, green and blue tables. Colour frames take interleaved 3-byte pixels, either RGB
 * or full-range YCbCr, and write them as BGR. Each entry returns false for a photometric it does
 * not handle or a bitmap it cannot allocate.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/colour/QkColorRoutines.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/dicom/QkDicomPixels.h"

namespace {

// Rescale and, when a window is given, the window's linear function
// (PS 3.3 C.11.2.1.2); a width of 1 or less is a threshold at centre - 0.5.
class TGrayMapping {
public:
    TGrayMapping(const TDicomContext& context, double top)
        : slope_(context.RescaleSlope), intercept_(context.RescaleIntercept), center_(context.WindowCenter),
          width_(context.WindowWidth), windowed_(context.WindowCenter != -1 && context.WindowWidth != -1), top_(top)
    {}

    // Example: centre 40 and width 400 give middle 39.5 and half 199.5, so v up to -160 maps to 0,
    // v from 239 on maps to top, and v = 39.5 maps to top / 2.
    double operator()(int32_t sample) const
    {
        const double v = sample * slope_ + intercept_;
        if (!windowed_)
            return v;
        const double middle = center_ - 0.5;
        if (width_ <= 1)
            return v <= middle ? 0 : top_;
        const double half = (width_ - 1) / 2;
        if (v <= std::trunc(middle - half))
            return 0;
        if (v < std::trunc(middle + half))
            return ((v - middle) / (width_ - 1) + 0.5) * top_;
        return top_;
    }

private:
    double slope_, intercept_, center_, width_;
    bool windowed_;
    double top_;
};

bool ShowGrayFrame(TDicomContext& context, const TDicomSampleRows& rows)
{
    const bool wide = context.BitsStored > 8;
    const double top = wide ? 65535 : 255;
    const TGrayMapping map(context, top);
    const size_t columns = size_t(context.Columns);
    std::vector<int32_t> values(columns);
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    // The rows callback is called twice for each row, so it must give the same values both times;
    // this first pass only gathers the range.
    for (int32_t y = 0; y < context.Rows; ++y) {
        rows(y, values.data());
        for (int32_t sample : values) {
            const double v = map(sample);
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    TQkBitmap& bitmap = context.Request.Bitmap;
    if (!bitmap.Allocate(context.Columns, context.Rows, wide ? qk16g : qk8g))
        return false;
    // Stretches low..high onto 0..top. When every value is equal, scale is 0 and each pixel
    // becomes 0, or top for MONOCHROME1.
    const double scale = high > low ? top / (high - low) : 0;
    // Top is all ones in its width, so XOR with it equals top minus the value; MONOCHROME1, whose
    // lowest values are brightest, comes out inverted.
    const uint32_t invert = context.IsMonochrome1() ? uint32_t(top) : 0;
    TQkRowProgress progress(context.Request.Progress, context.Rows);
    for (int32_t y = 0; y < context.Rows; ++y) {
        uint8_t* row = bitmap.GetScanline(y);
        rows(y, values.data());
        const int32_t* in = values.data();
        for (size_t x = 0; x < columns; ++x) {
            const uint32_t value = uint32_t((map(in[x]) - low) * scale) ^ invert;
            if (wide)
                reinterpret_cast<uint16_t*>(row)[x] = uint16_t(value);
            else
                row[x] = uint8_t(value);
        }
        progress.Report(y + 1);
    }
    return true;
}

bool ShowPaletteFrame(TDicomContext& context, const TDicomSampleRows& rows)
{
    if (context.BitsAllocated > 16 || context.Red.Entries.empty() || context.Green.Entries.empty() ||
        context.Blue.Entries.empty())
        return false;
    const bool wide = context.BitsStored > 8;
    TQkBitmap& bitmap = context.Request.Bitmap;
    if (!bitmap.Allocate(context.Columns, context.Rows, wide ? qkRGB48 : qk24RGB))
        return false;
    TQkRowProgress progress(context.Request.Progress, context.Rows);
    const size_t columns = size_t(context.Columns);
    std::vector<int32_t> values(columns);
    for (int32_t y = 0; y < context.Rows; ++y) {
        uint8_t* row = bitmap.GetScanline(y);
        rows(y, values.data());
        const int32_t* in = values.data();
        for (size_t x = 0; x < columns; ++x) {
            const uint16_t red = context.Red.Map(in[x]);
            const uint16_t green = context.Green.Map(in[x]);
            const uint16_t blue = context.Blue.Map(in[x]);
            // The 16-bit layout keeps red first, while the 8-bit one puts blue first. Dividing by
            // 257 maps a 16-bit entry to 8 bits exactly at both ends (65535 / 257 = 255).
            if (wide) {
                uint16_t* out = reinterpret_cast<uint16_t*>(row) + x * 3;
                out[0] = red;
                out[1] = green;
                out[2] = blue;
            } else {
                uint8_t* out = row + x * 3;
                out[0] = uint8_t(blue / 257);
                out[1] = uint8_t(green / 257);
                out[2] = uint8_t(red / 257);
            }
        }
        progress.Report(y + 1);
    }
    return true;
}

bool IsFullYCbCr(const std::string& photometric) { return photometric == "YBR_FULL" || photometric == "YBR_FULL_422"; }

} // namespace

int32_t DicomSampleValue(const TDicomContext& context, uint32_t raw)
{
    const int32_t bits = context.BitsStored;
    // At 32 bits the mask's shift would reach the word's width, so the raw value stands as it is.
    if (bits >= 32)
        return int32_t(raw);
    // Keeps the low BitsStored bits. For signed data with the top one set, it subtracts 2^bits:
    // with 12 bits, raw 0x0FFF gives 4095 - 4096 = -1.
    raw &= (uint32_t(1) << bits) - 1;
    if (context.Signed() && (raw >> (bits - 1)) != 0)
        return int32_t(int64_t(raw) - (int64_t(1) << bits));
    return int32_t(raw);
}

bool ShowOneSampleFrame(TDicomContext& context, const TDicomSampleRows& rows)
{
    if (context.IsPalette())
        return ShowPaletteFrame(context, rows);
    // Besides palette, only the two monochrome kinds or no photometric at all are shown as grey.
    if (context.Photometric != "MONOCHROME1" && context.Photometric != "MONOCHROME2" && !context.Photometric.empty())
        return false;
    return ShowGrayFrame(context, rows);
}

bool ShowOneSampleFrame(TDicomContext& context, const TDicomSamples& samples)
{
    const size_t columns = size_t(context.Columns);
    // Row y is the Columns samples that start at y * Columns in the flat sample vector.
    return ShowOneSampleFrame(context, [&](int32_t y, int32_t* values) {
        std::copy_n(samples.data() + size_t(y) * columns, columns, values);
    });
}

bool ShowColourFrame(TDicomContext& context, const std::vector<uint8_t>& interleaved)
{
    // YBR_FULL and YBR_FULL_422 are converted from YCbCr. RGB only has its channels reordered into
    // the bitmap's BGR.
    const bool ycbcr = IsFullYCbCr(context.Photometric);
    if (!ycbcr && context.Photometric != "RGB")
        return false;
    TQkBitmap& bitmap = context.Request.Bitmap;
    if (!bitmap.Allocate(context.Columns, context.Rows, qk24RGB))
        return false;
    TQkRowProgress progress(context.Request.Progress, context.Rows);
    const size_t rowBytes = size_t(context.Columns) * 3;
    std::vector<uint8_t> row(rowBytes);
    for (int32_t y = 0; y < context.Rows; ++y) {
        std::copy_n(interleaved.data() + size_t(y) * rowBytes, rowBytes, row.data());
        ConvertColor(row.data(), ycbcr ? ckYCbCr : ckRGB, bitmap.GetScanline(y), ckBGR, context.Columns, nullptr);
        progress.Report(y + 1);
    }
    return true;
}
