/*
 * Formats with the platform FloatToStr and turns any comma into a point.
 */
#include "imaging/core/support/QkFloatText.h"

#include <algorithm>

#include "platform/core/Strings.h"

std::string QkFloatToStrPoint(double value)
{
    std::string text = FloatToStr(value);
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}
