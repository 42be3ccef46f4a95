/*
 * Tests the rotation stage on planar pictures held in memory. RotateGeometry gives the output size
 * for an angle, ParseRotateAngle reads the argument, and RotatePicture writes each plane of the
 * output from the input. TPicture owns the planes and can pad each row with guard bytes; Rotate
 * sizes an unpadded output from the geometry and fills it. Quarter turns are checked sample by
 * sample against TurnedSource, and a guard value in an output shows a sample left unwritten or
 * read from past a row's end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/transcode/vf_rotate.h"

namespace {

// A planar picture with a guard byte after every row, so that a read past a
// plane's last column would show up as the guard value in the output.
struct TPicture {
    // FillPattern's values stay below 200, so 0xEE (238) in an output can only be an unwritten
    // sample or a copied guard byte.
    static constexpr uint8_t Guard = 0xEE;
    int32_t Width, Height;
    TRotateFormat Format;
    std::vector<uint8_t> Planes[4];
    int Linesize[4] = {};
    uint8_t* Data[4] = {};

    // Plane 3 exists only with alpha. Every byte, sample or guard, starts as Guard, which is what
    // makes an unwritten output sample visible.
    TPicture(int32_t w, int32_t h, TRotateFormat f, int guardBytes) : Width(w), Height(h), Format(f)
    {
        for (int p = 0; p < 4; ++p) {
            if (p == 3 && !f.HasAlpha)
                break;
            const int32_t pw = PlaneWidth(p), ph = PlaneHeight(p);
            Linesize[p] = pw + guardBytes;
            Planes[p].assign(static_cast<size_t>(Linesize[p]) * ph, Guard);
            Data[p] = Planes[p].data();
        }
    }
    // Chroma sizes round up: -((-W) >> s) is W divided by 2^s rounded up, so W = 7 with HSub 1
    // gives -(-7 >> 1) = -(-4) = 4.
    int32_t PlaneWidth(int p) const { return (p == 1 || p == 2) ? -((-Width) >> Format.HSub) : Width; }
    int32_t PlaneHeight(int p) const { return (p == 1 || p == 2) ? -((-Height) >> Format.VSub) : Height; }
    uint8_t& At(int p, int32_t x, int32_t y) { return Data[p][y * Linesize[p] + x]; }
    int PlaneCount() const { return Format.HasAlpha ? 4 : 3; }
    // Every sample gets a value of its own position; guards stay.
    void FillPattern()
    {
        for (int p = 0; p < PlaneCount(); ++p)
            for (int32_t y = 0; y < PlaneHeight(p); ++y)
                for (int32_t x = 0; x < PlaneWidth(p); ++x)
                    At(p, x, y) = static_cast<uint8_t>((x * 7 + y * 13 + p) % 200);
    }
};

TPicture Rotate(TPicture& in, int32_t angle)
{
    const TRotateGeometry g = RotateGeometry(angle, in.Width, in.Height);
    // The output gets no guard bytes, so every one of its bytes is a sample that must be written.
    TPicture out(g.OutW, g.OutH, in.Format, 0);
    RotatePicture(g, in.Format, in.Data, in.Linesize, in.Width, in.Height, out.Data, out.Linesize);
    return out;
}

constexpr TRotateFormat Yuv420{1, 1, false};

// At 45 degrees the output is the turned picture's bounding box, rounded down: (640 + 480) ×
// 0.7071 ≈ 791.96 gives 791 for both sides.
TEST(RotateGeometryTest, OutputSizes)
{
    struct Case {
        int32_t angle, w, h, outW, outH;
    } cases[] = {{90, 640, 480, 480, 640},
                 {45, 640, 480, 791, 791},
                 {0, 640, 480, 640, 480},
                 {180, 640, 480, 640, 480},
                 {270, 320, 240, 240, 320}};
    for (const Case& c : cases) {
        const TRotateGeometry g = RotateGeometry(c.angle, c.w, c.h);
        EXPECT_EQ(g.OutW, c.outW) << c.angle;
        EXPECT_EQ(g.OutH, c.outH) << c.angle;
    }
}

// An empty argument means 45. Only whole numbers are taken, and a sign is allowed.
TEST(RotateGeometryTest, AngleArgument)
{
    int32_t angle = 0;
    EXPECT_TRUE(ParseRotateAngle("", angle));
    EXPECT_EQ(angle, 45);
    EXPECT_TRUE(ParseRotateAngle("-90", angle));
    EXPECT_EQ(angle, -90);
    EXPECT_FALSE(ParseRotateAngle("90.5", angle));
    EXPECT_FALSE(ParseRotateAngle("ninety", angle));
}

// The input position that output (x, y) of a picture turned clockwise shows.
void TurnedSource(int32_t turns, int32_t w, int32_t h, int32_t x, int32_t y, int32_t& sx, int32_t& sy)
{
    // Maps an output sample to the input sample that a clockwise turn shows; w and h are the input
    // plane's sizes. With one turn of an 8x6 plane, output (0, 0) reads (0, 5), the input's
    // bottom-left sample.
    switch (turns) {
    case 0: sx = x, sy = y; break;
    case 1: sx = y, sy = h - 1 - x; break;
    case 2: sx = w - 1 - x, sy = h - 1 - y; break;
    default: sx = w - 1 - y, sy = x; break;
    }
}

// Multiples of 90 degrees are exact turns of every plane, odd sizes included:
// no fill, no sample lost.
TEST(RotatePictureTest, MultiplesOfNinetyAreExactTurns)
{
    // -90 and 450 count as three turns and one turn. Odd sizes test chroma: 7x5 at 4:2:0 has 4x3
    // chroma, and the 5x7 turned output has 3x4 chroma, exactly the input chroma turned.
    struct Case {
        int32_t angle, turns, w, h;
    } cases[] = {{0, 0, 7, 5},   {90, 1, 8, 6},  {90, 1, 7, 5}, {180, 2, 7, 5},
                 {270, 3, 7, 5}, {-90, 3, 6, 4}, {450, 1, 5, 3}};
    for (const Case& c : cases) {
        TPicture in(c.w, c.h, Yuv420, 0);
        in.FillPattern();
        TPicture out = Rotate(in, c.angle);
        ASSERT_EQ(out.Width, c.turns % 2 ? c.h : c.w) << c.angle;
        ASSERT_EQ(out.Height, c.turns % 2 ? c.w : c.h) << c.angle;
        for (int p = 0; p < 3; ++p)
            for (int32_t y = 0; y < out.PlaneHeight(p); ++y)
                for (int32_t x = 0; x < out.PlaneWidth(p); ++x) {
                    int32_t sx = 0, sy = 0;
                    TurnedSource(c.turns, in.PlaneWidth(p), in.PlaneHeight(p), x, y, sx, sy);
                    ASSERT_EQ(out.At(p, x, y), in.At(p, sx, sy))
                        << c.angle << " " << c.w << "x" << c.h << " plane " << p << " at " << x << "," << y;
                }
    }
}

// At 45 degrees the corners lie outside the source, so they get alpha 0 and luma RotateFill[0],
// while the centre keeps full alpha.
TEST(RotatePictureTest, AlphaCornersAreTransparent)
{
    TPicture in(16, 16, {1, 1, true}, 0);
    in.FillPattern();
    for (auto& a : in.Planes[3])
        a = 255;
    TPicture out = Rotate(in, 45);
    EXPECT_EQ(out.At(3, 0, 0), 0);
    EXPECT_EQ(out.At(3, out.Width - 1, out.Height - 1), 0);
    EXPECT_EQ(out.At(3, out.Width / 2, out.Height / 2), 255);
    EXPECT_EQ(out.At(0, 0, 0), RotateFill[0]);
}

// Subsampled formats near the right and bottom edges: no read past a plane,
// and every sample of odd-sized chroma planes is written.
TEST(RotatePictureTest, ChromaStaysInsideEveryPlaneAndCoversOddSizes)
{
    struct Case {
        const char* name;
        TRotateFormat format;
        int32_t w, h, angle;
    } cases[] = {{"411 quarter back", {2, 0, false}, 16, 8, 270},
                 {"410 quarter back", {2, 2, false}, 16, 16, 270},
                 {"410 quarter", {2, 2, false}, 16, 16, 90},
                 {"411 tilted", {2, 0, false}, 16, 8, 17},
                 {"420 odd", Yuv420, 5, 3, 0},
                 {"420 odd tilted", Yuv420, 7, 5, 33},
                 {"440 odd", {0, 1, false}, 4, 5, 180}};
    for (const Case& c : cases) {
        // One guard byte follows every input row, so a read one column past a plane would copy
        // 0xEE into the output.
        TPicture in(c.w, c.h, c.format, 1);
        in.FillPattern();
        TPicture out = Rotate(in, c.angle);
        for (int p = 0; p < 3; ++p)
            for (const uint8_t v : out.Planes[p])
                ASSERT_NE(v, TPicture::Guard) << c.name << " plane " << p;
    }
}

} // namespace
