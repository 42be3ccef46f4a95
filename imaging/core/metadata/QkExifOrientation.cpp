#include "imaging/core/metadata/QkExifOrientation.h"

#include <memory>

#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/core/transform/QkRotate.h"

namespace {

constexpr double CounterClockwiseAngle = 90;
constexpr double ClockwiseAngle = -90;
// The orientations that show the stored pixels a quarter turn clockwise and counter-clockwise.
constexpr int32_t TurnedClockwise = 6;
constexpr int32_t TurnedCounterClockwise = 8;

// A step that finds no room in memory or temporary file space raises the
// shortage: the picture would be left half turned.
void Flip(TQkBitmap& bitmap, TQkFlipDirection direction) { RequireRoom(FlipBitmap(bitmap, direction)); }

// A quarter turn of the pixels and of the alpha channel with them.
void TurnQuarter(TQkBitmap& bitmap, double angle)
{
    std::unique_ptr<TQkBitmap> alpha;
    if (bitmap.HasAlphaChannel()) {
        alpha = std::make_unique<TQkBitmap>();
        alpha->Assign(bitmap.GetAlphaChannel());
        RequireRoom(!alpha->IsEmpty() && RotateBitmap(*alpha, 0, nullptr, TQkProgressEvent(), angle));
    }
    RequireRoom(RotateBitmap(bitmap, 0, nullptr, TQkProgressEvent(), angle));
    if (alpha)
        bitmap.AttachAlphaChannel(std::move(alpha));
}

} // namespace

void ApplyEXIFOrientation(TQkBitmap& bitmap, int32_t orientation)
{
    switch (orientation) {
    case 2: Flip(bitmap, qkFlipHorizontal); break;
    case 3:
        Flip(bitmap, qkFlipVertical);
        Flip(bitmap, qkFlipHorizontal);
        break;
    case 4: Flip(bitmap, qkFlipVertical); break;
    // The transpose: mirrored, then turned counter-clockwise.
    case 5:
        Flip(bitmap, qkFlipHorizontal);
        TurnQuarter(bitmap, CounterClockwiseAngle);
        break;
    case 6: TurnQuarter(bitmap, ClockwiseAngle); break;
    // The transverse: mirrored, then turned clockwise.
    case 7:
        Flip(bitmap, qkFlipHorizontal);
        TurnQuarter(bitmap, ClockwiseAngle);
        break;
    case 8: TurnQuarter(bitmap, CounterClockwiseAngle); break;
    default: break;
    }
}

// Every orientation undoes itself but the quarter turns, which undo each other.
void UndoEXIFOrientation(TQkBitmap& bitmap, int32_t orientation)
{
    if (orientation == TurnedClockwise)
        orientation = TurnedCounterClockwise;
    else if (orientation == TurnedCounterClockwise)
        orientation = TurnedClockwise;
    ApplyEXIFOrientation(bitmap, orientation);
}
