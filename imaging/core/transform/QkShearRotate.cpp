// The three-shear rotation: quarter turns first, so that the shears never
// pass 45 degrees, then a horizontal, a vertical and a horizontal shear,
// optionally blending neighbours with 12-bit weights.

#include "imaging/core/transform/QkRotate.h"

#include "imaging/core/bitmap/QkRowTable.h"
#include "imaging/core/support/QkProgressReporter.h"
#include "imaging/core/transform/QkThreadPool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

template <size_t Bytes>
using TPixel = std::array<uint8_t, Bytes>;

// previous * w + current * (4096 - w), rounded half up; a negative w (a
// shift that was rounded up) extrapolates, hence the clamp.
inline uint8_t BlendShearByte(int32_t previous, int32_t current, int32_t weight)
{
    return ByteClamp((previous * weight + current * (4096 - weight) + 2048) >> 12);
}

// numerator / denominator rounded half up, for a positive denominator.
inline int64_t RoundedQuotient(int64_t numerator, int64_t denominator)
{
    const int64_t twice = 2 * numerator + denominator;
    const int64_t quotient = twice / (2 * denominator);
    return quotient * 2 * denominator > twice ? quotient - 1 : quotient;
}

// A blue, green, red and alpha pixel blended as BlendShearByte blends
// bytes, the colours weighted by alpha: with both alphas 255 the quotient
// is the plain blend's; where the weighted alphas add up to nothing the
// colours blend plainly (the pixel is then transparent).
inline void BlendWeightedPixel(const uint8_t* previous, const uint8_t* current, int32_t weight, uint8_t* out)
{
    const int64_t before = int64_t(previous[3]) * weight;
    const int64_t after = int64_t(current[3]) * (4096 - weight);
    const int64_t alpha = before + after;
    for (int32_t c = 0; c < 3; ++c)
        out[c] = alpha > 0 ? ByteClamp(static_cast<int32_t>(std::clamp<int64_t>(
                                 RoundedQuotient(before * previous[c] + after * current[c], alpha), -1, 256)))
                           : BlendShearByte(previous[c], current[c], weight);
    out[3] = BlendShearByte(previous[3], current[3], weight);
}

// How a shear blends neighbours: each byte alone, or (Weighted) four-byte
// pixels whose fourth byte is the alpha that weights the other three.
template <size_t Bytes, bool Weighted>
inline void BlendShearPixels(const uint8_t* previous, const uint8_t* current, int32_t weight, uint8_t* out)
{
    if constexpr (Weighted) {
        static_assert(Bytes == 4);
        BlendWeightedPixel(previous, current, weight, out);
    } else {
        for (size_t c = 0; c < Bytes; ++c)
            out[c] = BlendShearByte(previous[c], current[c], weight);
    }
}

// The size and offsets of the three shears, for an image of W x H turned by
// at most 45 degrees.
struct TShearGeometry {
    long double Theta;
    long double Tan;
    long double Sin;
    int32_t Width1;
    int32_t OffsetY;
    int32_t OffsetX;
    int32_t Height2;
    int32_t Width3;
    double ProgressFactor;
};

TShearGeometry ShearGeometry(int32_t width, int32_t height, double angle)
{
    TShearGeometry g;
    g.Theta = angle * std::numbers::pi_v<long double> / 180;
    g.Tan = std::fabs(std::sin(g.Theta / 2) / std::cos(g.Theta / 2));
    g.Sin = std::fabs(std::sin(g.Theta));
    g.Width1 = static_cast<int32_t>(Round(height * g.Tan + width + 1));
    g.OffsetY = static_cast<int32_t>(Round((g.Width1 - width) * g.Sin));
    const auto height2Raw = static_cast<int32_t>(Round(g.Width1 * g.Sin + height + 1));
    g.OffsetX = static_cast<int32_t>(Round((height2Raw - height - g.OffsetY) * g.Tan));
    g.Height2 = height2Raw - 2 * g.OffsetY;
    g.Width3 = static_cast<int32_t>(Round(g.Height2 * g.Tan + g.Width1 + 1 - 2 * g.OffsetX));
    g.ProgressFactor = 100.0 / (static_cast<double>(height) + g.Width1 + g.Height2);
    return g;
}

template <size_t Bytes>
void FillPixels(uint8_t* to, int32_t count, const TPixel<Bytes>& background)
{
    for (int32_t i = 0; i < count; ++i, to += Bytes)
        std::memcpy(to, background.data(), Bytes);
}

// Writes the `count` pixels of `from` into the `length` pixels of `to` from
// position `shift` on; what they do not cover takes the background. With
// antialiasing each pixel blends with the one before it (the background
// before the first one that lands), and one more pixel blends the last one
// into the background. Both lines are contiguous and apart.
template <size_t Bytes, bool Weighted>
void ShearLine(const uint8_t* __restrict from, int32_t count, uint8_t* __restrict to, int32_t length, int32_t shift,
               int32_t weight, bool antialias, const TPixel<Bytes>& background)
{
    // Source pixels before `first` fall off the start of the line, those
    // from `last` on off its end.
    const int32_t first = std::clamp(-shift, 0, count);
    const int32_t last = std::clamp(length - shift, first, count);
    if (first == last) {
        FillPixels(to, length, background);
        return;
    }
    const int32_t begin = shift + first;
    int32_t end = shift + last;
    FillPixels(to, begin, background);
    const uint8_t* source = from + static_cast<ptrdiff_t>(first) * Bytes;
    uint8_t* target = to + static_cast<ptrdiff_t>(begin) * Bytes;
    const ptrdiff_t bytes = static_cast<ptrdiff_t>(last - first) * Bytes;
    if (!antialias) {
        std::memcpy(target, source, bytes);
    } else {
        BlendShearPixels<Bytes, Weighted>(background.data(), source, weight, target);
        if constexpr (Weighted) {
            for (ptrdiff_t i = Bytes; i < bytes; i += Bytes)
                BlendShearPixels<Bytes, Weighted>(source + i - Bytes, source + i, weight, target + i);
        } else {
            for (ptrdiff_t i = Bytes; i < bytes; ++i)
                target[i] = BlendShearByte(source[i - Bytes], source[i], weight);
        }
        if (weight > 0 && last == count && end < length) {
            const uint8_t* lastPixel = from + static_cast<ptrdiff_t>(count - 1) * Bytes;
            BlendShearPixels<Bytes, Weighted>(lastPixel, background.data(), weight, target + bytes);
            ++end;
        }
    }
    FillPixels(to + static_cast<ptrdiff_t>(end) * Bytes, length - end, background);
}

// Columns of a vertical shear go through contiguous lines this many at a
// time, so that each row of the image is read and written in one piece.
constexpr int32_t ShearStripColumns = 64;

template <size_t Bytes, bool Weighted>
class TShearRotation {
public:
    TShearRotation(TQkBitmap& source, bool antialias, const TPixel<Bytes>& background, TObject* sender,
                   const TQkProgressEvent& onProgress, double angle)
        : FSource(source), FAntialias(antialias), FBackground(background), FProgress(sender, &onProgress),
          FWidth(source.GetWidth()), FHeight(source.GetHeight()), FGeometry(ShearGeometry(FWidth, FHeight, angle))
    {}

    // The rotated image into `bitmap`, re-allocated to its size; false when
    // it or a shear's buffer would pass the bitmap size limit or cannot be
    // allocated.
    bool Run(TQkBitmap& bitmap)
    {
        const TShearGeometry& g = FGeometry;
        if (!WithinBitmapLimit(g.Width1, FHeight) || !WithinBitmapLimit(g.Width1, g.Height2) ||
            !WithinBitmapLimit(g.Width3, g.Height2))
            return false;
        if (!bitmap.Allocate(g.Width3, g.Height2, FSource.GetPixelFormat()))
            return false;
        FSource.CopyPaletteTo(&bitmap);
        const TQkRowTable from(FSource, qkaRead);
        const TQkRowTable to(bitmap, qkaRead | qkaWrite);
        // The first two shears work inside the rotated bitmap when it is
        // wide and tall enough for them (it is unless the angle is steep for
        // the image's proportions), so that no other image-sized buffer is
        // needed; otherwise in a buffer of their own.
        const int32_t workHeight = std::max(FHeight, g.Height2);
        std::vector<uint8_t> buffer;
        std::vector<uint8_t*> work(workHeight);
        if (g.Width3 >= g.Width1 && g.Height2 >= FHeight) {
            for (int32_t y = 0; y < workHeight; ++y)
                work[y] = to[y];
        } else {
            const size_t rowBytes = static_cast<size_t>(g.Width1) * Bytes;
            buffer.resize(rowBytes * workHeight);
            for (int32_t y = 0; y < workHeight; ++y)
                work[y] = buffer.data() + y * rowBytes;
        }
        FWorkers = WorkersForPixels(static_cast<int64_t>(g.Width3) * g.Height2);
        ShearRows(from, work);
        ShearColumns(work);
        ShearRowsAgain(work, to);
        return true;
    }

private:
    bool Positive() const { return FGeometry.Theta > 0; }

    // Runs work(line, worker) for lines 0 .. count - 1 over the workers; the calling
    // thread reports the progress of its share as that of the whole pass
    // (the reporter belongs to that thread).
    template <class Work>
    void RunPass(int32_t count, int32_t before, Work work)
    {
        RunOnRowSpans(count, FWorkers, [&](const TRowSpan& span, int32_t index) {
            const double scale = static_cast<double>(count) / span.Count;
            for (int32_t line = span.First; line < span.First + span.Count; ++line) {
                work(line, index);
                if (index == 0)
                    FProgress.Report((before + line * scale) * FGeometry.ProgressFactor);
            }
        });
    }

    void ShearRows(const TQkRowTable& from, const std::vector<uint8_t*>& work)
    {
        RunPass(FHeight, 0, [&](int32_t y, int32_t) {
            const long double shift = (Positive() ? y : FHeight - y) * FGeometry.Tan;
            const auto i = static_cast<int32_t>(Round(shift));
            const auto weight = static_cast<int32_t>(Trunc((shift - i) * 4096));
            ShearLine<Bytes, Weighted>(from[y], FWidth, work[y], FGeometry.Width1, i, weight, FAntialias, FBackground);
        });
    }

    // Strip by strip: each column of the strip is gathered into a line,
    // sheared into another and scattered back over the rows.
    void ShearColumns(const std::vector<uint8_t*>& work)
    {
        const int32_t width1 = FGeometry.Width1;
        const int32_t height2 = FGeometry.Height2;
        const int32_t strips = (width1 + ShearStripColumns - 1) / ShearStripColumns;
        RunOnRowSpans(strips, FWorkers, [&](const TRowSpan& span, int32_t index) {
            std::vector<uint8_t> columns(static_cast<size_t>(ShearStripColumns) * FHeight * Bytes);
            std::vector<uint8_t> sheared(static_cast<size_t>(ShearStripColumns) * height2 * Bytes);
            const double scale = static_cast<double>(strips) / span.Count;
            for (int32_t strip = span.First; strip < span.First + span.Count; ++strip) {
                const int32_t left = strip * ShearStripColumns;
                const int32_t count = std::min(ShearStripColumns, width1 - left);
                for (int32_t y = 0; y < FHeight; ++y)
                    for (int32_t c = 0; c < count; ++c)
                        std::memcpy(&columns[(static_cast<size_t>(c) * FHeight + y) * Bytes],
                                    work[y] + static_cast<ptrdiff_t>(left + c) * Bytes, Bytes);
                for (int32_t c = 0; c < count; ++c) {
                    const int32_t x = left + c;
                    const long double shift = (Positive() ? width1 - x : x) * FGeometry.Sin;
                    const auto i = static_cast<int32_t>(Round(shift));
                    const auto weight = static_cast<int32_t>(Round((shift - i) * 4096));
                    ShearLine<Bytes, Weighted>(&columns[static_cast<size_t>(c) * FHeight * Bytes], FHeight,
                                               &sheared[static_cast<size_t>(c) * height2 * Bytes], height2,
                                               i - FGeometry.OffsetY, weight, FAntialias, FBackground);
                }
                for (int32_t y = 0; y < height2; ++y)
                    for (int32_t c = 0; c < count; ++c)
                        std::memcpy(work[y] + static_cast<ptrdiff_t>(left + c) * Bytes,
                                    &sheared[(static_cast<size_t>(c) * height2 + y) * Bytes], Bytes);
                if (index == 0)
                    FProgress.Report((FHeight + strip * scale * ShearStripColumns) * FGeometry.ProgressFactor);
            }
        });
    }

    // Each row is copied out first: it may be the very row it is sheared
    // into.
    void ShearRowsAgain(const std::vector<uint8_t*>& work, const TQkRowTable& to)
    {
        const int32_t width1 = FGeometry.Width1;
        const int32_t height2 = FGeometry.Height2;
        std::vector<std::vector<uint8_t>> copies(FWorkers);
        RunPass(height2, FHeight + width1, [&](int32_t y, int32_t worker) {
            std::vector<uint8_t>& copy = copies[worker];
            copy.resize(static_cast<size_t>(width1) * Bytes);
            std::memcpy(copy.data(), work[y], copy.size());
            const long double shift = (Positive() ? y : height2 - y) * FGeometry.Tan;
            const auto i = static_cast<int32_t>(Round(shift));
            const auto weight = static_cast<int32_t>(Round((shift - i) * 4096));
            ShearLine<Bytes, Weighted>(copy.data(), width1, to[y], FGeometry.Width3, i - FGeometry.OffsetX, weight,
                                       FAntialias, FBackground);
        });
    }

    TQkBitmap& FSource;
    bool FAntialias;
    TPixel<Bytes> FBackground;
    TQkProgressReporter FProgress;
    int32_t FWidth;
    int32_t FHeight;
    TShearGeometry FGeometry;
    int32_t FWorkers = 1;
};

// The angle cut to thousandths of a degree, within one turn. Whole turns go
// first where the thousandths would not fit in 64 bits.
double CutAngle(double angle)
{
    if (std::fabs(angle) >= 1e12)
        angle = std::fmod(angle, 360.0);
    return static_cast<double>(Trunc(angle * 1000) % 360000) / 1000;
}

// Quarter turns until the angle is within 45 degrees of 0: returns the
// image turned so far (the bitmap itself when no turn was needed, `turned`
// otherwise), or nullptr when a turned image cannot be made; `angle` is
// then what is left to turn. The bitmap itself keeps its image, should a
// later step fail.
template <class CounterClockwise, class Clockwise>
TQkBitmap* TurnByQuarters(TQkBitmap& bitmap, TQkBitmap& turned, double& angle, CounterClockwise turnLeft,
                          Clockwise turnRight)
{
    if (angle >= -45 && angle <= 45)
        return &bitmap;
    TQkBitmap previous;
    previous.SetLocation(turned.Location());
    TQkBitmap* from = &bitmap;
    for (;;) {
        const bool left = angle > 45;
        if (!(left ? turnLeft(*from, turned) : turnRight(*from, turned)))
            return nullptr;
        angle += left ? -90 : 90;
        if (angle >= -45 && angle <= 45)
            return &turned;
        if (!previous.TakeOver(turned))
            return nullptr;
        from = &previous;
    }
}

// `takeBack` moves a turned image into the bitmap; false when the copy it
// made instead found no room.
template <size_t Bytes, bool Weighted = false, class CounterClockwise, class Clockwise, class TakeBack>
bool RotateByShears(TQkBitmap& bitmap, bool antialias, const TPixel<Bytes>& background, TObject* sender,
                    const TQkProgressEvent& onProgress, double angle, CounterClockwise turnLeft, Clockwise turnRight,
                    TakeBack takeBack)
{
    if (bitmap.IsEmpty())
        return true;
    TQkBitmap turned;
    turned.SetLocation(bitmap.TakeOverLocation());
    double rest = CutAngle(angle);
    TQkBitmap* source = TurnByQuarters(bitmap, turned, rest, turnLeft, turnRight);
    if (!source)
        return false;
    if (rest == 0)
        return source == &bitmap || takeBack(bitmap, turned);
    TQkBitmap sheared;
    sheared.SetLocation(bitmap.TakeOverLocation());
    if (!TShearRotation<Bytes, Weighted>(*source, antialias, background, sender, onProgress, rest).Run(sheared))
        return false;
    return bitmap.TakeOver(sheared);
}

} // namespace

bool RotateByShear(TQkBitmap& bitmap, bool antialias, TObject* sender, const TQkProgressEvent& onProgress,
                   uint32_t background, double angle)
{
    if (!IsRotatableAngle(angle))
        return false;
    if (angle == 0)
        return true;
    if (bitmap.GetPixelFormat() == qk1g) {
        const TRGBPixel colour = PackedToRGBPixel(background);
        TQkFilterProgress progress;
        progress.OnProgress = onProgress;
        progress.Sender = sender;
        return RotateMono(bitmap, bitmap.ColorFillValue(RGBPixelToColor(colour)) != 0, progress, angle);
    }
    if (bitmap.GetPixelFormat() != qk24RGB)
        return true;
    const TPixel<3> pixel = {static_cast<uint8_t>(background), static_cast<uint8_t>(background >> 8),
                             static_cast<uint8_t>(background >> 16)};
    return RotateByShears<3>(bitmap, antialias, pixel, sender, onProgress, angle, RotateRGB90CCW, RotateRGB90CW,
                             [](TQkBitmap& to, TQkBitmap& from) { return to.TakeOverImage(from); });
}

bool RotateGrayByShear(TQkBitmap& bitmap, bool antialias, uint8_t background, TObject* sender,
                       const TQkProgressEvent& onProgress, double angle)
{
    if (!IsRotatableAngle(angle))
        return false;
    if (angle == 0 || !RotatesAsGray(bitmap))
        return true;
    return RotateByShears<1>(bitmap, antialias, {background}, sender, onProgress, angle, RotateGray90CCW,
                             RotateGray90CW, [](TQkBitmap& to, TQkBitmap& from) { return to.TakeOver(from); });
}

bool RotateByShearWeighted(TQkBitmap& bitmap, TQkBitmap& alpha, bool antialias, TObject* sender,
                           const TQkProgressEvent& onProgress, uint32_t background, double angle)
{
    if (!IsRotatableAngle(angle))
        return false;
    if (angle == 0 || bitmap.GetPixelFormat() != qk24RGB || bitmap.IsEmpty())
        return true;
    TQkBitmap pixels;
    if (!PackColourAndAlpha(bitmap, alpha, pixels))
        return false;
    const TPixel<4> pixel = {static_cast<uint8_t>(background), static_cast<uint8_t>(background >> 8),
                             static_cast<uint8_t>(background >> 16), 0};
    const auto turn = [](double quarter) {
        return [quarter](TQkBitmap& from, TQkBitmap& to) {
            return RotateBitmapInto(from, to, 0, nullptr, TQkProgressEvent(), quarter);
        };
    };
    return RotateByShears<4, true>(pixels, antialias, pixel, sender, onProgress, angle, turn(90), turn(-90),
                                   [](TQkBitmap& to, TQkBitmap& from) { return to.TakeOver(from); }) &&
        UnpackColourAndAlpha(pixels, bitmap, alpha);
}
