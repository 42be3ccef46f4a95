#pragma once
// Numbers shown to the user with a point as the decimal separator,
// whatever the environment's locale says.

#include <string>

// The shortest general form of `value` (up to 15 significant digits).
std::string QkFloatToStrPoint(double value);
