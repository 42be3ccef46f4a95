/*
 * Turns the loader's sensor array into the output bitmap in stages that work in place on
 * context.Image, indexed row*width+col. ScaleColors subtracts black and applies the white-balance
 * multipliers. vng_interpolate fills each pixel's missing filter colours from its eight
 * neighbours. ConvertToRgb forms RGB, stores each pixel's magnitude in p[3] and counts the
 * magnitudes in the histogram. WriteRawOutput reads that histogram and p[3], so it must run after
 * ConvertToRgb.
 */
#include "imaging/formats/cameraraw/RawColour.h"

#include <algorithm>
#include <cmath>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"

namespace {

// No bounds check: callers keep row, col and c inside the image.
uint16_t& Sample(TRawDecodeContext& context, int32_t row, int32_t col, int32_t c)
{
    return context.Image[size_t(row) * size_t(context.width) + size_t(col)][size_t(c)];
}

// Averages black-subtracted samples per colour, skipping zeros and values near clipping. With
// rgb_max already reduced to 4095, the cut is 3995, so 3996 is left out. A colour with nothing
// counted averages 0.
void AutomaticBalance(TRawDecodeContext& context, std::array<double, 4>& avg)
{
    std::array<double, 4> sum{}, count{};
    for (const TRawPixel& pixel : context.Image.Pixels())
        for (int32_t c = 0; c < context.colors; ++c) {
            const int32_t sample = pixel[size_t(c)];
            if (!sample)
                continue;
            const int32_t v = std::max(sample - context.black, 0);
            if (v > context.rgb_max - 100)
                continue;
            sum[size_t(c)] += v;
            count[size_t(c)] += 1;
        }
    for (int32_t c = 0; c < context.colors; ++c)
        avg[size_t(c)] = count[size_t(c)] ? sum[size_t(c)] / count[size_t(c)] : 0;
}

// Averages the 8x8 white block per filter colour. Values at or below black are counted but add
// nothing. When every average is positive, the multiplier is dmax/avg: averages 200, 400 and 100
// give 2, 1 and 4.
void CameraBalance(TRawDecodeContext& context)
{
    std::array<double, 4> sum{}, count{};
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t col = 0; col < 8; ++col) {
            const int32_t c = FilterColor(context, row, col);
            const int32_t v = context.white[size_t(row)][size_t(col)] - context.black;
            if (v > 0)
                sum[size_t(c)] += v;
            count[size_t(c)] += 1;
        }
    double dmin = 1.7e308, dmax = 0;
    std::array<double, 4> avg{};
    for (int32_t c = 0; c < context.colors; ++c) {
        avg[size_t(c)] = count[size_t(c)] ? sum[size_t(c)] / count[size_t(c)] : 0;
        dmin = std::min(dmin, avg[size_t(c)]);
        dmax = std::max(dmax, avg[size_t(c)]);
    }
    if (dmin > 0) {
        for (int32_t c = 0; c < context.colors; ++c)
            context.pre_mul[size_t(c)] = float(dmax / avg[size_t(c)]);
    } else if (context.camera_red != 0 && context.camera_blue != 0) {
        // Fallback when some colour averaged zero: the camera's red and blue gains, with 1 for
        // both green places, if both gains are nonzero.
        context.pre_mul = {context.camera_red, 1, context.camera_blue, 1};
    }
}

} // namespace

void ScaleColors(TRawDecodeContext& context)
{
    // From here on, rgb_max is in black-subtracted units, for AutomaticBalance's cut and the clamp
    // below.
    context.rgb_max -= context.black;
    // Automatic balance also serves a camera-balance request when camera_red is -1.
    const bool automatic = context.use_auto_wb || (context.use_camera_wb && context.camera_red == -1);
    if (automatic) {
        std::array<double, 4> avg{};
        AutomaticBalance(context, avg);
        const double dmax = *std::max_element(avg.begin(), avg.begin() + context.colors);
        // A colour without counted samples keeps its multiplier.
        for (int32_t c = 0; c < context.colors; ++c)
            if (avg[size_t(c)] > 0)
                context.pre_mul[size_t(c)] = float(dmax / avg[size_t(c)]);
    }
    // If automatic and camera balance are both on, camera balance runs last and replaces the
    // multipliers whenever its averages are all positive.
    if (context.use_camera_wb && context.camera_red != -1)
        CameraBalance(context);
    if (!context.use_coeff) {
        context.pre_mul[0] *= context.red_scale;
        context.pre_mul[2] *= context.blue_scale;
    }
    // Keeps the clamp range valid when black exceeds rgb_max.
    const int32_t high = std::max(context.rgb_max, 0);
    for (TRawPixel& pixel : context.Image.Pixels())
        for (int32_t c = 0; c < context.colors; ++c) {
            uint16_t& sample = pixel[size_t(c)];
            // Zero samples stay zero instead of being scaled.
            if (!sample)
                continue;
            // Sample 1100, black 100 and multiplier 2.0 give 2000, which is truncated and then
            // clamped to high.
            const double scaled = (int32_t(sample) - context.black) * double(context.pre_mul[size_t(c)]);
            sample = uint16_t(std::clamp(std::trunc(scaled), 0.0, double(high)));
        }
}

// The filter pattern repeats every 8 rows and 2 columns, so a table of 16 phases lists each
// neighbour's filter colour. Edge neighbours weigh 2 and diagonal ones weigh 1. At a site with
// green on its 4 edges and blue on its 4 diagonals, green is 2*sum/8 and blue is sum/4, each a
// plain mean.
void vng_interpolate(TRawDecodeContext& context)
{
    struct TTerm {
        int32_t dy, dx, shift, color;
    };
    struct TPhase {
        std::array<TTerm, 8> terms;
        std::array<int32_t, 4> weight{};
        int32_t own = 0;
    };
    std::array<std::array<TPhase, 2>, 8> phases;
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t col = 1; col <= 2; ++col) {
            TPhase& phase = phases[size_t(row)][size_t(col & 1)];
            phase.own = FilterColor(context, row, col);
            size_t n = 0;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    if (!dy && !dx)
                        continue;
                    const int32_t shift = (dy == 0 || dx == 0) ? 1 : 0;
                    const int32_t color = FilterColor(context, row + dy, col + dx);
                    phase.terms[n++] = {dy, dx, shift, color};
                    phase.weight[size_t(color)] += 1 << shift;
                }
        }
    // Border pixels are left untouched. Working in place is sound because a pixel's own colour is
    // never written, and each term reads only its neighbour's own colour.
    for (int32_t row = 1; row + 1 < context.height; ++row)
        for (int32_t col = 1; col + 1 < context.width; ++col) {
            const TPhase& phase = phases[size_t(row & 7)][size_t(col & 1)];
            std::array<int32_t, 4> sum{};
            for (const TTerm& t : phase.terms)
                sum[size_t(t.color)] += Sample(context, row + t.dy, col + t.dx, t.color) << t.shift;
            for (int32_t c = 0; c < context.colors; ++c)
                if (c != phase.own && phase.weight[size_t(c)])
                    Sample(context, row, col, c) = uint16_t(sum[size_t(c)] / phase.weight[size_t(c)]);
        }
}

// Works only inside the trimmed area. With no coefficients, four colours fold 1 and 3 into 1.
// Grey, matrix and CMY results are clamped to 0..rgb_max; plain RGB passes through unclamped.
void ConvertToRgb(TRawDecodeContext& context)
{
    // Counts accumulate, so the histogram restarts for each call.
    context.histogram.fill(0);
    for (int32_t row = context.trim; row < context.height - context.trim; ++row)
        for (int32_t col = context.trim; col < context.width - context.trim; ++col) {
            TRawPixel& p = context.Image[size_t(row) * size_t(context.width) + size_t(col)];
            if (context.colors == 4 && !context.use_coeff)
                p[1] = uint16_t((p[1] + p[3]) >> 1);
            double rgb[3] = {double(p[0]), double(p[1]), double(p[2])};
            bool limit = true;
            if (context.colors == 1) {
                rgb[1] = rgb[2] = p[0];
            } else if (context.use_coeff) {
                for (size_t r = 0; r < 3; ++r) {
                    rgb[r] = 0;
                    for (int32_t g = 0; g < context.colors; ++g)
                        rgb[r] += p[size_t(g)] * double(context.coeff[r][size_t(g)]);
                }
            } else if (context.is_cmy) {
                rgb[0] = double(p[0]) + p[1] - p[2];
                rgb[1] = double(p[1]) + p[2] - p[0];
                rgb[2] = double(p[2]) + p[0] - p[1];
            } else {
                limit = false;
            }
            if (limit)
                for (size_t c = 0; c < 3; ++c)
                    p[c] = uint16_t(std::clamp(rgb[c], 0.0, double(std::max(context.rgb_max, 0))));
            // p[3] becomes half the RGB length, at most 65535, and p[3]>>3 always falls within the
            // 8192 bins. Samples 1000, 2000 and 2000 give length 3000, magnitude 1500 and bin 187.
            const double magnitude = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]) / 2;
            p[3] = uint16_t(std::min(magnitude, 65535.0));
            ++context.histogram[size_t(p[3] >> 3)];
        }
}

// Scans down from the top bin until more than perc pixels lie at or above it; the bin shifted by 4
// is the white level in the same units as 2*magnitude. Bin 500 gives 8000, and if the count is
// never exceeded the white level is 1.
bool WriteRawOutput(TRawDecodeContext& context, TQkBitmap& bitmap, TIOParamsVals& params)
{
    const double fraction = context.make == "FUJIFILM" ? 0.005 : 0.01;
    const int64_t perc = int64_t(fraction * context.width * context.height);
    int64_t total = 0;
    int32_t bin = 0x1FFF;
    for (; bin > 0; --bin) {
        total += context.histogram[size_t(bin)];
        if (total > perc)
            break;
    }
    const int32_t white = std::max(bin << 4, 1);
    const bool deep = params.NativePixelFormat;
    // gain = (2m/white)^(gamma-1) * mul. With gamma 0.6, white 8000 and bright 1, magnitude 4000
    // gives a gain of 0.05525, so sample 4000 maps to 221.
    const double mul = context.bright * 442.0 / white;
    // Each magnitude's gain is one power, computed when a pixel first needs
    // it: small or flat images never pay for all 65,535.
    std::vector<double> table(65536, 0.0);
    std::vector<uint8_t> known(65536, 0);
    // Magnitude 0 keeps gain 0 instead of raising 0 to a negative power.
    known[0] = 1;
    const auto gainOf = [&](uint16_t magnitude) {
        double& gain = table[magnitude];
        if (!known[magnitude]) {
            known[magnitude] = 1;
            gain = std::pow(2.0 * double(magnitude) / white, double(context.gamma) - 1) * mul;
            if (deep)
                gain = gain / 255 * 65535;
        }
        return gain;
    };
    // Each source pixel repeats over ymag rows and xmag columns.
    const int32_t outWidth = (context.width - 2 * context.trim) * context.xmag;
    const int32_t outHeight = (context.height - 2 * context.trim) * context.ymag;
    params.BitsPerSample = deep ? 16 : 8;
    params.SamplesPerPixel = 3;
    // On failure, BitsPerSample and SamplesPerPixel are already set.
    if (!bitmap.Allocate(outWidth, outHeight, deep ? qkRGB48 : qk24RGB))
        return false;
    const double top = deep ? 65535 : 255;
    for (int32_t row = context.trim; row < context.height - context.trim; ++row)
        for (int32_t y = 0; y < context.ymag; ++y) {
            uint8_t* line = bitmap.GetScanline((row - context.trim) * context.ymag + y);
            for (int32_t col = context.trim; col < context.width - context.trim; ++col) {
                const TRawPixel& p = context.Image[size_t(row) * size_t(context.width) + size_t(col)];
                const double gain = gainOf(p[3]);
                for (int32_t x = 0; x < context.xmag; ++x) {
                    const int32_t at = (col - context.trim) * context.xmag + x;
                    for (int32_t c = 0; c < 3; ++c) {
                        const auto value = uint32_t(std::min(std::trunc(p[size_t(c)] * gain), top));
                        if (deep) {
                            // In 16-bit output each pixel takes 6 bytes, R, G and B, each with its
                            // low byte first; in 8-bit output the bytes lie in B, G, R order.
                            uint8_t* out = line + size_t(at) * 6 + size_t(c) * 2;
                            out[0] = uint8_t(value);
                            out[1] = uint8_t(value >> 8);
                        } else {
                            line[size_t(at) * 3 + size_t(2 - c)] = uint8_t(value);
                        }
                    }
                }
            }
        }
    // Runs only after every row is written.
    if (context.fuji_rotated)
        FujiDerotate(bitmap);
    return true;
}
