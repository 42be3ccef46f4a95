#pragma once
// jxrlib's glue header without the macros it leaves behind (its source
// annotations such as __bound, and min, max, Report, Call, Failed, ...),
// which would rewrite the standard library's and our own names included
// after it.

#include <cstdint>

#include <JXRGlue.h>
#include <wmspecstrings_undef.h>

#undef min
#undef max
#undef Report
#undef Call
#undef CallIgnoreError
#undef Failed
#undef SA
#undef FAR
#undef CRLF
#undef UNREFERENCED_PARAMETER

// jxrlib codes and decodes macroblocks of 16 x 16 pixels, by rows of
// macroblocks: rows pass to and from it in bands of that many.
constexpr int32_t JxrMacroblock = 16;
constexpr int32_t JxrBandRows = JxrMacroblock;
