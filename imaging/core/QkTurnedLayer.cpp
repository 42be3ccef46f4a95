/*
 * Places turned layers and renders their pictures. LayerPlace turns the layer's corners about its
 * pivot and takes the box's size from RotatedSize. TurnedPicture resamples the source and its
 * alpha to the shown size and then rotates both. Both depend on IsRotatableAngle: an angle past
 * that limit still gets a turned-size box, but the corners stay unturned and the picture is empty.
 */
#include "imaging/core/QkTurnedLayer.h"

#include <algorithm>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/render/QkGeometry.h"
#include "imaging/core/support/QkAxisScale.h"
#include "imaging/core/transform/QkResample.h"
#include "imaging/core/transform/QkRotate.h"
#include "platform/core/Types.h"

bool IsTurned(const IQkLayer& layer) { return layer.Turn().Angle != 0; }

// The corners turn about the pivot's whole pixel; the box starts at the
// leftmost and topmost turned corner and takes the turned picture's size,
// none for an angle past the rotations' limit, which shows nothing.
TQkLayerPlace LayerPlace(const IQkLayer& layer)
{
    const int32_t width = layer.GetWidth();
    const int32_t height = layer.GetHeight();
    const TQkLayerTurn turn = layer.Turn();
    // The corners are listed top-left, top-right, bottom-right, bottom-left, the order that
    // TQkLayerPlace::Corners uses.
    std::vector<TPoint> corners{{0, 0}, {width, 0}, {width, height}, {0, height}};
    int64_t boxWidth = width;
    int64_t boxHeight = height;
    if (turn.Angle != 0) {
        const TQkRotatedSize turned = RotatedSize(width, height, turn.Angle);
        boxWidth = turned.Width;
        boxHeight = turned.Height;
        if (IsRotatableAngle(turn.Angle))
            RotatePoints(corners, static_cast<int32_t>(Trunc(width * turn.PivotX)),
                         static_cast<int32_t>(Trunc(height * turn.PivotY)), turn.Angle);
    }
    // Only the smallest corner coordinates are taken here; the box's extent comes from
    // RotatedSize.
    int32_t left = corners[0].X, top = corners[0].Y;
    for (const TPoint& corner : corners) {
        left = std::min(left, corner.X);
        top = std::min(top, corner.Y);
    }
    // Position and offset are added in 64 bits and then saturated, so edges near the int32 range
    // clamp instead of wrapping.
    const int64_t boxLeft = int64_t{layer.PosX()} + left;
    const int64_t boxTop = int64_t{layer.PosY()} + top;
    TQkLayerPlace place;
    place.Box = Rect(SaturateToInt32(boxLeft), SaturateToInt32(boxTop), SaturateToInt32(boxLeft + boxWidth),
                     SaturateToInt32(boxTop + boxHeight));
    for (size_t i = 0; i < corners.size(); ++i)
        place.Corners[i] = {SaturateToInt32(int64_t{layer.PosX()} + corners[i].X),
                            SaturateToInt32(int64_t{layer.PosY()} + corners[i].Y)};
    return place;
}

std::unique_ptr<TQkBitmap> TurnedPicture(TQkBitmap& source, int32_t width, int32_t height, double angle)
{
    auto turned = std::make_unique<TQkBitmap>();
    // These cases return an empty bitmap rather than nullptr, so callers can tell "shows nothing"
    // apart from a failed allocation.
    if (source.IsEmpty() || width <= 0 || height <= 0 || !IsRotatableAngle(angle))
        return turned;
    TQkBitmap sized;
    TQkBitmap sizedAlpha;
    if (!sized.Allocate(width, height, source.GetPixelFormat()) ||
        !ResampleBitmap(source, sized, rfNone, nullptr, nullptr) || !sizedAlpha.Allocate(width, height, qk8g))
        return nullptr;
    // A source with no alpha gets fully opaque alpha, so after rotation the alpha is 0 only in the
    // corners filled with clBlack.
    if (!source.HasAlphaChannel())
        sizedAlpha.Fill(255);
    else if (!ResampleBitmap(*source.GetAlphaChannel(), sizedAlpha, rfNone, nullptr, nullptr))
        return nullptr;
    auto turnedAlpha = std::make_unique<TQkBitmap>();
    // Colour and alpha are rotated with the same angle at the same size, so they line up pixel for
    // pixel before the alpha is attached.
    if (!RotateBitmapInto(sized, *turned, clBlack, nullptr, nullptr, angle) ||
        !RotateBitmapInto(sizedAlpha, *turnedAlpha, clBlack, nullptr, nullptr, angle))
        return nullptr;
    turned->AttachAlphaChannel(std::move(turnedAlpha));
    return turned;
}
