// Nearest-pixel rotation of 1-bit and 8-bit images: exact quarter and half
// turns, and an inverse mapping with four-decimal sines for other angles.

#include "imaging/core/transform/QkRotate.h"

#include "imaging/core/bitmap/QkRowTable.h"
#include "imaging/core/support/QkProgressReporter.h"

#include <cmath>
#include <numbers>

namespace {

// What is left of an angle after its whole turns, so that a turn written
// as -270, 450 or 810 degrees is the quarter turn it stands for and any
// other angle maps as its remainder does. fmod is exact.
double WithinOneTurn(double angle) { return std::fmod(angle, 360.0); }

// The quarter and half turns, taken exactly, of an angle within one turn.
bool IsExactTurn(double angle) { return angle != 0 && IsMultipleOf90(angle); }

struct TNearestGeometry {
    double Cos;
    double Sin;
    int32_t Width;
    int32_t Height;
};

// The angle in radians, turned the way the mapping runs.
double MappingRadians(double angle) { return -angle / (180 / std::numbers::pi); }

// Four decimals, cut toward zero.
double FourDecimals(double value) { return static_cast<double>(Trunc(value * 10000)) / 10000; }

// An angle whose four-decimal sine is 0 and whose cosine is positive turns
// nothing at the mapping's resolution, as 0 does: its cosine, cut to 0.9999,
// would take a column and a row off the image.
bool TurnsByNothing(double angle)
{
    const double r = MappingRadians(angle);
    return FourDecimals(std::sin(r)) == 0 && std::cos(r) > 0;
}

// False when the rotated image would pass the bitmap size limit.
bool NearestGeometry(int32_t width, int32_t height, double angle, TNearestGeometry& g)
{
    const double r = MappingRadians(angle);
    g.Cos = FourDecimals(std::cos(r));
    g.Sin = FourDecimals(std::sin(r));
    // A sliver of an image keeps at least one pixel.
    const int64_t rotatedWidth = std::max<int64_t>(Trunc(std::fabs(width * g.Cos) + std::fabs(height * g.Sin)), 1);
    const int64_t rotatedHeight = std::max<int64_t>(Trunc(std::fabs(width * g.Sin) + std::fabs(height * g.Cos)), 1);
    if (!WithinBitmapLimit(rotatedWidth, rotatedHeight))
        return false;
    g.Width = static_cast<int32_t>(rotatedWidth);
    g.Height = static_cast<int32_t>(rotatedHeight);
    return true;
}

// Calls copy(x, y, sourceX, sourceY) for every destination pixel whose
// source lies inside the image, and done(y) after each row.
template <class Copy, class RowDone>
void MapNearest(int32_t width, int32_t height, const TNearestGeometry& g, Copy copy, RowDone done)
{
    const double centreX = g.Width / 2.0 - 0.5;
    const double centreY = g.Height / 2.0 - 0.5;
    for (int32_t y = 0; y < g.Height; ++y) {
        const double dy = y - centreY;
        const auto columnBase = static_cast<int32_t>(Trunc(dy * g.Sin + width / 2.0 - 0.5));
        const auto rowBase = static_cast<int32_t>(Trunc(dy * g.Cos + height / 2.0 - 0.5));
        for (int32_t x = 0; x < g.Width; ++x) {
            const double dx = x - centreX;
            const int32_t column = static_cast<int32_t>(Trunc(dx * g.Cos)) + columnBase;
            const int32_t row = static_cast<int32_t>(Trunc(-dx * g.Sin)) + rowBase;
            if (column >= 0 && column < width && row >= 0 && row < height)
                copy(x, y, column, row);
        }
        done(y);
    }
}

// The picture that replaces `bitmap` as Assign would, where the bitmap
// takes it over without a copy; false when it cannot be allocated.
bool AllocateTurnedFor(TQkBitmap& bitmap, TQkBitmap& turned, int32_t width, int32_t height)
{
    turned.SetLocation(bitmap.TakeOverLocation());
    return turned.Allocate(width, height, bitmap.GetPixelFormat());
}

bool TurnExactly(TQkBitmap& bitmap, double angle)
{
    TQkBitmap turned;
    turned.SetLocation(bitmap.TakeOverLocation());
    return RotateBitmapInto(bitmap, turned, 0, nullptr, TQkProgressEvent(), angle) && bitmap.TakeOver(turned);
}

} // namespace

bool RotateMono(TQkBitmap& bitmap, bool backgroundBit, const TQkFilterProgress& progress, double angle)
{
    if (!IsRotatableAngle(angle))
        return false;
    angle = WithinOneTurn(angle);
    if (bitmap.GetPixelFormat() != qk1g || bitmap.IsEmpty() || TurnsByNothing(angle))
        return true;
    if (IsExactTurn(angle))
        return TurnExactly(bitmap, angle);
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    TNearestGeometry g;
    if (!NearestGeometry(width, height, angle, g))
        return false;
    TQkBitmap rotated;
    if (!AllocateTurnedFor(bitmap, rotated, g.Width, g.Height))
        return false;
    if (backgroundBit)
        rotated.Fill(1);
    {
        const TQkRowTable from(bitmap, qkaRead);
        const TQkRowTable to(rotated, qkaRead | qkaWrite);
        TQkProgressReporter reporter(progress.Sender, &progress.OnProgress);
        MapNearest(
            width, height, g,
            [&](int32_t x, int32_t y, int32_t sx, int32_t sy) { SetBit(to[y], x, GetBit(from[sy], sx)); },
            [&](int32_t y) { reporter.Report(y * 100.0 / g.Height); });
    }
    return bitmap.TakeOver(rotated);
}

bool RotateGrayNearest(TQkBitmap& bitmap, uint8_t background, double angle)
{
    if (!IsRotatableAngle(angle))
        return false;
    angle = WithinOneTurn(angle);
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    if ((format != qk8g && format != qk8p) || bitmap.IsEmpty() || TurnsByNothing(angle))
        return true;
    if (IsExactTurn(angle))
        return TurnExactly(bitmap, angle);
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    TNearestGeometry g;
    if (!NearestGeometry(width, height, angle, g))
        return false;
    TQkBitmap rotated;
    if (!AllocateTurnedFor(bitmap, rotated, g.Width, g.Height))
        return false;
    bitmap.CopyPaletteTo(&rotated);
    rotated.Fill(background);
    {
        const TQkRowTable from(bitmap, qkaRead);
        const TQkRowTable to(rotated, qkaRead | qkaWrite);
        MapNearest(
            width, height, g, [&](int32_t x, int32_t y, int32_t sx, int32_t sy) { to[y][x] = from[sy][sx]; },
            [](int32_t) {});
    }
    return bitmap.TakeOver(rotated);
}
