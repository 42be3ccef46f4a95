#pragma once
// A view's layers as a Photoshop document holds them: each layer's bitmap
// in the document's pixel format at its displayed size, with its alpha
// channel where it has one, a turned layer's turned into its box as the
// view shows it (QkTurnedLayer.h), and the layer mask that follows it at
// that mask's displayed size, switched off under a turned layer, which the
// view shows unmasked. The copies are bitmaps, held to the memory budget
// as every bitmap is.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/formats/psd/QkPsd.h"
#include "platform/gfx/Geometry.h"

struct TPreparedLayer {
    TQkBitmap* Bitmap = nullptr;
    // The bitmap, when it is a copy made for the document.
    std::unique_ptr<TQkBitmap> OwnBitmap;
    // The layer's and its mask's places are the document's.
    int32_t Left = 0;
    int32_t Top = 0;
    uint8_t Opacity = 255;
    bool Visible = true;
    std::string Name;
    std::unique_ptr<TQkBitmap> Mask;
    int32_t MaskX = 0;
    int32_t MaskY = 0;
    // What the mask holds outside its rectangle.
    uint8_t MaskDefault = 0;
    bool MaskDisabled = false;
};

// Whether layer `index` is one a document holds as a layer of its own: a
// layer with a bitmap that is not the mask of the one before it.
bool HoldsPreparedLayer(const TQkLayerRefs& layers, size_t index);
// Layer `index` (one HoldsPreparedLayer takes) in `format`, with the mask
// of the layer after it, when that one is its mask, placed in the document
// whose top-left corner lies at `origin` among the layers' places. Raises
// EOutOfMemory when a copy cannot be had.
TPreparedLayer PrepareLayer(const TQkLayerRefs& layers, size_t index, TQkPixelFormat format, TPoint origin);
// Every layer HoldsPreparedLayer takes, in order.
std::vector<TPreparedLayer> PrepareLayers(const TQkLayerRefs& layers, TQkPixelFormat format, TPoint origin);
