#pragma once
// The composite of a document's layers with the transparency they leave:
// the merged image of a layered save, as a reader of the layers composes
// them.

#include "imaging/formats/psd/QkPsd.h"
#include "platform/gfx/Geometry.h"

class TQkBitmap;

// The visible layers laid over one another in order into `dest`, the size
// of their canvas (LayersCanvas), with an alpha channel, as the document
// holds them (QkPreparedLayers.h): qkRGB48 where the document holds 16 bits
// a sample (LayeredDocumentFormat), so that the merged image keeps them,
// else qk24RGB. Each pixel weighs by the product of its alpha, its layer's
// opacity and the layer's mask where that is switched on, all of 8 bits, and
// what no layer covers is transparent; a layer held to layer 0 shows only
// within it. Raises EOutOfMemory when the canvas cannot be had.
void ComposeLayers(const TQkLayerRefs& layers, TQkBitmap& dest);

// The pixel format of a document saved from `layers`: layer 0's colour, at
// the depth of the deepest layer, so that 16-bit layers over an 8-bit layer 0
// (the background a view in legacy mode puts under a document's layers,
// whose store holds no 16-bit picture) keep their 16 bits. A gray layer 0
// stays gray where every layer is gray. qk24RGB without layers.
TQkPixelFormat LayeredDocumentFormat(const TQkLayerRefs& layers);
