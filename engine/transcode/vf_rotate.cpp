/*
 * Rotates planar YUV pictures, with or without an alpha plane, by a whole number of degrees.
 * RotateGeometry works out the sine, the cosine, the shift that keeps the turned picture at
 * coordinates of zero or more, and the output size. TRotateStage::Configure checks the format and
 * size and stores the geometry and subsampling; Process checks each frame against them, allocates
 * the output frame and calls RotatePicture. Multiples of 90 degrees move samples exactly through
 * TurnPlane; any other angle maps each output sample back to a source sample, and areas the source
 * does not cover take RotateFill.
 */
#include "engine/transcode/vf_rotate.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/binding/AVFilterStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

// The list ends with AV_PIX_FMT_NONE. Only YUVA420P has a fourth plane, and Configure sets
// HasAlpha for it alone.
const AVPixelFormat RotatePixelFormats[] = {AV_PIX_FMT_YUV444P,  AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV420P,
                                            AV_PIX_FMT_YUV411P,  AV_PIX_FMT_YUV410P, AV_PIX_FMT_YUV440P,
                                            AV_PIX_FMT_YUVA420P, AV_PIX_FMT_NONE};

bool IsRotatePixelFormat(AVPixelFormat Format)
{
    for (const AVPixelFormat* f = RotatePixelFormats; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == Format)
            return true;
    return false;
}

// At 45 degrees on 100x100, sine and cosine are about 0.7071, so TransX is 70.71 and TransY is 0,
// and OutW and OutH are both floor(141.42) = 141. For quarter turns the kept or swapped input size
// replaces the result, so rounding of the float sine and cosine cannot change it.
TRotateGeometry RotateGeometry(int32_t Angle, int32_t Width, int32_t Height)
{
    TRotateGeometry g;
    g.Angle = Angle;
    const double a = Angle * std::numbers::pi / 180.0;
    g.SinX = static_cast<float>(std::sin(a));
    g.CosX = static_cast<float>(std::cos(a));
    const double w = Width, h = Height, s = g.SinX, c = g.CosX;
    g.TransX = static_cast<float>(std::max(0.0, h * s) + std::max(0.0, -w * c));
    g.TransY = static_cast<float>(std::max(0.0, -h * c) + std::max(0.0, -w * s));
    g.OutW = static_cast<int32_t>(std::floor(std::max(0.0, w * c) + std::max(0.0, -s * h) + g.TransX));
    g.OutH = static_cast<int32_t>(std::floor(std::max(0.0, h * c) + std::max(0.0, w * s) + g.TransY));
    if (const int32_t turns = QuarterTurns(Angle); turns >= 0) {
        g.OutW = turns % 2 ? Height : Width;
        g.OutH = turns % 2 ? Width : Height;
    }
    return g;
}

// Gives -1 unless Angle is a multiple of 90; otherwise the number of turns, brought into the range
// 0 to 3: -90 gives (-1 % 4 + 4) % 4 = 3, and 450 gives 1.
int32_t QuarterTurns(int32_t Angle)
{
    if (Angle % 90 != 0)
        return -1;
    return ((Angle / 90) % 4 + 4) % 4;
}

// An empty argument means 45. Otherwise the whole text must be a decimal integer within the int32
// range, so "12.5" fails; on failure Angle is left unchanged. errno is cleared so that an earlier
// ERANGE cannot reject this value.
bool ParseRotateAngle(const std::string& Argument, int32_t& Angle)
{
    if (Argument.empty()) {
        Angle = 45;
        return true;
    }
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(Argument.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return false;
    Angle = static_cast<int32_t>(value);
    return true;
}

namespace {

// Size of a plane whose samples stand for 2^shift luma samples, rounded up.
int32_t SubsampledSize(int32_t Size, int32_t Shift) { return -((-Size) >> Shift); }

} // namespace

TPictureTurn ClockwiseTurn(int32_t Count)
{
    // The two's complement & 3 gives Count mod 4 for negative counts too, so -1 acts as 3; a count
    // of 0 gives a value-initialised turn.
    switch (Count & 3) {
    case 1: return {true, false, true};
    case 2: return {false, true, true};
    case 3: return {true, true, false};
    default: return {};
    }
}

// Each output sample goes to the luma grid, its axes are swapped when Transpose is set, it is
// mirrored within the input's Width and Height, and it is then scaled back to the plane's grid. On
// a 4x2 plane turned with Transpose and MirrorX, output (0,0) reads input column 3, row 0.
void TurnPlane(const TTurnedPlane& Plane, const TPictureTurn& Turn, int32_t Width, int32_t Height)
{
    const int32_t outW = Turn.Transpose ? Height : Width, outH = Turn.Transpose ? Width : Height;
    const int32_t cols = SubsampledSize(outW, Plane.HSub), rows = SubsampledSize(outH, Plane.VSub);
    const size_t bytes = static_cast<size_t>(Plane.Bytes);
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* out = Plane.Out + y * Plane.OutLinesize;
        for (int32_t x = 0; x < cols; ++x, out += bytes) {
            // Mirroring uses luma sizes: with HSub 1 and Width 5, output x 0 becomes u 4 and
            // chroma column 2, the last of the 3 columns that SubsampledSize gives.
            const int32_t px = x << Plane.HSub, py = y << Plane.VSub;
            int32_t u = Turn.Transpose ? py : px, v = Turn.Transpose ? px : py;
            if (Turn.MirrorX)
                u = Width - 1 - u;
            if (Turn.MirrorY)
                v = Height - 1 - v;
            const ptrdiff_t column = u >> Plane.HSub, row = v >> Plane.VSub;
            std::memcpy(out, Plane.In + row * Plane.InLinesize + column * Plane.Bytes, bytes);
        }
    }
}

namespace {

// Luma and alpha: nearest sample, rounding by floor(v + 0.5).
void RotateFullPlanes(const TRotateGeometry& g, const TRotateFormat& f, const uint8_t* const* in, const int* inLinesize,
                      int32_t inW, int32_t inH, uint8_t* const* out, const int* outLinesize)
{
    for (int32_t y = 0; y < g.OutH; ++y) {
        const double dy = y - static_cast<double>(g.TransY);
        uint8_t* luma = out[0] + static_cast<ptrdiff_t>(y) * outLinesize[0];
        uint8_t* alpha = f.HasAlpha ? out[3] + static_cast<ptrdiff_t>(y) * outLinesize[3] : nullptr;
        for (int32_t x = 0; x < g.OutW; ++x) {
            const double dx = x - static_cast<double>(g.TransX);
            // The output position, less the shift, is turned back by the angle. At 45 degrees on
            // 100x100, output (71,0) reads source (0,0), while (70,0) gives sx -1 and takes the
            // fill.
            const auto sx = static_cast<int64_t>(std::floor(dy * g.SinX + dx * g.CosX + 0.5));
            const auto sy = static_cast<int64_t>(std::floor(dy * g.CosX - dx * g.SinX + 0.5));
            const bool inside = sx >= 0 && sx < inW && sy >= 0 && sy < inH;
            luma[x] = inside ? in[0][sy * inLinesize[0] + sx] : RotateFill[0];
            if (alpha)
                alpha[x] = inside ? in[3][sy * inLinesize[3] + sx] : RotateFill[3];
        }
    }
}

// Chroma: positions on the luma grid, truncated toward zero; every sample
// of the rounded-up plane is written and source indices stay in the plane.
void RotateChromaPlanes(const TRotateGeometry& g, const TRotateFormat& f, const uint8_t* const* in,
                        const int* inLinesize, int32_t inW, int32_t inH, uint8_t* const* out, const int* outLinesize)
{
    const int32_t outCW = SubsampledSize(g.OutW, f.HSub), outCH = SubsampledSize(g.OutH, f.VSub);
    const int32_t inCW = SubsampledSize(inW, f.HSub), inCH = SubsampledSize(inH, f.VSub);
    const int32_t hHalf = f.HSub / 2, vHalf = f.VSub / 2;
    for (int32_t y = 0; y < outCH; ++y) {
        // Each chroma sample is placed on the luma grid at (half shift + index) << shift before it
        // is turned back.
        const double dy = static_cast<double>((vHalf + y) << f.VSub) - g.TransY;
        for (int32_t x = 0; x < outCW; ++x) {
            const double dx = static_cast<double>((hHalf + x) << f.HSub) - g.TransX;
            const auto tx = static_cast<int64_t>(std::trunc(dy * g.SinX + dx * g.CosX + 0.5));
            const auto ty = static_cast<int64_t>(std::trunc(dy * g.CosX - dx * g.SinX + 0.5));
            const bool inside = tx >= 0 && tx < inW && ty >= 0 && ty < inH;
            // The clamps keep a position near the right or bottom edge inside the rounded-up input
            // plane. A negative position is outside, so the ternary never reads with it.
            const int64_t col = std::min<int64_t>((tx + hHalf) >> f.HSub, inCW - 1);
            const int64_t row = std::min<int64_t>((ty + vHalf) >> f.VSub, inCH - 1);
            for (int plane = 1; plane <= 2; ++plane) {
                uint8_t* target = out[plane] + static_cast<ptrdiff_t>(y) * outLinesize[plane] + x;
                *target = inside ? in[plane][row * inLinesize[plane] + col] : RotateFill[plane];
            }
        }
    }
}

} // namespace

// The output planes must be as large as Geometry's OutW by OutH; for quarter turns that is the
// size TurnPlane writes. Only planes 1 and 2 are subsampled, and every plane has one byte per
// sample.
void RotatePicture(const TRotateGeometry& Geometry, const TRotateFormat& Format, const uint8_t* const* InData,
                   const int* InLinesize, int32_t InWidth, int32_t InHeight, uint8_t* const* OutData,
                   const int* OutLinesize)
{
    if (const int32_t turns = QuarterTurns(Geometry.Angle); turns >= 0) {
        const TPictureTurn turn = ClockwiseTurn(turns);
        for (int plane = 0; plane < (Format.HasAlpha ? 4 : 3); ++plane) {
            const bool chroma = plane == 1 || plane == 2;
            TurnPlane({InData[plane], InLinesize[plane], OutData[plane], OutLinesize[plane], chroma ? Format.HSub : 0,
                       chroma ? Format.VSub : 0, 1},
                      turn, InWidth, InHeight);
        }
        return;
    }
    RotateFullPlanes(Geometry, Format, InData, InLinesize, InWidth, InHeight, OutData, OutLinesize);
    RotateChromaPlanes(Geometry, Format, InData, InLinesize, InWidth, InHeight, OutData, OutLinesize);
}

// Must succeed before Process, which rejects any frame whose size or format differs from the one
// stored here. Unlisted formats and sizes of zero or less give EINVAL.
int32_t TRotateStage::Configure(int32_t Angle, int32_t Width, int32_t Height, AVPixelFormat Format)
{
    if (!IsRotatePixelFormat(Format) || Width <= 0 || Height <= 0)
        return AVERROR(EINVAL);
    int hsub = 0, vsub = 0;
    const int result = av::av_pix_fmt_get_chroma_sub_sample(Format, &hsub, &vsub);
    if (result < 0)
        return result;
    planes_ = {hsub, vsub, Format == AV_PIX_FMT_YUVA420P};
    geometry_ = RotateGeometry(Angle, Width, Height);
    if (geometry_.OutW <= 0 || geometry_.OutH <= 0)
        return AVERROR(EINVAL);
    format_ = Format;
    inWidth_ = Width;
    inHeight_ = Height;
    return 0;
}

int32_t TRotateStage::Process(const AVFrame* In, AVFrame* Out) const
{
    if (In->width != inWidth_ || In->height != inHeight_ || In->format != format_)
        return AVERROR(EINVAL);
    Out->width = geometry_.OutW;
    Out->height = geometry_.OutH;
    Out->format = format_;
    // av_frame_get_buffer sizes the planes from the width, height and format set just above.
    int result = av::av_frame_get_buffer(Out, 0);
    if (result < 0)
        return result;
    result = av::av_frame_copy_props(Out, In);
    if (result < 0)
        return result;
    RotatePicture(geometry_, planes_, In->data, In->linesize, inWidth_, inHeight_, Out->data, Out->linesize);
    return 0;
}

// Only checks that the three libav bindings are present. With Silent it gives false when one is
// missing; otherwise it throws.
bool RegisterRotateFilter(bool Silent)
{
    if (av::avfilter_graph_alloc && av::av_frame_get_buffer && av::av_pix_fmt_get_chroma_sub_sample)
        return true;
    if (Silent)
        return false;
    throw Exception("Failed to register video filter. It requires several private APIs of ffmpeg libraries.");
}
