#pragma once
// A turned layer stands as its picture, at its shown size, turned into the
// box around its turned rectangle: the view draws it so, and the canvas the
// layers flatten to and a layered save hold it so, from the same rule.

#include <array>
#include <cstdint>
#include <memory>

#include "imaging/core/QkView.h"
#include "platform/gfx/Geometry.h"

class TQkBitmap;

// Where a layer stands among the layers' places (image pixels of its view).
struct TQkLayerPlace {
    // What it covers: its shown rectangle, or turned, the box around it.
    TRect Box;
    // The corners of its shown rectangle, turned with it: top-left,
    // top-right, bottom-right, bottom-left.
    std::array<TPoint, 4> Corners{};
};

bool IsTurned(const IQkLayer& layer);
TQkLayerPlace LayerPlace(const IQkLayer& layer);

// `source` shown at `width` x `height`, each shown pixel the source's under
// it, turned counter-clockwise by `angle` degrees into the box's size, with
// an alpha channel: the source's own, or opaque, and clear in the box's
// corners, which hold black. Empty where the layer shows nothing (an empty
// source or shown size, an angle past the rotations' limit); nullptr when a
// bitmap cannot be had.
std::unique_ptr<TQkBitmap> TurnedPicture(TQkBitmap& source, int32_t width, int32_t height, double angle);
