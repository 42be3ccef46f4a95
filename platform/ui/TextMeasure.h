#pragma once
// The size a text takes in a font, for controls that lay themselves out
// outside painting.

#include <string>

#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"

TSize MeasureText(const TFont& font, const std::string& text);
