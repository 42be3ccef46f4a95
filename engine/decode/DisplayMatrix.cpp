/*
 * Reads a stream's display-matrix side data and turns it into the upright correction: a quarter or
 * half turn with mirrors, a vertical flip, or a free angle in degrees. Filters then expresses that
 * correction as libavfilter filters (transpose, hflip/vflip or rotate).
 */
#include "engine/decode/DisplayMatrix.h"

#include <cmath>

#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "platform/core/Strings.h"

TUpright UprightOf(const AVStream* Stream)
{
    size_t size = 0;
    const auto* matrix =
        reinterpret_cast<const int32_t*>(av::av_stream_get_side_data(Stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    TUpright upright;
    // Side data shorter than a 3×3 matrix of int32 is ignored.
    if (!matrix || size < 9 * sizeof(int32_t))
        return upright;
    // The matrix turns counter-clockwise; a picture without a scale has no angle.
    double degrees = -std::round(av::av_display_rotation_get(matrix));
    if (std::isnan(degrees))
        return upright;
    // Maps the angle into 0..359. For example, -90 gives floor(-0.2475) = -1, so 270; and 360
    // gives floor(1.0025) = 1, so 0.
    degrees -= 360 * std::floor(degrees / 360 + 0.9 / 360);
    // Mirrors show as the signs of the matrix's own entries.
    if (std::fabs(degrees - 90) < 1)
        upright.Turn = matrix[3] > 0 ? TPictureTurn{true, false, false} : ClockwiseTurn(1);
    else if (std::fabs(degrees - 180) < 1)
        upright.Turn = {false, matrix[0] < 0, matrix[4] < 0};
    else if (std::fabs(degrees - 270) < 1)
        upright.Turn = matrix[3] < 0 ? TPictureTurn{true, true, true} : ClockwiseTurn(3);
    else if (std::fabs(degrees) > 1)
        upright.Angle = static_cast<int32_t>(degrees);
    else
        upright.Turn.MirrorY = matrix[4] < 0;
    return upright;
}

std::vector<TUprightFilter> TUpright::Filters() const
{
    if (Angle)
        return {{"rotate", Format("%f*PI/180", static_cast<double>(Angle))}};
    if (Turn.Transpose) {
        // libavfilter's names of the four transposed turns.
        static const char* const directions[2][2] = {{"cclock_flip", "clock"}, {"cclock", "clock_flip"}};
        // Indexed by MirrorX, then MirrorY; a transpose with neither mirror gives "cclock_flip".
        return {{"transpose", directions[Turn.MirrorX][Turn.MirrorY]}};
    }
    std::vector<TUprightFilter> filters;
    if (Turn.MirrorX)
        filters.push_back({"hflip", ""});
    if (Turn.MirrorY)
        filters.push_back({"vflip", ""});
    return filters;
}
