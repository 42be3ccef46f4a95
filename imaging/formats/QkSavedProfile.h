#pragma once
// Which colour profile a save attaches: the one that describes the pixels
// the writer is about to write, asked by every writer that can hold one.

#include <cstdint>
#include <vector>

#include "imaging/core/metadata/QkICC.h"

class TIOParamsVals;

// The bytes of the profile for pixels written in `pixels`; empty for none.
// The file's profile goes with pixels of its colour space that it was not
// applied to; pixels converted through it go with the profile they were
// converted to, where that one's colour space is theirs.
std::vector<uint8_t> SavedProfile(const TIOParamsVals& params, TQkColorSpace pixels);
