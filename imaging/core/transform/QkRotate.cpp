/*
 * Rotates bitmaps by any angle within RotationAngleLimit. Multiples of 90 go to TurnInto, which
 * allocates the turned destination and copies pixels exactly in parallel row spans: tile by tile
 * for quarter turns (with qk24RGB moved four rows at a time through 32-bit words) and as mirrored
 * rows for a half turn. Other angles go to RotateGeneral, which fills the enlarged destination
 * with the background and then copies nearest pixels through the TInverseMap tables. RotateBitmap
 * rotates into a temporary and takes it over, and the pack and unpack pair join a qk24RGB colour
 * and a one-byte alpha into qk32RGB and split them again.
 */
#include "imaging/core/transform/QkRotate.h"

#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/bitmap/QkRowTable.h"
#include "imaging/core/support/QkProgressReporter.h"
#include "imaging/core/transform/QkThreadPool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

enum class TTurn { CounterClockwise, Clockwise, Half };

// Turns run tile by tile so that the rows both sides touch stay in cache.
constexpr int32_t TileSize = 32;

// Where destination row y of a quarter turn starts reading and how it
// steps: the source pixel of destination (x, y) is row (Row + x * RowStep),
// column Column.
struct TTurnWalk {
    // Source row read for destination column 0.
    int32_t Row;
    // +1 or -1, moving down or up the source column.
    int32_t RowStep;
    // The one source column that the whole destination row reads.
    int32_t Column;
};

// Clockwise, destination row y is source column y read from the bottom up; counter-clockwise, it
// is column width-1-y read from the top down. For example, with a 3x2 source, counter-clockwise
// row 0 reads column 2 over rows 0 and 1.
TTurnWalk WalkOfRow(TTurn turn, int32_t width, int32_t height, int32_t y)
{
    if (turn == TTurn::Clockwise)
        return {height - 1, -1, y};
    return {0, 1, width - 1 - y};
}

template <int Bytes>
void TurnRun(const TQkRowTable& rows, const TTurnWalk& walk, int32_t first, int32_t count, uint8_t* to)
{
    // Runs can start mid-row, so both the source row and the output pointer are advanced to pixel
    // first.
    int32_t row = walk.Row + first * walk.RowStep;
    const size_t offset = static_cast<size_t>(walk.Column) * Bytes;
    to += static_cast<size_t>(first) * Bytes;
    for (int32_t x = 0; x < count; ++x) {
        const uint8_t* from = rows[row] + offset;
        for (int32_t n = 0; n < Bytes; ++n)
            to[n] = from[n];
        to += Bytes;
        row += walk.RowStep;
    }
}

// Three-byte pixels move as 32-bit words wherever a fourth byte exists on
// both sides: the byte too many belongs to the next pixel, written next.
void TurnRGBRun(const TQkRowTable& rows, const TTurnWalk& walk, int32_t first, int32_t count, int32_t sourceWidth,
                uint8_t* to)
{
    int32_t row = walk.Row + first * walk.RowStep;
    const size_t offset = static_cast<size_t>(walk.Column) * 3;
    // The fourth byte read is the first byte of the next column, which exists only when this is
    // not the last source column.
    const bool wordsFit = walk.Column + 1 < sourceWidth;
    to += static_cast<size_t>(first) * 3;
    for (int32_t x = 0; x < count; ++x) {
        const uint8_t* from = rows[row] + offset;
        // The last pixel of the run writes three bytes, so nothing spills past the run.
        if (wordsFit && x + 1 < count) {
            uint32_t pixel;
            std::memcpy(&pixel, from, 4);
            std::memcpy(to, &pixel, 4);
        } else {
            std::memcpy(to, from, 3);
        }
        to += 3;
        row += walk.RowStep;
    }
}

// Only set bits are written; a clear source bit leaves the destination bit as it was.
void TurnMonoRun(const TQkRowTable& rows, const TTurnWalk& walk, int32_t first, int32_t count, uint8_t* to)
{
    int32_t row = walk.Row + first * walk.RowStep;
    for (int32_t x = first; x < first + count; ++x) {
        if (GetBit(rows[row], walk.Column))
            SetBit(to, x, true);
        row += walk.RowStep;
    }
}

// Destination pixels first .. first + count - 1 of one row.
void TurnRun(const TQkRowTable& rows, const TTurnWalk& walk, int32_t first, int32_t count, int32_t bytes,
             int32_t sourceWidth, uint8_t* to)
{
    switch (bytes) {
    case 0: TurnMonoRun(rows, walk, first, count, to); break;
    case 1: TurnRun<1>(rows, walk, first, count, to); break;
    case 2: TurnRun<2>(rows, walk, first, count, to); break;
    case 3: TurnRGBRun(rows, walk, first, count, sourceWidth, to); break;
    case 4: TurnRun<4>(rows, walk, first, count, to); break;
    case 6: TurnRun<6>(rows, walk, first, count, to); break;
    default: break;
    }
}

// Four destination rows of a quarter turn read four neighbouring pixels
// (12 bytes) of each source row: every source row is loaded once for four
// pixels, and the pixels go out as 32-bit words whose fourth byte belongs to
// the next pixel of the same row, written next. The last pixel of the run
// goes out as three bytes.
static_assert(std::endian::native == std::endian::little, "pixels are cut out of little-endian words");
// Source row i supplies destination column first + i. Its 12 bytes from offset hold pixels p0
// (bytes 0-2), p1 (3-5), p2 (6-8) and p3 (9-11). low >> 24 starts at byte 3, so its lowest three
// bytes are p1. p2 joins bytes 6-7 from low with byte 8 from high shifted up 16. high >> 8 starts
// at byte 9, giving p3. Each is written at column i of its target row.
void TurnRGBQuadRun(const uint8_t* const* sources, size_t offset, uint8_t* const* targets, int32_t first, int32_t count)
{
    uint8_t* const to0 = targets[0] + static_cast<size_t>(first) * 3;
    uint8_t* const to1 = targets[1] + static_cast<size_t>(first) * 3;
    uint8_t* const to2 = targets[2] + static_cast<size_t>(first) * 3;
    uint8_t* const to3 = targets[3] + static_cast<size_t>(first) * 3;
    const auto put = [&](size_t at, int32_t i, size_t bytes) {
        const uint8_t* from = sources[i] + offset;
        uint64_t low;
        uint32_t high;
        std::memcpy(&low, from, 8);
        std::memcpy(&high, from + 8, 4);
        const auto pixel0 = static_cast<uint32_t>(low);
        const auto pixel1 = static_cast<uint32_t>(low >> 24);
        const uint32_t pixel2 = static_cast<uint32_t>(low >> 48) | high << 16;
        const uint32_t pixel3 = high >> 8;
        std::memcpy(to0 + at, &pixel0, bytes);
        std::memcpy(to1 + at, &pixel1, bytes);
        std::memcpy(to2 + at, &pixel2, bytes);
        std::memcpy(to3 + at, &pixel3, bytes);
    };
    const int32_t last = count - 1;
    for (int32_t i = 0; i < last; ++i)
        put(static_cast<size_t>(i) * 3, i, 4);
    put(static_cast<size_t>(last) * 3, last, 3);
}

// One tile of a quarter turn of qk24RGB: destination rows top .. bottom - 1,
// columns left .. left + count - 1.
void TurnRGBTile(const TQkRowTable& from, const TQkRowTable& to, TTurn turn, int32_t width, int32_t height, int32_t top,
                 int32_t bottom, int32_t left, int32_t count)
{
    const bool clockwise = turn == TTurn::Clockwise;
    const uint8_t* sources[TileSize];
    // The source row whose pixels fill destination column left + i, with the same mapping as
    // WalkOfRow.
    for (int32_t i = 0; i < count; ++i)
        sources[i] = from[clockwise ? height - 1 - left - i : left + i];
    int32_t y = top;
    // Takes four destination rows at a time while four remain; the rest go pixel by pixel below.
    for (; y + 4 <= bottom; y += 4) {
        // The four source columns, lowest first, and the rows they go to.
        const int32_t lowest = clockwise ? y : width - 4 - y;
        uint8_t* targets[4];
        for (int32_t k = 0; k < 4; ++k)
            targets[k] = to[clockwise ? y + k : y + 3 - k];
        TurnRGBQuadRun(sources, static_cast<size_t>(lowest) * 3, targets, left, count);
    }
    for (; y < bottom; ++y)
        TurnRGBRun(from, WalkOfRow(turn, width, height, y), left, count, width, to[y]);
}

// Destination rows first .. first + count - 1 of a quarter turn, tile by tile.
void TurnRows(const TQkRowTable& from, const TQkRowTable& to, TTurn turn, int32_t width, int32_t height, int32_t bytes,
              const TRowSpan& span)
{
    // A quarter turn's row length is the source height.
    const int32_t turnedWidth = height;
    const int32_t end = span.First + span.Count;
    // Tiles are 32 destination rows by 32 columns within the span; for example, a turned width of
    // 70 gives tile columns at 0, 32 and 64 with counts 32, 32 and 6.
    for (int32_t top = span.First; top < end; top += TileSize) {
        const int32_t bottom = std::min(top + TileSize, end);
        for (int32_t left = 0; left < turnedWidth; left += TileSize) {
            const int32_t count = std::min(TileSize, turnedWidth - left);
            if (bytes == 3) {
                TurnRGBTile(from, to, turn, width, height, top, bottom, left, count);
                continue;
            }
            for (int32_t y = top; y < bottom; ++y)
                TurnRun(from, WalkOfRow(turn, width, height, y), left, count, bytes, width, to[y]);
        }
    }
}

// Re-allocates the destination to the turned size and fills it; false
// when it cannot be allocated.
bool TurnInto(TQkBitmap& source, TQkBitmap& destination, TTurn turn)
{
    // Turning a bitmap into itself is refused, because the destination is reallocated before it is
    // read.
    if (source.IsEmpty() || &source == &destination)
        return false;
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    const bool half = turn == TTurn::Half;
    const TQkPixelFormat format = source.GetPixelFormat();
    // A half turn keeps the size and a quarter turn swaps the sides.
    if (!destination.Allocate(half ? width : height, half ? height : width, format))
        return false;
    source.CopyPaletteTo(&destination);
    const TQkRowTable from(source, qkaRead);
    const TQkRowTable to(destination, qkaWrite);
    const int32_t bytes = QkBytesPerPixel(format);
    const int32_t turnedHeight = destination.GetHeight();
    // Each span writes only its own destination rows and reads only the source, so spans can run
    // side by side. Work is sized by the bytes the source holds.
    RunOnRowSpans(turnedHeight, WorkersForMovedBytes(static_cast<int64_t>(source.GetRowLen()) * height),
                  [&](const TRowSpan& span, int32_t) {
                      if (!half) {
                          TurnRows(from, to, turn, width, height, bytes, span);
                          return;
                      }
                      // A half turn is each row mirrored, the rows in reverse order.
                      for (int32_t y = span.First; y < span.First + span.Count; ++y)
                          MirrorRow(from[height - 1 - y], to[y], width, bytes);
                  });
    return true;
}

// The inverse mapping of the general angle, as per-column tables and a
// per-row shift: the source pixel of destination (x, y) is column
// Columns[x] - Shift(y).Column, row Rows[x] + Shift(y).Row.
class TInverseMap {
public:
    struct TShift {
        int32_t Column;
        int32_t Row;
    };

    // Splits the inverse rotation into a part that depends on x, tabulated once per column, and a
    // part that depends on y, worked out once per row. At angle 0 with equal sizes, Columns[x] = x
    // and Rows[x] is the source centre row.
    TInverseMap(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height, double angle)
    {
        const double theta = angle * std::numbers::pi / 180;
        FCos = std::cos(theta);
        FSin = std::sin(theta);
        FCentreY = (height - 1) / 2.0;
        const double centreX = (width - 1) / 2.0;
        FColumns.resize(width);
        FRows.resize(width);
        for (int32_t x = 0; x < width; ++x) {
            FColumns[x] = static_cast<int32_t>(Round((x - centreX) * FCos + (sourceWidth - 1) / 2.0));
            FRows[x] = static_cast<int32_t>(Round((x - centreX) * FSin + (sourceHeight - 1) / 2.0));
        }
    }
    TShift Shift(int32_t y) const
    {
        // The two y terms are rounded separately from the column tables, so each pixel costs only
        // two table reads and two additions.
        return {static_cast<int32_t>(Round((y - FCentreY) * FSin)), static_cast<int32_t>(Round((y - FCentreY) * FCos))};
    }
    int32_t Column(int32_t x, const TShift& shift) const { return FColumns[x] - shift.Column; }
    int32_t Row(int32_t x, const TShift& shift) const { return FRows[x] + shift.Row; }

private:
    double FCos = 1;
    double FSin = 0;
    double FCentreY = 0;
    std::vector<int32_t> FColumns;
    std::vector<int32_t> FRows;
};

// Any angle, any format: the destination is allocated to the rotated size
// and painted with the background first; false when it cannot be
// allocated.
bool RotateGeneral(TQkBitmap& source, TQkBitmap& destination, TColor background, TObject* sender,
                   const TQkProgressEvent& onProgress, double angle)
{
    const int32_t width = source.GetWidth();
    const int32_t height = source.GetHeight();
    const TQkPixelFormat format = source.GetPixelFormat();
    // The rotated size is kept in 64 bits so the limit check happens before narrowing to 32 bits.
    const TQkRotatedSize rotated = RotatedSize(width, height, angle);
    const int64_t rotatedWidth = rotated.Width;
    const int64_t rotatedHeight = rotated.Height;
    if (!WithinBitmapLimit(rotatedWidth, rotatedHeight) ||
        !destination.Allocate(static_cast<int32_t>(rotatedWidth), static_cast<int32_t>(rotatedHeight), format))
        return false;
    source.CopyPaletteTo(&destination);
    // Destination pixels that map outside the source keep this fill.
    destination.Fill(destination.ColorFillValue(background));
    const TInverseMap map(width, height, rotatedWidth, rotatedHeight, angle);
    const TQkRowTable from(source, qkaRead);
    const TQkRowTable to(destination, qkaRead | qkaWrite);
    const int32_t bytes = QkBytesPerPixel(format);
    const auto outWidth = static_cast<int32_t>(rotatedWidth);
    const auto outHeight = static_cast<int32_t>(rotatedHeight);
    TQkProgressReporter progress(sender, &onProgress);
    // Rows are independent (a qk1g row's bits are its own bytes); the
    // calling thread's share stands for the progress of all.
    RunOnRowSpans(outHeight, WorkersForPixels(rotatedWidth * rotatedHeight), [&](const TRowSpan& span, int32_t index) {
        // Stretches the calling share's row positions over the full height; for example, a height
        // of 100 with a first span of 25 rows maps y = 24 to 24 * 4 = 96 percent.
        const double scale = static_cast<double>(outHeight) / span.Count;
        for (int32_t y = span.First; y < span.First + span.Count; ++y) {
            const TInverseMap::TShift shift = map.Shift(y);
            uint8_t* row = to[y];
            for (int32_t x = 0; x < outWidth; ++x) {
                const int32_t column = map.Column(x, shift);
                const int32_t sourceRow = map.Row(x, shift);
                // Outside the source, so the background stays.
                if (column < 0 || column >= width || sourceRow < 0 || sourceRow >= height)
                    continue;
                if (bytes == 0) {
                    SetBit(row, x, GetBit(from[sourceRow], column));
                } else {
                    std::memcpy(row + static_cast<ptrdiff_t>(x) * bytes,
                                from[sourceRow] + static_cast<ptrdiff_t>(column) * bytes, bytes);
                }
            }
            if (index == 0)
                progress.Report(y * scale * 100.0 / rotatedHeight);
        }
    });
    return true;
}

} // namespace

// Both formats hold one byte per pixel, so they turn with the same byte moves.
bool RotatesAsGray(TQkBitmap& bitmap) { return bitmap.GetPixelFormat() == qk8g || bitmap.GetPixelFormat() == qk8p; }

bool IsRotatableAngle(double angle) { return std::fabs(angle) <= RotationAngleLimit; }

// Only finite whole numbers divisible by 90 qualify: 450 does, 90.5 does not.
bool IsMultipleOf90(double angle)
{
    return std::isfinite(angle) && angle == std::trunc(angle) && std::fmod(angle, 90.0) == 0;
}

bool RotateRGB90CCW(TQkBitmap& source, TQkBitmap& destination)
{
    return source.GetPixelFormat() == qk24RGB && TurnInto(source, destination, TTurn::CounterClockwise);
}

bool RotateRGB90CW(TQkBitmap& source, TQkBitmap& destination)
{
    return source.GetPixelFormat() == qk24RGB && TurnInto(source, destination, TTurn::Clockwise);
}

bool RotateGray90CCW(TQkBitmap& source, TQkBitmap& destination)
{
    return RotatesAsGray(source) && TurnInto(source, destination, TTurn::CounterClockwise);
}

bool RotateGray90CW(TQkBitmap& source, TQkBitmap& destination)
{
    return RotatesAsGray(source) && TurnInto(source, destination, TTurn::Clockwise);
}

bool RotateBitmap(TQkBitmap& bitmap, TColor background, TObject* sender, const TQkProgressEvent& onProgress,
                  double angle)
{
    // An empty bitmap has nothing to turn and counts as done.
    if (bitmap.IsEmpty())
        return true;
    TQkBitmap rotated;
    rotated.SetLocation(bitmap.TakeOverLocation());
    // The bitmap takes over the rotated image only when the rotation succeeded.
    return RotateBitmapInto(bitmap, rotated, background, sender, onProgress, angle) && bitmap.TakeOverImage(rotated);
}

TQkRotatedSize RotatedSize(int32_t width, int32_t height, double angle)
{
    // Zero size for an empty source or an angle beyond the limit.
    if (width <= 0 || height <= 0 || !IsRotatableAngle(angle))
        return {};
    if (IsMultipleOf90(angle)) {
        // An odd number of quarter turns swaps the sides; 180 and 360 keep them.
        const bool quarter = std::fmod(angle, 180.0) != 0;
        return quarter ? TQkRotatedSize{height, width} : TQkRotatedSize{width, height};
    }
    const double theta = angle * std::numbers::pi / 180;
    const double cosine = std::fabs(std::cos(theta));
    const double sine = std::fabs(std::sin(theta));
    // Width and height of the rotated bounding box, at least 1 each. For example, 100x50 at 30°
    // gives round(0.5 * 50 + 0.866 * 100) = 112 by round(0.866 * 50 + 0.5 * 100) = 93.
    return {std::max<int64_t>(Round(sine * height + cosine * width), 1),
            std::max<int64_t>(Round(cosine * height + sine * width), 1)};
}

bool RotateBitmapInto(TQkBitmap& source, TQkBitmap& destination, TColor background, TObject* sender,
                      const TQkProgressEvent& onProgress, double angle)
{
    // The same bitmap as both source and destination is refused on every path, including the plain
    // copy.
    if (source.IsEmpty() || &source == &destination || !IsRotatableAngle(angle))
        return false;
    if (!IsMultipleOf90(angle))
        return RotateGeneral(source, destination, background, sender, onProgress, angle);
    // Exact for a whole angle of any size, where Trunc would overflow.
    switch (static_cast<int32_t>(std::fmod(angle, 360.0))) {
    case 90:
    case -270: return TurnInto(source, destination, TTurn::CounterClockwise);
    case 270:
    case -90: return TurnInto(source, destination, TTurn::Clockwise);
    case 180:
    case -180: return TurnInto(source, destination, TTurn::Half);
    default: break;
    }
    // Multiples of 360 (fmod gives 0) leave the image unturned, so it is copied.
    destination.Assign(&source);
    return !destination.IsEmpty();
}

bool PackColourAndAlpha(TQkBitmap& colour, TQkBitmap& alpha, TQkBitmap& pixels)
{
    const int32_t width = colour.GetWidth();
    const int32_t height = colour.GetHeight();
    // Needs a qk24RGB colour and a one-byte alpha of the same size. Each qk32RGB pixel gets the
    // three colour bytes followed by the alpha byte.
    if (colour.GetPixelFormat() != qk24RGB || QkBytesPerPixel(alpha.GetPixelFormat()) != 1 ||
        alpha.GetWidth() != width || alpha.GetHeight() != height || !pixels.Allocate(width, height, qk32RGB))
        return false;
    const TQkRowTable from(colour, qkaRead);
    const TQkRowTable opacity(alpha, qkaRead);
    const TQkRowTable to(pixels, qkaWrite);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            std::memcpy(to[y] + 4 * x, from[y] + 3 * x, 3);
            to[y][4 * x + 3] = opacity[y][x];
        }
    return true;
}

bool UnpackColourAndAlpha(TQkBitmap& pixels, TQkBitmap& colour, TQkBitmap& alpha)
{
    const int32_t width = pixels.GetWidth();
    const int32_t height = pixels.GetHeight();
    // The new images are built to one side, so colour and alpha stay untouched if allocation
    // fails.
    TQkBitmap turnedColour;
    TQkBitmap turnedAlpha;
    turnedColour.SetLocation(colour.TakeOverLocation());
    turnedAlpha.SetLocation(alpha.TakeOverLocation());
    if (!turnedColour.Allocate(width, height, qk24RGB) || !turnedAlpha.Allocate(width, height, qk8g))
        return false;
    {
        // The row tables live in this block so that their access ends before the images are taken
        // over.
        const TQkRowTable from(pixels, qkaRead);
        const TQkRowTable to(turnedColour, qkaWrite);
        const TQkRowTable opacity(turnedAlpha, qkaWrite);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                std::memcpy(to[y] + 3 * x, from[y] + 4 * x, 3);
                opacity[y][x] = from[y][4 * x + 3];
            }
    }
    // Both are ready before either is taken, so that neither changes alone.
    return colour.ReadyToTakeOver(turnedColour, false) && alpha.ReadyToTakeOver(turnedAlpha, false) &&
        colour.TakeOverImage(turnedColour) && alpha.TakeOverImage(turnedAlpha);
}
