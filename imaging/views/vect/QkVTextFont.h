#pragma once
// The fonts vector objects write in. Each is made wholly from the object's
// own properties, starting from the default font where the object has none:
// nothing of a font that an object drew with before stays.

#include <cstdint>

#include "imaging/views/vect/QkVObject.h"
#include "platform/gfx/Font.h"

// A text's or a label's: the object's font at the zoom, with the quality its
// FontQuality picks, turned by `escapement` tenths of a degree (0 keeps the
// font's own), in the pen colour. A height of 0 takes the box height.
void SelectObjectFont(TFont& font, const TQkVObject& record, double zoom, int32_t boxHeight, int32_t escapement);
// A ruler's or an angle gauge's label: the face of the object's font at
// max(3, |height| x zoom) points, upright or turned by `escapement`, in the
// pen colour.
void SelectMeasureFont(TFont& font, const TQkVObject& record, double zoom, int32_t escapement);
// A memo's: the object's font as stored (its text control zooms it), in the
// pen colour.
void SelectMemoFont(TFont& font, const TQkVObject& record);
