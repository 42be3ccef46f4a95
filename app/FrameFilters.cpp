/*
 * Computes the frame sizes and the video filter text of a conversion. ParseFrameSize reads a "WxH"
 * choice and EvenFrameSize evens an odd source size. ComputePad works out letterbox margins, and
 * PadFilter turns them into a pad filter. WatermarkFilter puts an overlay of a PNG ahead of an
 * existing chain. Every function works only from its arguments, apart from the readability check
 * of the watermark file.
 */
#include "app/FrameFilters.h"

#include <algorithm>

#include "app/OptionText.h"
#include "app/WatermarkPicture.h"
#include "platform/core/Strings.h"
#include "platform/core/Types.h"

namespace {

// Integer division truncates toward zero, so 5 gives 4 and -5 gives -4.
int32_t EvenTowardZero(int32_t value) { return value / 2 * 2; }

int32_t HalfMargin(double excess) { return static_cast<int32_t>(Round(excess / 2)); }

} // namespace

TFrameSize ParseFrameSize(const std::string& text)
{
    std::string rest = text;
    // A leading 'x' is dropped, so "x640x480" reads as 640 x 480.
    if (!rest.empty() && rest[0] == 'x')
        rest.erase(0, 1);
    const size_t separator = rest.find('x');
    if (separator == std::string::npos)
        return {};
    return {StrToIntDef(rest.substr(0, separator), 0), StrToIntDef(rest.substr(separator + 1), 0)};
}

TFrameSize EvenFrameSize(int32_t width, int32_t height)
{
    const int64_t evenWidth = std::max(2, width - width % 2);
    // The nearest even height 2k, ties down: k = ceil((evenWidth * height / width - 1) / 2).
    const int64_t twice = 2 * int64_t{width};
    const int64_t excess = evenWidth * height - width;
    const int64_t half = excess > 0 ? (excess + twice - 1) / twice : 0;
    return {static_cast<int32_t>(evenWidth), static_cast<int32_t>(2 * std::max<int64_t>(half, 1))};
}

TPadding ComputePad(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height)
{
    TPadding pad;
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0)
        return pad;
    const double sx = static_cast<double>(sourceWidth) / width;
    const double sy = static_cast<double>(sourceHeight) / height;
    // The side whose scale is larger fixes the fit, and the other side gets the margins. For a
    // 1920 x 800 source at 640 x 480, sx is 3 and sy is 1.67, so the height grows to 480 * 3 =
    // 1440 and top and bottom each get 320.
    if (sx > sy) {
        pad.Top = pad.Bottom = HalfMargin(height * sx - sourceHeight);
    } else {
        pad.Left = pad.Right = HalfMargin(width * sy - sourceWidth);
    }
    return pad;
}

std::string PadFilter(int32_t sourceWidth, int32_t sourceHeight, const TPadding& pad)
{
    const int32_t left = EvenTowardZero(pad.Left);
    const int32_t right = EvenTowardZero(pad.Right);
    const int32_t top = EvenTowardZero(pad.Top);
    const int32_t bottom = EvenTowardZero(pad.Bottom);
    if (left <= 0 && right <= 0 && top <= 0 && bottom <= 0)
        return {};
    // The pad filter cuts an odd side of a 4:2:0 picture to even, smaller than
    // an odd source: the odd one out goes to the right or the bottom margin.
    const auto even = [](int32_t side) { return side % 2 == 0 ? side : side + 1; };
    // A 1921 x 800 source with 320 above and below gives "pad=1922:1440:0:320:black".
    return "pad=" + IntToStr(even(sourceWidth + left + right)) + ":" + IntToStr(even(sourceHeight + top + bottom)) +
        ":" + IntToStr(left) + ":" + IntToStr(top) + ":black";
}

std::string WatermarkFilter(const std::string& chain, const std::string& watermarkFile, int32_t x, int32_t y)
{
    if (!IsReadablePng(watermarkFile))
        return chain;
    const std::string path = EscapeFilterGraphText(EscapeFilterOptionValue(watermarkFile));
    const std::string movie = "movie=" + path + " [watermark]";
    const std::string overlay = "[watermark] overlay=" + IntToStr(x) + ":" + IntToStr(y);
    // The overlay runs first, so x and y are in source pixels, before any padding or scaling.
    if (chain.empty())
        return movie + "; [in] " + overlay + " [out]";
    return movie + "; [in] " + overlay + ", " + chain + " [out]";
}
