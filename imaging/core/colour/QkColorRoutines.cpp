/*
 * Converts pixels between colour kinds: sRGB to and from CIE Lab through XYZ, YCbCr and CMYK to
 * RGB, and RGB to CMYK. ConvertColorRow first tries an ICC transform when colour management is on
 * and the parameters give a usable source profile and a valid output profile. Otherwise it decodes
 * each source pixel to RGB and encodes it in the target kind. The CMYK conversions likewise try a
 * profile before falling back to plain arithmetic.
 */
#include "imaging/core/colour/QkColorRoutines.h"

#include <algorithm>
#include <cmath>

#include "imaging/core/QkSettings.h"
#include "imaging/core/metadata/QkICC.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "platform/core/Types.h"

namespace {

// This is the sRGB transfer curve: byte 0 gives 0, 255 gives 1, and values up to 0.04045 map
// linearly.
double Linearised(uint8_t channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Lab's companding function: a cube root above 0.008856 and a straight line below it. LabInverse
// undoes it.
double LabF(double v) { return v > 0.008856 ? std::pow(v, 1.0 / 3.0) : 7.787 * v + 16.0 / 116.0; }

double LabInverse(double f)
{
    const double cube = f * f * f;
    return cube > 0.008856 ? cube : (f - 16.0 / 116.0) / 7.787;
}

uint8_t TruncatedByte(double value)
{
    // Bounding the value to -1 and 256 before the cast keeps the int32_t conversion in range.
    // Values in between are truncated toward zero, so 1.9 gives 1.
    return ByteClamp(value <= -1 ? -1 : value >= 256 ? 256 : static_cast<int32_t>(value));
}

// Bytes of one pixel of each kind, 0 for an unknown kind.
int32_t PixelBytes(uint8_t kind)
{
    switch (kind) {
    case ckRGB:
    case ckBGR:
    case ckCIELab:
    case ckYCbCr: return 3;
    case ckCMYK: return 4;
    case ckInkCMYK:
    case ckRGB48:
    case ckRGB48BigEndian: return 6;
    case ckGray: return 1;
    default: return 0;
    }
}

// The ink case inverts the four bytes in the caller's buffer itself, then decodes them as CMYK.
TRGBPixel DecodePixel(uint8_t* pixel, uint8_t kind)
{
    TRGBPixel rgb{};
    switch (kind) {
    case ckRGB: return MakeRGBPixel(pixel[0], pixel[1], pixel[2]);
    // The braces fill TRGBPixel in member order, blue first, so the BGR bytes copy straight
    // across.
    case ckBGR: return {pixel[0], pixel[1], pixel[2]};
    case ckInkCMYK:
        for (int i = 0; i < 4; ++i)
            pixel[i] = static_cast<uint8_t>(255 - pixel[i]);
        [[fallthrough]];
    case ckCMYK: CmykToRgb({pixel[0], pixel[1], pixel[2], pixel[3]}, rgb); return rgb;
    case ckCIELab:
        // The a and b bytes are read as signed values.
        CieLabToRgb(rgb, {pixel[0], static_cast<int8_t>(pixel[1]), static_cast<int8_t>(pixel[2])});
        return rgb;
    case ckGray: return {pixel[0], pixel[0], pixel[0]};
    // Bytes 1, 3 and 5 are the high bytes of little-endian 16-bit samples; the big-endian kind
    // takes bytes 0, 2 and 4.
    case ckRGB48: return MakeRGBPixel(pixel[1], pixel[3], pixel[5]);
    case ckRGB48BigEndian: return MakeRGBPixel(pixel[0], pixel[2], pixel[4]);
    // In practice this is reached for ckYCbCr, because ConvertColorRow stops earlier for kinds
    // that PixelBytes does not know.
    default: YCbCrToRGB(rgb, pixel[0], pixel[1], pixel[2]); return rgb;
    }
}

// Writes one pixel of a target kind.
void EncodePixel(const TRGBPixel& rgb, uint8_t* pixel, uint8_t kind)
{
    switch (kind) {
    case ckBGR:
        pixel[0] = rgb.b;
        pixel[1] = rgb.g;
        pixel[2] = rgb.r;
        return;
    case ckCMYK: {
        const TCMYKPixel cmyk = RgbToCmyk(RGBPixelToPacked(rgb));
        pixel[0] = cmyk.c;
        pixel[1] = cmyk.m;
        pixel[2] = cmyk.y;
        pixel[3] = cmyk.k;
        return;
    }
    case ckCIELab: {
        TCIELabPixel lab{};
        RgbToCieLab(lab, rgb);
        pixel[0] = lab.l;
        pixel[1] = static_cast<uint8_t>(lab.a);
        pixel[2] = static_cast<uint8_t>(lab.b);
        return;
    }
    // This is reached only for ckGray, because TargetBytes admits just four kinds.
    default: pixel[0] = RGBPixelToGray(rgb); return;
    }
}

int32_t TargetBytes(uint8_t kind)
{
    // Target kinds other than these four answer 0, so ConvertColorRow writes nothing for them.
    return kind == ckBGR || kind == ckCMYK || kind == ckCIELab || kind == ckGray ? PixelBytes(kind) : 0;
}

} // namespace

uint8_t LinearToSrgbByte(double c)
{
    // This is the inverse of Linearised, and the result is rounded: 1.0 gives 255 and 0 gives 0.
    const double encoded = c > 0.0031308 ? 1.055 * std::pow(c, 1 / 2.4) - 0.055 : 12.92 * c;
    const double scaled = encoded * 255;
    return ByteClamp(scaled <= -1 ? -1 : scaled >= 256 ? 256 : static_cast<int32_t>(Round(scaled)));
}

void RgbToCieLab(TCIELabPixel& lab, const TRGBPixel& color)
{
    const double r = Linearised(color.r);
    const double g = Linearised(color.g);
    const double b = Linearised(color.b);
    // Converts linear RGB to XYZ; x and z are divided by the white point's values so that white
    // gives 1 in all three.
    const double x = (0.412453 * r + 0.35758 * g + 0.180423 * b) / 0.95047;
    const double y = 0.212671 * r + 0.71516 * g + 0.072169 * b;
    const double z = (0.019334 * r + 0.119193 * g + 0.950227 * b) / 1.088883;
    const double fx = LabF(x);
    const double fy = LabF(y);
    const double fz = LabF(z);
    // Lightness is 0..100 and is stored scaled to a byte, so white's 100 becomes 255.
    const double lightness = y > 0.008856 ? 116 * fy - 16 : 903.3 * y;
    lab.l = static_cast<uint8_t>(static_cast<int32_t>(lightness * 255 / 100));
    // a and b are truncated, then wrapped through a byte: −20 becomes 236 and reads back as −20,
    // while values outside −128..127 wrap around.
    lab.a = static_cast<int8_t>(static_cast<uint8_t>(static_cast<int32_t>(500 * (fx - fy))));
    lab.b = static_cast<int8_t>(static_cast<uint8_t>(static_cast<int32_t>(200 * (fy - fz))));
}

void CieLabToRgb(TRGBPixel& color, const TCIELabPixel& lab)
{
    // The factor is 100 / 255, which undoes RgbToCieLab's scaling.
    const double lightness = lab.l * 0.39215686275;
    const double fy = (lightness + 16) / 116;
    const double fx = lab.a / 500.0 + fy;
    const double fz = fy - lab.b / 200.0;
    const double x = LabInverse(fx) * 0.95047;
    const double y = LabInverse(fy);
    const double z = LabInverse(fz) * 1.08883;
    color.r = LinearToSrgbByte(3.2406 * x - 1.5372 * y - 0.4986 * z);
    color.g = LinearToSrgbByte(-0.9689 * x + 1.8758 * y + 0.0415 * z);
    color.b = LinearToSrgbByte(0.0557 * x - 0.204 * y + 1.057 * z);
}

void YCbCrToRGB(TRGBPixel& pixel, uint8_t y, uint8_t cb, uint8_t cr)
{
    // Chroma is centred on 128, so y 100 with cb and cr at 128 gives gray 100.
    pixel.r = TruncatedByte(y + 1.402 * (cr - 128));
    pixel.g = TruncatedByte(y - 0.34414 * (cb - 128) - 0.71414 * (cr - 128));
    pixel.b = TruncatedByte(y + 1.772 * (cb - 128));
}

void CmykToRgb(const TCMYKPixel& cmyk, TRGBPixel& rgb)
{
    if (CmykToRgbThroughProfile(cmyk, rgb))
        return;
    // Without a profile, each channel is the ink value times k over 255, the inverse of
    // RgbToCmyk's fallback: (255, 127, 0, 100) gives (100, 49, 0).
    rgb.r = static_cast<uint8_t>(cmyk.c * cmyk.k / 255);
    rgb.g = static_cast<uint8_t>(cmyk.m * cmyk.k / 255);
    rgb.b = static_cast<uint8_t>(cmyk.y * cmyk.k / 255);
}

TCMYKPixel RgbToCmyk(uint32_t rgb)
{
    if (TCMYKPixel cmyk; RgbToCmykThroughProfile(rgb, cmyk))
        return cmyk;
    const int32_t r = (rgb >> 16) & 0xFF;
    const int32_t g = (rgb >> 8) & 0xFF;
    const int32_t b = rgb & 0xFF;
    // k is the brightest channel, and the other channels are scaled up against it: (100, 50, 0)
    // gives (255, 127, 0, 100). Black would divide by zero, so k is raised to 1 and black gives
    // (0, 0, 0, 1).
    int32_t k = std::max({r, g, b});
    if (k == 0)
        k = 1;
    return MakeCMYKPixel(static_cast<uint8_t>(r * 255 / k), static_cast<uint8_t>(g * 255 / k),
                         static_cast<uint8_t>(b * 255 / k), static_cast<uint8_t>(k));
}

namespace {

TQkICC* SourceProfile(TIOParamsVals& params)
{
    TQkICC* input = params.InputICCProfile.get();
    // The input profile wins when no default profile exists or when the input is valid; otherwise
    // the default replaces it.
    if (!params.DefaultICCProfile || (input != nullptr && input->IsValid()))
        return input;
    return params.DefaultICCProfile.get();
}

bool ConvertThroughProfiles(void* source, uint8_t sourceKind, void* target, TIOParamsVals* params, int32_t count,
                            uint8_t targetKind)
{
    // Profiles are used only for BGR and CMYK targets.
    if (!ColorManagementEnabled || params == nullptr || (targetKind != ckBGR && targetKind != ckCMYK))
        return false;
    TQkICC* profile = SourceProfile(*params);
    // A profile that is already applied falls back to the plain per-pixel conversion.
    if (profile == nullptr || !profile->IsValid() || profile->Applied())
        return false;
    TQkICC& output = params->GetOutputICCProfile();
    return output.IsValid() && profile->TransformPixels(output, sourceKind, targetKind, 0, 0, source, target, count);
}

} // namespace

void ConvertColorRow(void* source, uint8_t sourceKind, void* target, TIOParamsVals* params, int32_t count,
                     uint8_t targetKind)
{
    // The profile path is tried only when both buffers are present.
    if (source != nullptr && target != nullptr &&
        ConvertThroughProfiles(source, sourceKind, target, params, count, targetKind))
        return;
    const int32_t sourceBytes = PixelBytes(sourceKind);
    const int32_t targetBytes = TargetBytes(targetKind);
    // Unknown kinds or a missing buffer leave the target untouched.
    if (sourceBytes == 0 || targetBytes == 0 || source == nullptr || target == nullptr)
        return;
    auto* in = static_cast<uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(target);
    // Each pointer moves by its own kind's size, so CMYK to BGR steps 4 bytes in and 3 bytes out.
    for (int32_t i = 0; i < count; ++i, in += sourceBytes, out += targetBytes)
        EncodePixel(DecodePixel(in, sourceKind), out, targetKind);
}

void ConvertColor(void* source, uint8_t sourceKind, void* target, uint8_t targetKind, int32_t count,
                  TIOParamsVals* params)
{
    // Performs the same conversion, with the target kind before the count and the params last.
    ConvertColorRow(source, sourceKind, target, params, count, targetKind);
}
